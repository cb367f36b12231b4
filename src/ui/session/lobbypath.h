// A game from the online lobby: the program is launched with -W, meets the
// other players through the lobby's data channel, numbers them alike on
// every machine (the host 1, the others by ascending lobby id), and at the
// end hands the players' results to the lobby.
#pragma once

#include <cstdint>

#include "general/commsession.h"

// The -W launch, after the shell has read its words: a player count outside
// 1-8 is no lobby launch (the words are forgotten); else the lobby's API is
// started. (The shell then reports at once for a count of 1.)
void LobbyLaunch(CommsSession& session);

// The meeting, before the first sheet: every time-out ends the program with
// its text. TryWireplaySessionSetup answers the text instead (null: met).
void WireplaySessionSetup(CommsSession& session);
const char* TryWireplaySessionSetup(CommsSession& session);

// The host's enumeration (flag 1 at the meeting, 0 for a late joiner), a
// client's answer, the collection of the answers and a late joiner's call
// for a number. The Try forms answer the fatal text (null: done).
void SendHostEnum(CommsSession& session, std::uint32_t flag);
const char* TrySendHostEnum(CommsSession& session, std::uint32_t flag);
const char* TrySendPlayerEnum(CommsSession& session);
const char* TryCollectPlayerEnums(CommsSession& session);
const char* TryCallHost(CommsSession& session);

// The players' results to the lobby (one whole line per player within 252
// bytes), then the lobby's API is stopped.
void ReportLobbyResult(CommsSession& session);
