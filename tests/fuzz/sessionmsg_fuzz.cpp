// The session's messages: the input's first byte picks the sender the
// transport reports (nobody, the host, a player, a stranger, or whoever the
// message's header names), the rest is one received message. Every reader
// must refuse what it cannot vouch for, and whatever a message does to a
// host's or a client's session leaves its tables within their ranges.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "general/commsession.h"
#include "general/recordio.h"
#include "general/sessionmsg.h"
#include "general/settings.h"

namespace {

// Runs one message first through the stateless readers, then through three freshly built sessions:
// the host as player 1 and clients as players 3 and 4. In each session the general apply step goes
// first and the specific takers follow on the same state, so later calls meet whatever earlier
// ones changed. Broken ranges end in an abort, which the fuzzer sees as a crash.
constexpr std::uint32_t HOST = 10;

void Check(bool ok) {
  if (!ok) std::abort();
}

// The search is bounded by the field's size, so an unterminated field gives false instead of a
// read past its end.
bool Terminated(const char* field, std::size_t size) { return std::memchr(field, 0, size) != nullptr; }

// Four players met: the host 1, the others 2 to 4 with ids 20, 30, 40.
CommsSession Meeting(bool host, std::uint32_t ownNumber) {
  CommsSession s;
  for (SessionPlayer& p : s.players) ClearSessionPlayer(p);
  s.active = 1;
  s.host = host ? 1 : 0;
  s.ownNumber = static_cast<std::int32_t>(ownNumber);
  s.ownId = ownNumber * 10;
  s.playerCount = 4;
  s.nextPlayerNumber = host ? 5 : 0;
  for (std::uint32_t n = 1; n <= 4; ++n) {
    std::memcpy(s.players[n - 1].name, "Player", 7);
    s.players[n - 1].state = PLAYER_PRESENT;
    // The host holds the four ids in idTable. A client has only the host's id there and the others
    // in rowIds, without its own: client 3 gets idTable[0] = 10, rowIds[1] = 20 and rowIds[3] =
    // 40.
    if (host || n == 1)
      s.idTable[n - 1] = n * 10;
    else if (n != ownNumber)
      s.rowIds[n - 1] = n * 10;
  }
  std::memcpy(s.ownName, "Player", 7);
  return s;
}

void CheckSession(const CommsSession& s) {
  for (const SessionPlayer& p : s.players) {
    Check(Terminated(p.name, sizeof p.name) && Terminated(p.chat, sizeof p.chat));
    Check(p.side == 0 || p.side == 1);
    Check(p.state >= PLAYER_EMPTY && p.state <= PLAYER_SETUP);
  }
  Check(s.ownNumber >= 1 && s.ownNumber <= SESSION_MAXPLAYERS);
  // One past the last player number is allowed here, as the next number once all are given out.
  Check(s.nextPlayerNumber >= 0 && s.nextPlayerNumber <= SESSION_MAXPLAYERS + 1);
  Check(s.orderedIdCount >= 0 && s.orderedIdCount <= SESSION_MAXPLAYERS);
  Check(s.timeLimit >= 0 && s.timeLimit < SETTINGS_TIMELIMITS);
  Check(s.gameType == 0 || s.gameType == 2);
  // Zero entries may repeat, but a nonzero id may stand in one row only: 10, 0, 0 passes and 10,
  // 10 aborts.
  for (int i = 0; i < SESSION_MAXPLAYERS; ++i)
    for (int j = i + 1; j < SESSION_MAXPLAYERS; ++j) Check(s.idTable[i] == 0 || s.idTable[i] != s.idTable[j]);
  char text[SESSION_RESULT_BYTES];
  const std::size_t n = BuildGameResultText(s, text);
  // The length is tested first, so that text[n] and text[n - 1] stay inside the buffer.
  Check(n < SESSION_RESULT_BYTES && text[n] == '\0' && (n == 0 || text[n - 1] == '\n'));
}

void Readers(const std::uint8_t* data, std::size_t size) {
  SessionMessage m;
  if (ReadSessionMessage(data, size, m) == SessionRead::READ) {
    Check(size == SESSIONMESSAGE_SIZE && m.senderId != 0);
    Check(Terminated(m.body.name, sizeof m.body.name) && Terminated(m.body.chat, sizeof m.body.chat));
    Check(m.body.side == 0 || m.body.side == 1);
    // These four kinds may carry any number; a join reply may also carry 0, while the rest must
    // name a player from 1 up.
    if (m.id != PID_JOINREQUEST && m.id != PID_CALLHOST && m.id != PID_HOSTENUM && m.id != PID_PLAYERENUM)
      Check(m.number <= SESSION_MAXPLAYERS && (m.id == PID_JOINREPLY || m.number >= 1));
  }
  SettingsMessage s;
  if (ReadSettingsMessage(data, size, s) == SessionRead::READ) {
    Check(size == SETTINGSMESSAGE_SIZE && s.number >= 1 && s.number <= SESSION_MAXPLAYERS);
    Check(s.timeLimitChoice >= 0 && s.timeLimitChoice < SETTINGS_TIMELIMITS);
    SettingsRecord r;
    SettingsDefaults(r);
    // Set beforehand, so the check below proves that taking the host's settings clears the bit,
    // whatever the defaults hold.
    r.optionFlags |= 0x20000;
    TakeHostSettings(r, s);
    Check((r.optionFlags & 0x20000) == 0);
  }
  IdTableMessage t;
  if (ReadIdTableMessage(data, size, t) == SessionRead::READ) {
    Check(size == IDTABLEMESSAGE_SIZE);
    if (t.id == PID_SERVERIDS) Check(t.value <= SESSION_MAXPLAYERS);
  }
  std::uint8_t wire[SESSIONPLAYER_WIRE_SIZE];
  // ReadSessionPlayer is given no length, so the size must be tested before the call.
  if (size >= SESSIONPLAYER_WIRE_SIZE) {
    SessionPlayer p;
    ClearSessionPlayer(p);
    if (ReadSessionPlayer(data, p)) {
      Check(Terminated(p.name, sizeof p.name) && Terminated(p.chat, sizeof p.chat));
      WriteSessionPlayer(p, wire);
      Check(wire[59] == 0 && wire[159] == 0);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Without a first byte there is no sender to pick, and size - 1 would wrap round.
  if (size == 0) return 0;
  const std::uint8_t pick = data[0];
  const std::uint8_t* message = data + 1;
  const std::size_t length = size - 1;
  Readers(message, length);

  const std::uint32_t claimed = length >= 8 ? Get32At(message, 4) : 0;
  // The claimed id stands twice to fill eight entries, so the low three bits of pick are always a
  // valid index.
  const std::uint32_t senders[] = {0, HOST, 20, 30, 40, 99, claimed, claimed};
  const std::uint32_t sender = senders[pick & 7];
  for (int machine = 0; machine < 3; ++machine) {
    CommsSession s = Meeting(machine == 0, machine == 0 ? 1 : 2 + machine);
    if (pick & 0x80) s.lobbyLaunch = 1;
    if (pick & 0x40) s.gameType = 2;
    SettingsRecord settings;
    SettingsDefaults(settings);
    SessionPumpState pump{&settings, 0, 0, 0};
    const SessionApplied a = ApplySessionMessage(s, pump, sender, message, length);
    // Number 1 is the host's own, so a joiner that gets bound must have 2 or more.
    if (a.effect == SessionEffect::ANSWER_JOIN && BindJoinedPlayer(s, a.number, a.id)) Check(a.number >= 2);
    CheckSession(s);
    std::int32_t choice = 0;
    TakeStartSettings(s, sender, message, length, settings, choice);
    Check(choice >= 0 && choice < SETTINGS_TIMELIMITS);
    // The takers get the message whatever its kind, so each also meets messages meant for another.
    TakePlayerIds(s, sender, message, length);
    TakeServerIds(s, sender, message, length);
    TakePlayerSetup(s, sender, message, length);
    TakeSync(s, sender);
    if (!s.host) TakeJoinReply(s, sender, message, length);
    CheckSession(s);
  }
  return 0;
}
