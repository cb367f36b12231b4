// The session log: what this machine's session did, in plain text lines, so
// that a player (or a test that runs several machines) can follow a session
// from outside. It is on only when SKYDUEL_SESSION_LOG names a file; every
// line is appended to that file and written out at once.
//
// The lines (numbers and ids in decimal):
//   open host number=N id=ID   a session was hosted (open join ... : joined);
//                              N the own player number, ID the own id
//   failed code=C              hosting or joining failed with code C (the
//                              name pop-up shows it)
//   meet number=N id=ID        a lobby launch met its players
//   players N:NAME:ID ...      the player table changed: each row that has a
//                              name, in row order (ID 0 while unknown here)
//   chat N TEXT                row N's chat line changed (TEXT may be empty);
//                              for the own row: the line this player sent
//   settings mission=M limit=L the mission and time-limit choices changed
//                              (the host's own or as they arrived)
//   start code=C ids=A,B,.. setups=HEX
//                              StartSessionGame returned C; the ordered ids;
//                              HEX (8 digits) a checksum over every player's
//                              set-up bytes and markings choice in row order,
//                              so equal set-ups read alike on every machine
//   left number=N              player N left the lobby (the later rows move up)
//   hostleft                   the host left: the session is over
//   result TEXT                the result handed to the lobby (its lines
//                              joined by '|')
//   killsent STEP type=T uid=U this machine queued kill message T (U the UID
//                              it names) after STEP steps of the flight
//   kill STEP from=N type=T data=HHHHHH
//                              a frame made this machine apply player N's
//                              kill message T (its three data bytes) after
//                              STEP steps of the flight
//   own STEP mode=M movecode=C end=E
//                              after STEP steps the own flight's mode, its
//                              aircraft's movecode (low six bits) or the
//                              mission-end state changed to these
// Names, chat lines and results are other players' text: every byte that is
// not printable ASCII, and the blank, ':', ',', '|' and '\', is written as
// \xHH, so such a text is one word and cannot make a line of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "general/commsession.h"

struct MissionRecord;

// True when the log is on.
bool SessionLogOn();
// A tester's own file in place of SKYDUEL_SESSION_LOG (null: the variable
// again); also forgets what was logged of every session.
void SetSessionLogFileForTests(const char* path);

// A peer's text as the log writes it: at most `max` bytes of it, up to the
// first NUL.
std::string SessionLogWord(const char* text, std::size_t max);
// The checksum of the start line over the first `count` rows.
std::uint32_t SessionLogSetups(const CommsSession& session, int count);

// The lines. Each does nothing while the log is off.
void SessionLogOpened(const CommsSession& session, bool lobby);
void SessionLogOpenFailed(const CommsSession& session, int code);
// The player table and chat lines: a line for what changed since the last call.
void SessionLogTable(const CommsSession& session);
// The own chat line as it was sent (the own row's field holds the line being
// typed, so the table leaves that row's chat to this call).
void SessionLogChat(const CommsSession& session, const char* text);
// The choices: a line when they differ from the last logged.
void SessionLogSettings(const CommsSession& session, std::int32_t missionChoice, std::int32_t timeLimitChoice);
void SessionLogStart(const CommsSession& session, int code);
void SessionLogLeft(const CommsSession& session, std::uint32_t number);
void SessionLogHostLeft(const CommsSession& session);
void SessionLogResult(const CommsSession& session, const char* text);
