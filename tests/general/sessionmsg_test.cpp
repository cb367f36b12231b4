// The session's messages: their bytes at their offsets, the readers'
// refusals, what each message does to the session's tables, and what a
// hostile peer cannot do to them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "general/commsession.h"
#include "general/recordio.h"
#include "general/sessionmsg.h"
#include "general/settings.h"

namespace {

// A named field of a message as the wire holds it.
struct Field {
  std::size_t at;
  int width;  // 1, 2 or 4: a little-endian number; negative: that many bytes of text
  std::uint32_t value;
  const char* text = nullptr;
};

SessionPlayer Player(const char* name, const char* chat = "") {
  SessionPlayer p;
  ClearSessionPlayer(p);
  std::strncpy(p.name, name, sizeof p.name - 1);
  std::strncpy(p.chat, chat, sizeof p.chat - 1);
  return p;
}

// Every byte of the message is one of the listed fields or zero.
void ExpectBytes(const char* what, const MessageBytes& m, std::size_t length, const std::vector<Field>& fields) {
  SCOPED_TRACE(what);
  ASSERT_EQ(m.length, length);
  std::vector<bool> named(length, false);
  for (const Field& f : fields) {
    if (f.width > 0) {
      std::uint32_t v = 0;
      for (int i = 0; i < f.width; ++i) v |= std::uint32_t(m.bytes[f.at + i]) << (8 * i);
      EXPECT_EQ(v, f.value) << "at " << f.at;
      for (int i = 0; i < f.width; ++i) named[f.at + i] = true;
    } else {
      const std::size_t n = std::strlen(f.text);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.bytes + f.at), n), f.text) << "at " << f.at;
      for (std::size_t i = 0; i < n; ++i) named[f.at + i] = true;
    }
  }
  for (std::size_t i = 0; i < length; ++i)
    if (!named[i]) {
      EXPECT_EQ(m.bytes[i], 0) << "unset byte " << i;
    }
}

TEST(SessionMessageBytes, EveryMessageHasItsFieldsAtTheirOffsetsAndZerosElsewhere) {
  SessionPlayer own = Player("Hartmann", "Guten Tag");
  own.state = 3;
  own.counters[0] = 1;
  own.counters[1] = -2;
  own.counters[2] = 300;
  own.counters[3] = 4;
  own.side = 1;
  const std::uint8_t setup[6] = {11, 12, 13, 14, 15, 16};
  for (int i = 0; i < 6; ++i) own.setup[i] = setup[i];
  own.markings = 7;
  own.rowItems[0] = 0x55555555;  // never on the wire
  const std::vector<Field> record = {{16, -1, 0, "Hartmann"},
                                     {76, -1, 0, "Guten Tag"},
                                     {176, 2, 3},
                                     {178, 2, 1},
                                     {180, 2, 0xFFFE},
                                     {182, 2, 300},
                                     {184, 2, 4},
                                     {186, 4, 1},
                                     {190, 1, 11},
                                     {191, 1, 12},
                                     {192, 1, 13},
                                     {193, 1, 14},
                                     {194, 1, 15},
                                     {195, 1, 16},
                                     {196, 1, 7}};
  auto with = [](std::vector<Field> head, const std::vector<Field>& body) {
    head.insert(head.end(), body.begin(), body.end());
    return head;
  };
  struct Case {
    const char* name;
    MessageBytes bytes;
    std::size_t length;
    std::vector<Field> fields;
  };
  const std::vector<Case> cases = {
      {"playerinfo", WritePlayerInfo(77, 3, own), 197, with({{0, 4, 0xF00000D1}, {4, 4, 77}, {8, 4, 3}}, record)},
      {"leave", WriteLeave(77, 3, &own), 197, with({{0, 4, 0xF00000D2}, {4, 4, 77}, {8, 4, 3}}, record)},
      {"leave of a dropped player", WriteLeave(77, 5, nullptr), 197, {{0, 4, 0xF00000D2}, {4, 4, 77}, {8, 4, 5}}},
      {"markings",
       WriteMarkings(77, 3, 0, 1, 7),
       197,
       {{0, 4, 0xF00000D3}, {4, 4, 77}, {8, 4, 3}, {186, 4, 1}, {196, 1, 7}}},
      {"prefs", WritePrefs(77, 3, 1), 197, {{0, 4, 0xF00000D4}, {4, 4, 77}, {8, 4, 3}, {12, 4, 1}}},
      {"inforequest", WriteInfoRequest(77, 3), 197, {{0, 4, 0xF00000D5}, {4, 4, 77}, {8, 4, 3}, {12, 4, 4095 - 8}}},
      {"inforeply", WriteInfoReply(77, 3, own), 197, with({{0, 4, 0xF00000D6}, {4, 4, 77}, {8, 4, 3}}, record)},
      {"chat", WriteChat(77, 3, own), 197, with({{0, 4, 0xF00000D7}, {4, 4, 77}, {8, 4, 3}}, record)},
      {"playersetup",
       WritePlayerSetup(77, 3, setup, 7),
       197,
       {{0, 4, 0xF00000DC},
        {4, 4, 77},
        {8, 4, 3},
        {190, 1, 11},
        {191, 1, 12},
        {192, 1, 13},
        {193, 1, 14},
        {194, 1, 15},
        {195, 1, 16},
        {196, 1, 7}}},
      {"start", WriteStart(77, 1), 197, {{0, 4, 0xF00000DD}, {4, 4, 77}, {8, 4, 1}}},
      {"joinrequest", WriteJoinRequest(77), 197, {{0, 4, 0xF00000E4}, {4, 4, 77}}},
      {"joinreply", WriteJoinReply(77, 4), 197, {{0, 4, 0xF00000E5}, {4, 4, 77}, {8, 4, 4}}},
      {"callhost", WriteCallHost(77), 197, {{0, 4, 0xF00000E9}, {4, 4, 77}}},
      {"hostenum",
       WriteHostEnum(77, 1, "Leuchtturm"),
       197,
       {{0, 4, 0xF00000EA}, {4, 4, 77}, {8, 4, 1}, {16, -1, 0, "Leuchtturm"}}},
      {"playerenum", WritePlayerEnum(77, "Hartmann"), 197, {{0, 4, 0xF00000EB}, {4, 4, 77}, {16, -1, 0, "Hartmann"}}},
      {"sync", WriteSync(), 4, {{0, 4, 0xF00000DF}}},
      {"settings",
       WriteSettingsMessage({PID_SETTINGS, 77, 1, 0x1234, {0x56, 0x78, 0x9A}, 2, 1, 3, 2}),
       36,
       {{0, 4, 0xF00000DA},
        {4, 4, 77},
        {8, 4, 1},
        {12, 2, 0x1234},
        {14, 1, 0x56},
        {15, 1, 0x78},
        {16, 1, 0x9A},
        {17, 1, 2},
        {26, 2, 1},
        {28, 4, 3},
        {32, 4, 2}}},
      {"playerids",
       WriteIdTableMessage({PID_PLAYERIDS, 77, {77, 88, 99}}),
       40,
       {{0, 4, 0xF00000E6}, {4, 4, 77}, {8, 4, 77}, {12, 4, 88}, {16, 4, 99}}},
      {"serverids",
       WriteIdTableMessage({PID_SERVERIDS, 2, {12, 5}}),
       40,
       {{0, 4, 0xF00000ED}, {4, 4, 2}, {8, 4, 12}, {12, 4, 5}}},
  };
  for (const Case& c : cases) {
    ExpectBytes(c.name, c.bytes, c.length, c.fields);
    EXPECT_EQ(SessionMessageLength(SessionMessageId(c.bytes.bytes, c.bytes.length)), c.length) << c.name;
  }
}

TEST(SessionMessageBytes, TheApplicationGuid) {
  const std::uint8_t expected[16] = {'K', 'V', 'Z', 'P', 0, 2, 0, 0, 'T', 'O', 'V', 'A', 'K', ' ', 'S', 'W'};
  EXPECT_EQ(std::memcmp(SessionApplicationGuid, expected, 16), 0);
}

// Texts without terminators, and bytes left behind a terminator, never
// travel and never land in a row.
TEST(SessionMessageBytes, NamesAndChatEndInsideTheirFields) {
  SessionPlayer full;
  ClearSessionPlayer(full);
  std::memset(full.name, 'N', sizeof full.name);  // no NUL at all
  std::memset(full.chat, 'C', sizeof full.chat);
  std::uint8_t wire[SESSIONPLAYER_WIRE_SIZE];
  WriteSessionPlayer(full, wire);
  EXPECT_EQ(wire[59], 0);
  EXPECT_EQ(wire[58], 'N');
  EXPECT_EQ(wire[159], 0);
  EXPECT_EQ(wire[158], 'C');

  SessionPlayer leftover = Player("Ab");
  std::memcpy(leftover.name + 3, "secret", 6);  // old text after the NUL
  WriteSessionPlayer(leftover, wire);
  for (int i = 2; i < 60; ++i) EXPECT_EQ(wire[i], 0) << i;

  std::uint8_t hostile[SESSIONPLAYER_WIRE_SIZE];
  std::memset(hostile, 'X', sizeof hostile);
  Put32At(hostile, 170, 0);
  SessionPlayer read;
  ClearSessionPlayer(read);
  ASSERT_TRUE(ReadSessionPlayer(hostile, read));
  EXPECT_EQ(std::strlen(read.name), 59u);
  EXPECT_EQ(std::strlen(read.chat), 99u);
  EXPECT_EQ(read.rowItems[0], -1) << "the row's sheet items are not on the wire";

  Put32At(hostile, 170, 2);
  EXPECT_FALSE(ReadSessionPlayer(hostile, read)) << "a side is 0 or 1";

  // A lobby name is at most 20 characters.
  MessageBytes e = WritePlayerEnum(5, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(e.bytes + 16)), "ABCDEFGHIJKLMNOPQRST");
  std::memset(e.bytes + 16, 'Z', 181);
  SessionMessage m;
  ASSERT_EQ(ReadSessionMessage(e.bytes, e.length, m), SessionRead::READ);
  EXPECT_EQ(std::strlen(m.body.name), 20u);
}

std::vector<std::uint8_t> Bytes(const MessageBytes& m) { return {m.bytes, m.bytes + m.length}; }

std::vector<std::uint8_t> Resized(const MessageBytes& m, std::size_t n) {
  std::vector<std::uint8_t> b(m.bytes, m.bytes + m.length);
  b.resize(n, 0);
  return b;
}

std::vector<std::uint8_t> With32(MessageBytes m, std::size_t at, std::uint32_t v) {
  Put32At(m.bytes, at, v);
  return Bytes(m);
}

std::vector<std::uint8_t> With8(MessageBytes m, std::size_t at, std::uint8_t v) {
  m.bytes[at] = v;
  return Bytes(m);
}

SessionRead Read(const std::vector<std::uint8_t>& b) {
  const std::uint32_t id = SessionMessageId(b.data(), b.size());
  if (id == PID_SETTINGS || id == PID_STARTSETTINGS) {
    SettingsMessage s;
    return ReadSettingsMessage(b.data(), b.size(), s);
  }
  if (id == PID_PLAYERIDS || id == PID_SERVERIDS) {
    IdTableMessage t;
    return ReadIdTableMessage(b.data(), b.size(), t);
  }
  SessionMessage m;
  return ReadSessionMessage(b.data(), b.size(), m);
}

TEST(SessionMessageReaders, RefuseWhatNoSenderWrites) {
  const SessionPlayer p = Player("Voss");
  const SettingsMessage settings{PID_SETTINGS, 10, 1, 0, {0, 0, 0}, 0, 0, 0, 0};
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    SessionRead expected;
  };
  const std::vector<Case> cases = {
      {"a whole message", Bytes(WritePlayerInfo(20, 2, p)), SessionRead::READ},
      {"196 bytes", Resized(WritePlayerInfo(20, 2, p), 196), SessionRead::BAD_LENGTH},
      {"198 bytes", Resized(WritePlayerInfo(20, 2, p), 198), SessionRead::BAD_LENGTH},
      {"three bytes", Resized(WritePlayerInfo(20, 2, p), 3), SessionRead::NOT_SESSION},
      {"a frame packet", std::vector<std::uint8_t>(12, 0xE0), SessionRead::NOT_SESSION},
      {"number 0", With32(WritePlayerInfo(20, 2, p), 8, 0), SessionRead::BAD_NUMBER},
      {"number 9", With32(WritePlayerInfo(20, 2, p), 8, 9), SessionRead::BAD_NUMBER},
      {"number 255", With32(WriteChat(20, 2, p), 8, 255), SessionRead::BAD_NUMBER},
      {"number 0 in a prefs message", With32(WritePrefs(20, 2, 1), 8, 0), SessionRead::BAD_NUMBER},
      {"a join reply of 9", With32(WriteJoinReply(10, 2), 8, 9), SessionRead::BAD_NUMBER},
      {"a join reply of 0 (full)", With32(WriteJoinReply(10, 2), 8, 0), SessionRead::READ},
      {"sender id 0", With32(WritePlayerInfo(20, 2, p), 4, 0), SessionRead::BAD_FIELD},
      {"a side of 2", With32(WritePlayerInfo(20, 2, p), 16 + 170, 2), SessionRead::BAD_FIELD},
      {"markings leaving with side -1", With32(WriteMarkings(20, 2, 0, 0, 3), 16 + 170, 0xFFFFFFFF),
       SessionRead::BAD_FIELD},
      {"markings entering: the side is not read", With32(WriteMarkings(20, 2, 1, 0, 3), 16 + 170, 9),
       SessionRead::READ},
      {"prefs: the body is not read", With32(WritePrefs(20, 2, 1), 16 + 170, 9), SessionRead::READ},
      {"settings", Bytes(WriteSettingsMessage(settings)), SessionRead::READ},
      {"settings of 35 bytes", Resized(WriteSettingsMessage(settings), 35), SessionRead::BAD_LENGTH},
      {"settings of 37 bytes", Resized(WriteSettingsMessage(settings), 37), SessionRead::BAD_LENGTH},
      {"settings from number 9", With32(WriteSettingsMessage(settings), 8, 9), SessionRead::BAD_NUMBER},
      {"a time-limit choice of 4", With32(WriteSettingsMessage(settings), 28, 4), SessionRead::BAD_FIELD},
      {"a mission choice of 3", With8(WriteSettingsMessage(settings), 26, 3), SessionRead::BAD_FIELD},
      {"a game type of 1", With32(WriteSettingsMessage(settings), 32, 1), SessionRead::BAD_FIELD},
      {"+46 of 3", With8(WriteSettingsMessage(settings), 17, 3), SessionRead::BAD_FIELD},
      {"player ids", Bytes(WriteIdTableMessage({PID_PLAYERIDS, 10, {10, 20, 30}})), SessionRead::READ},
      {"player ids of 39 bytes", Resized(WriteIdTableMessage({PID_PLAYERIDS, 10, {10}}), 39), SessionRead::BAD_LENGTH},
      {"player ids of 41 bytes", Resized(WriteIdTableMessage({PID_PLAYERIDS, 10, {10}}), 41), SessionRead::BAD_LENGTH},
      {"player ids not led by the host", Bytes(WriteIdTableMessage({PID_PLAYERIDS, 10, {20, 10}})),
       SessionRead::BAD_FIELD},
      {"an id twice", Bytes(WriteIdTableMessage({PID_PLAYERIDS, 10, {10, 20, 20}})), SessionRead::BAD_FIELD},
      {"a gap in the table", Bytes(WriteIdTableMessage({PID_PLAYERIDS, 10, {10, 0, 30}})), SessionRead::BAD_FIELD},
      {"server ids counting 8", Bytes(WriteIdTableMessage({PID_SERVERIDS, 8, {1, 2, 3, 4, 5, 6, 7, 8}})),
       SessionRead::READ},
      {"server ids counting 9", Bytes(WriteIdTableMessage({PID_SERVERIDS, 9, {1, 2, 3, 4, 5, 6, 7, 8}})),
       SessionRead::BAD_NUMBER},
      {"server ids counting 0xFFFFFFFF", Bytes(WriteIdTableMessage({PID_SERVERIDS, 0xFFFFFFFF, {1}})),
       SessionRead::BAD_NUMBER},
      {"a 0 among the counted ids", Bytes(WriteIdTableMessage({PID_SERVERIDS, 3, {1, 0, 3}})), SessionRead::BAD_FIELD},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.bytes), c.expected) << c.name;

  // The entries past a server count read as none.
  IdTableMessage t;
  const MessageBytes s = WriteIdTableMessage({PID_SERVERIDS, 2, {12, 5, 99, 98}});
  ASSERT_EQ(ReadIdTableMessage(s.bytes, s.length, t), SessionRead::READ);
  EXPECT_EQ(t.ids[2], 0u);
  EXPECT_EQ(t.ids[3], 0u);
}

// ---------------------------------------------------------------------------
// The tables.

constexpr std::uint32_t HOST = 10, P2 = 20, P3 = 30, P4 = 40, STRANGER = 99;

class SessionTables : public ::testing::Test {
 protected:
  void SetUp() override {
    SettingsDefaults(settings_);
    pump_ = {&settings_, 0, 0, 0};
  }

  // A host whose players 2, 3 and 4 joined and announced themselves.
  CommsSession Host() {
    CommsSession s;
    for (SessionPlayer& p : s.players) ClearSessionPlayer(p);
    s.active = 1;
    s.host = 1;
    s.ownId = HOST;
    s.ownNumber = 1;
    s.idTable[0] = HOST;
    s.nextPlayerNumber = 2;
    s.players[0] = Player("Host");
    s.players[0].state = PLAYER_PRESENT;
    for (std::uint32_t id : {P2, P3, P4}) {
      const SessionApplied a = Apply(s, id, WriteJoinRequest(id));
      EXPECT_EQ(a.effect, SessionEffect::ANSWER_JOIN);
      EXPECT_TRUE(BindJoinedPlayer(s, a.number, id));
    }
    Announce(s);
    return s;
  }

  // Player `own` of four, before any game: the host's id came with the join reply.
  CommsSession Client(std::uint32_t own) {
    CommsSession s;
    for (SessionPlayer& p : s.players) ClearSessionPlayer(p);
    s.active = 1;
    s.ownId = own * 10;
    EXPECT_EQ(TakeJoinReply(s, 1000 + HOST, Bytes(WriteJoinReply(HOST, own)).data(), 197), JoinReply::JOINED);
    s.players[own - 1] = Player(Name(own));
    s.players[own - 1].state = PLAYER_PRESENT;
    Announce(s);
    return s;
  }

  static const char* Name(std::uint32_t n) {
    static const char* names[] = {"", "Host", "Zwei", "Drei", "Vier"};
    return names[n];
  }

  void Announce(CommsSession& s) {
    for (std::uint32_t n = 1; n <= 4; ++n) {
      if (static_cast<std::int32_t>(n) == s.ownNumber) continue;
      SessionPlayer p = Player(Name(n), "hallo");
      p.counters[2] = static_cast<std::int16_t>(n * 100);
      EXPECT_EQ(Apply(s, n * 10, WritePlayerInfo(n * 10, n, p)).effect, SessionEffect::TAKEN) << n;
    }
  }

  SessionApplied Apply(CommsSession& s, std::uint32_t sender, const MessageBytes& m) {
    return ApplySessionMessage(s, pump_, sender, m.bytes, m.length);
  }
  SessionApplied Apply(CommsSession& s, std::uint32_t sender, const std::vector<std::uint8_t>& b) {
    return ApplySessionMessage(s, pump_, sender, b.data(), b.size());
  }

  SettingsRecord settings_;
  SessionPumpState pump_;
};

TEST_F(SessionTables, AnnouncementsFillTheRowsOnHostAndClients) {
  for (CommsSession s : {Host(), Client(3)}) {
    for (std::uint32_t n = 1; n <= 4; ++n) {
      EXPECT_STREQ(s.players[n - 1].name, Name(n));
      EXPECT_EQ(s.players[n - 1].state, PLAYER_PRESENT);
      EXPECT_EQ(SessionNumberOwner(s, n), n * 10) << n;
    }
    EXPECT_EQ(s.players[4].state, PLAYER_EMPTY);
  }
  pump_.changeMask = 0;
  CommsSession s = Client(3);
  EXPECT_EQ(pump_.changeMask, (1u << 1) | (1u << 2) | (1u << 4)) << "rows 1, 2 and 4 were marked";
}

TEST_F(SessionTables, MarkingsAndPreferencesMoveTheRowsState) {
  CommsSession s = Host();
  struct Step {
    MessageBytes message;
    std::int16_t state;
  };
  const Step steps[] = {
      {WriteMarkings(P3, 3, 1, 0, 0), PLAYER_MARKINGS},
      {WriteMarkings(P3, 3, 0, 0, 2), PLAYER_PRESENT},
      {WritePrefs(P3, 3, 1), PLAYER_PREFS},
      {WritePrefs(P3, 3, 0), PLAYER_PRESENT},
  };
  for (const Step& st : steps) {
    EXPECT_EQ(Apply(s, P3, st.message).effect, SessionEffect::TAKEN);
    EXPECT_EQ(s.players[2].state, st.state);
  }
  EXPECT_EQ(s.players[2].side, 0);
  EXPECT_EQ(s.players[2].markings, 2);
}

// Each hostile message is refused and leaves the whole session object as it was.
TEST_F(SessionTables, AHostilePeerChangesNothing) {
  const SessionPlayer fake = Player("Imposter", "I am the host");
  struct Case {
    const char* name;
    bool onHost;
    std::uint32_t sender;
    std::vector<std::uint8_t> bytes;
  };
  const std::vector<Case> cases = {
      {"info claiming number 0", false, P4, With32(WritePlayerInfo(P4, 4, fake), 8, 0)},
      {"info claiming number 9", false, P4, With32(WritePlayerInfo(P4, 4, fake), 8, 9)},
      {"info claiming number 255", true, P4, With32(WritePlayerInfo(P4, 4, fake), 8, 255)},
      {"info claiming another player's number", false, P4, Bytes(WritePlayerInfo(P4, 2, fake))},
      {"info claiming another player's number, at the host", true, P4, Bytes(WritePlayerInfo(P4, 2, fake))},
      {"info claiming the host's number", false, P4, Bytes(WritePlayerInfo(P4, 1, fake))},
      {"info claiming this machine's number", false, P4, Bytes(WritePlayerInfo(P4, 3, fake))},
      {"a reply claiming an empty row while holding one", false, P4, Bytes(WriteInfoReply(P4, 6, fake))},
      {"the host accepts no row it did not give", true, STRANGER, Bytes(WritePlayerInfo(STRANGER, 6, fake))},
      {"chat in another's name", false, P4, Bytes(WriteChat(P4, 2, fake))},
      {"chat for an empty row", false, STRANGER, Bytes(WriteChat(STRANGER, 6, fake))},
      {"a header naming another sender", false, P4, Bytes(WriteChat(P2, 2, fake))},
      {"markings for another player", true, P4, Bytes(WriteMarkings(P4, 2, 0, 0, 1))},
      {"markings with side 7", true, P4, With32(WriteMarkings(P4, 4, 0, 0, 1), 16 + 170, 7)},
      {"prefs for another player", false, P2, Bytes(WritePrefs(P2, 4, 1))},
      {"a spoofed end of the session", false, P4, Bytes(WriteLeave(P4, 1, &fake))},
      {"a spoofed end, the header naming the host", false, P4, Bytes(WriteLeave(HOST, 1, &fake))},
      {"removing another player", false, P4, Bytes(WriteLeave(P4, 2, &fake))},
      {"removing another player, at the host", true, P4, Bytes(WriteLeave(P4, 2, &fake))},
      {"removing this machine", false, P4, Bytes(WriteLeave(P4, 3, &fake))},
      {"the host removing an empty row", false, HOST, Bytes(WriteLeave(HOST, 7, nullptr))},
      {"a leave numbered 9", true, P4, With32(WriteLeave(P4, 4, nullptr), 8, 9)},
      {"settings from a client", false, P2,
       Bytes(WriteSettingsMessage({PID_SETTINGS, P2, 1, 0xFFFF, {0xFF, 0xFF, 0xFF}, 2, 2, 3, 2}))},
      {"settings out of range from the host", false, HOST,
       With32(WriteSettingsMessage({PID_SETTINGS, HOST, 1, 0, {0, 0, 0}, 0, 0, 0, 0}), 28, 4)},
      {"a start from a client", false, P2, Bytes(WriteStart(P2, 1))},
      {"a request for info from a stranger", false, STRANGER, Bytes(WriteInfoRequest(STRANGER, 5))},
      {"197-byte info at 196 bytes", false, P4, Resized(WritePlayerInfo(P4, 4, fake), 196)},
      {"197-byte info at 198 bytes", false, P4, Resized(WritePlayerInfo(P4, 4, fake), 198)},
      {"a join request at 198 bytes", true, STRANGER, Resized(WriteJoinRequest(STRANGER), 198)},
      {"a player id table counting above 8", false, HOST,
       Bytes(WriteIdTableMessage({PID_SERVERIDS, 9, {1, 2, 3, 4, 5, 6, 7, 8}}))},
      {"a side of 0x58585858", false, P4, With32(WritePlayerInfo(P4, 4, fake), 16 + 170, 0x58585858)},
  };
  for (const Case& c : cases) {
    CommsSession s = c.onHost ? Host() : Client(3);
    const CommsSession before = s;
    pump_ = {&settings_, 1, 2, 0};
    const SettingsRecord settingsBefore = settings_;
    const SessionApplied a = Apply(s, c.sender, c.bytes);
    EXPECT_TRUE(a.effect == SessionEffect::REFUSED || a.effect == SessionEffect::IGNORED) << c.name;
    EXPECT_TRUE(s == before) << c.name << ": the session changed";
    EXPECT_EQ(pump_.changeMask, 0u) << c.name;
    EXPECT_EQ(pump_.missionChoice, 1) << c.name;
    EXPECT_EQ(pump_.timeLimitChoice, 2) << c.name;
    EXPECT_EQ(std::memcmp(&settings_, &settingsBefore, sizeof settings_), 0) << c.name;
  }
}

// A record whose texts have no terminator lands cut inside its fields.
TEST_F(SessionTables, AnUnterminatedRecordIsTakenBounded) {
  CommsSession s = Client(3);
  MessageBytes m = WritePlayerInfo(P4, 4, Player("Vier"));
  std::memset(m.bytes + 16, 'X', 160);
  EXPECT_EQ(Apply(s, P4, m).effect, SessionEffect::TAKEN);
  EXPECT_EQ(std::strlen(s.players[3].name), 59u);
  EXPECT_EQ(std::strlen(s.players[3].chat), 99u);
  EXPECT_EQ(s.players[3].rowItems[0], -1) << "the row's sheet items stay";
}

// Player 3 of 4 leaves: player 4 moves up with his whole row on every
// machine, and the next join is given number 4.
TEST_F(SessionTables, RenumberingAfterALeave) {
  CommsSession host = Host();
  host.players[3].counters[3] = 44;
  host.players[3].markings = 4;
  const SessionApplied left = Apply(host, P3, WriteLeave(P3, 3, &host.players[2]));
  EXPECT_EQ(left.effect, SessionEffect::PLAYER_LEFT);
  EXPECT_EQ(left.number, 3u);
  EXPECT_EQ(left.id, P3) << "the host destroys the leaver";
  EXPECT_STREQ(host.players[2].name, "Vier");
  EXPECT_EQ(host.players[2].counters[2], 400);
  EXPECT_EQ(host.players[2].counters[3], 44);
  EXPECT_EQ(host.players[2].markings, 4);
  EXPECT_EQ(host.players[3].state, PLAYER_EMPTY);
  EXPECT_EQ(host.players[3].side, 1);
  EXPECT_EQ(host.idTable[2], P4);
  EXPECT_EQ(host.idTable[3], 0u);
  EXPECT_EQ(host.nextPlayerNumber, 4);
  EXPECT_EQ(host.announced, 0);
  EXPECT_NE(pump_.changeMask & SESSION_CHANGE_ALL, 0u);
  const SessionApplied join = Apply(host, 50, WriteJoinRequest(50));
  EXPECT_EQ(join.effect, SessionEffect::ANSWER_JOIN);
  EXPECT_EQ(join.number, 4u);

  CommsSession four = Client(4);
  EXPECT_EQ(Apply(four, P3, WriteLeave(P3, 3, nullptr)).effect, SessionEffect::PLAYER_LEFT);
  EXPECT_EQ(four.ownNumber, 3);
  EXPECT_STREQ(four.players[2].name, "Vier");
  EXPECT_EQ(SessionNumberOwner(four, 3), P4);
  EXPECT_EQ(Apply(four, P4, WriteChat(P4, 3, Player("Vier", "still here"))).effect, SessionEffect::TAKEN)
      << "player 4 now speaks as 3";

  // The host may take a player out (a dropped machine).
  CommsSession two = Client(2);
  EXPECT_EQ(Apply(two, HOST, WriteLeave(HOST, 4, nullptr)).effect, SessionEffect::PLAYER_LEFT);
  EXPECT_EQ(two.players[3].state, PLAYER_EMPTY);
}

// A joiner that took number 5 and vanished before announcing himself: the
// host drops him and says so; every client moves the rows up as the host
// did, so the next joiner speaks as the same number everywhere.
TEST_F(SessionTables, TheHostsLeaveForAnUnannouncedNumberKeepsTheNumberingInStep) {
  CommsSession host = Host();
  CommsSession two = Client(2);
  for (std::uint32_t id : {50u, 60u}) {
    const SessionApplied a = Apply(host, id, WriteJoinRequest(id));
    ASSERT_EQ(a.effect, SessionEffect::ANSWER_JOIN);
    ASSERT_TRUE(BindJoinedPlayer(host, a.number, id));
  }
  for (CommsSession* s : {&host, &two})
    EXPECT_EQ(Apply(*s, 60, WritePlayerInfo(60, 6, Player("Sechs"))).effect, SessionEffect::TAKEN);
  std::uint32_t mask = 0;
  RemoveSessionPlayer(host, 5, mask);
  EXPECT_EQ(Apply(two, HOST, WriteLeave(HOST, 5, nullptr)).effect, SessionEffect::PLAYER_LEFT);
  for (CommsSession* s : {&host, &two}) {
    EXPECT_STREQ(s->players[4].name, "Sechs") << (s == &host ? "host" : "client");
    EXPECT_EQ(SessionNumberOwner(*s, 5), 60u);
    EXPECT_EQ(Apply(*s, 60, WriteChat(60, 5, Player("Sechs", "hier"))).effect, SessionEffect::TAKEN)
        << "the later joiner is heard";
  }
  // Nobody but the host speaks for a number nobody holds.
  EXPECT_EQ(Apply(two, P3, WriteLeave(P3, 7, nullptr)).effect, SessionEffect::REFUSED);
}

// Other players' names and chat lines reach the screen without control
// characters; the own cursor mark never leaves the machine.
TEST_F(SessionTables, PeerTextComesWithoutControlCharacters) {
  struct Case {
    const char* what;
    const char* sent;
    const char* taken;
  } cases[] = {
      {"plain", "Hans Wurst", "Hans Wurst"},      {"escape sequence", "\x1b[2Jgone", "?[2Jgone"},
      {"line break and tab", "a\nb\tc", "a?b?c"}, {"delete", "ab\x7f", "ab?"},
      {"backslash stays", "a\\b", "a\\b"},
  };
  for (const Case& c : cases) {
    CommsSession s = Client(3);
    MessageBytes m = WritePlayerInfo(P4, 4, Player("Vier"));
    std::memset(m.bytes + 16, 0, 160);
    std::memcpy(m.bytes + 16, c.sent, std::strlen(c.sent));       // the name
    std::memcpy(m.bytes + 16 + 60, c.sent, std::strlen(c.sent));  // the chat line
    ASSERT_EQ(Apply(s, P4, m).effect, SessionEffect::TAKEN) << c.what;
    EXPECT_STREQ(s.players[3].name, c.taken) << c.what;
    EXPECT_STREQ(s.players[3].chat, c.taken) << c.what;
  }
  SessionPlayer typing = Player("Vier", "hallo\x7f");
  const MessageBytes out = WriteChat(P4, 4, typing);
  EXPECT_STREQ(reinterpret_cast<const char*>(out.bytes + 16 + 60), "hallo") << "the cursor mark is not sent";
}

TEST_F(SessionTables, OnlyTheHostEndsTheSession) {
  CommsSession s = Client(3);
  s.sideTotals[2] = 9;
  EXPECT_EQ(Apply(s, HOST, WriteLeave(HOST, 1, nullptr)).effect, SessionEffect::HOST_LEFT);
  EXPECT_EQ(s.sideTotals[2], 0);
  CommsSession dropped = Client(3);
  EXPECT_EQ(Apply(dropped, HOST, WriteLeave(HOST, 3, nullptr)).effect, SessionEffect::HOST_LEFT)
      << "the host took this machine out of its game";
}

TEST_F(SessionTables, TheHostNumbersJoinersInOrderAndAnswersANinthWithNought) {
  CommsSession s = Host();
  for (std::uint32_t n = 5; n <= 8; ++n) {
    const SessionApplied a = Apply(s, n * 10, WriteJoinRequest(n * 10));
    ASSERT_EQ(a.number, n);
    ASSERT_TRUE(BindJoinedPlayer(s, a.number, n * 10));
  }
  const CommsSession full = s;
  const SessionApplied ninth = Apply(s, 90, WriteJoinRequest(90));
  EXPECT_EQ(ninth.effect, SessionEffect::ANSWER_JOIN);
  EXPECT_EQ(ninth.number, 0u);
  EXPECT_FALSE(BindJoinedPlayer(s, ninth.number, 90));
  EXPECT_TRUE(s == full);
  // A repeated request gets the number already given, and nothing moves.
  const SessionApplied again = Apply(s, P3, WriteJoinRequest(P3));
  EXPECT_EQ(again.number, 3u);
  EXPECT_TRUE(BindJoinedPlayer(s, again.number, P3));
  EXPECT_TRUE(s == full);
  EXPECT_FALSE(BindJoinedPlayer(s, 9, 95));

  CommsSession client;
  EXPECT_EQ(TakeJoinReply(client, HOST, Bytes(WriteJoinReply(HOST, 0)).data(), 197), JoinReply::FULL);
  EXPECT_EQ(client.ownNumber, 0);
  EXPECT_EQ(Apply(client, HOST, WriteJoinRequest(HOST)).effect, SessionEffect::IGNORED) << "clients give no numbers";
}

TEST_F(SessionTables, RequestsStartsAndLateCallers) {
  CommsSession s = Client(3);
  EXPECT_EQ(Apply(s, P2, WriteInfoRequest(P2, 2)).effect, SessionEffect::ANSWER_INFO);
  MessageBytes notMe = WriteInfoRequest(P2, 2);
  Put32At(notMe.bytes, 12, 4095u - 8u);
  EXPECT_EQ(Apply(s, P2, notMe).effect, SessionEffect::IGNORED);
  EXPECT_EQ(Apply(s, HOST, WriteStart(HOST, 1)).effect, SessionEffect::START);
  CommsSession host = Host();
  EXPECT_EQ(Apply(host, P2, WriteStart(P2, 1)).effect, SessionEffect::IGNORED);
  EXPECT_EQ(Apply(host, 77, WriteCallHost(77)).effect, SessionEffect::IGNORED) << "not a lobby game";
  host.lobbyLaunch = 1;
  EXPECT_EQ(Apply(host, 77, WriteCallHost(77)).effect, SessionEffect::LATE_JOINER);
  EXPECT_EQ(Apply(host, P2, WriteCallHost(P2)).effect, SessionEffect::IGNORED) << "already numbered";
}

// ---------------------------------------------------------------------------
// Settings.

TEST_F(SessionTables, TheHostForcesBitsAndAClientKeepsItsOwn) {
  struct Bit {
    bool realism;
    std::uint32_t bit;
    bool hostHas, clientHas;
    bool clientEnds;
  };
  const Bit bits[] = {
      {true, 0x4, true, false, false},     {true, 0x4, false, true, true},       // realism 2: kept
      {true, 0x80, false, false, true},                                          // realism 7: forced on
      {true, 0x1, true, false, true},      {true, 0x1, false, true, false},      // others: the host's
      {false, 0x2, false, false, true},    {false, 0x2000, false, false, true},  // forced on
      {false, 0x20000, true, true, false},                                       // start paused: forced off
      {false, 0x400, true, false, false},  {false, 0x400, false, true, true},    // kept
      {false, 0x4000, false, true, true},  {false, 0x40000, true, false, false},
      {false, 0x8, true, false, true},     {false, 0x8, false, true, false},
  };
  for (const Bit& b : bits) {
    SettingsRecord host, client;
    SettingsDefaults(host);
    SettingsDefaults(client);
    auto set = [&](SettingsRecord& r, bool on) {
      if (b.realism) {
        r.realismFlags = static_cast<std::uint16_t>(on ? r.realismFlags | b.bit : r.realismFlags & ~b.bit);
      } else {
        r.optionFlags = on ? r.optionFlags | b.bit : r.optionFlags & ~b.bit;
      }
    };
    set(host, b.hostHas);
    set(client, b.clientHas);
    client.optionFlags =
        (client.optionFlags & 0x00FFFFFF) | 0xAB000000;  // the bits past the three bytes that travel are the client's
    ForceHostSettings(host);
    const MessageBytes m = WriteSettingsMessage(SettingsMessageFrom(PID_SETTINGS, HOST, 1, host, 0, 0, 0));
    SettingsMessage read;
    ASSERT_EQ(ReadSettingsMessage(m.bytes, m.length, read), SessionRead::READ);
    TakeHostSettings(client, read);
    const bool has = b.realism ? (client.realismFlags & b.bit) != 0 : (client.optionFlags & b.bit) != 0;
    EXPECT_EQ(has, b.clientEnds) << (b.realism ? "realism " : "option ") << std::hex << b.bit;
    EXPECT_EQ(client.optionFlags & 0xFF000000, 0xAB000000u);
  }
  // A host that did not force start paused off: it is off anyway.
  SettingsRecord client;
  SettingsDefaults(client);
  TakeHostSettings(client, {PID_SETTINGS, HOST, 1, 0, {0, 0, 0x02}, 0, 0, 0, 0});
  EXPECT_EQ(client.optionFlags & 0x20000, 0u);
}

TEST_F(SessionTables, TheSettingsMessageReachesAClient) {
  CommsSession s = Client(2);
  SettingsRecord host;
  SettingsDefaults(host);
  host.optionValue46 = 2;
  const MessageBytes m = WriteSettingsMessage(SettingsMessageFrom(PID_SETTINGS, HOST, 1, host, 2, 3, 2));
  EXPECT_EQ(Apply(s, HOST, m).effect, SessionEffect::TAKEN);
  EXPECT_EQ(settings_.optionValue46, 2);
  EXPECT_EQ(pump_.missionChoice, 2);
  EXPECT_EQ(pump_.timeLimitChoice, 3);
  EXPECT_EQ(s.timeLimit, 3);
  EXPECT_EQ(s.gameType, 2);
  EXPECT_NE(pump_.changeMask & SESSION_CHANGE_ALL, 0u);
  CommsSession h = Host();
  const CommsSession before = h;
  EXPECT_EQ(Apply(h, P2, m).effect, SessionEffect::IGNORED) << "settings at the host";
  EXPECT_TRUE(h == before);

  std::int32_t choice = -1;
  const MessageBytes start = WriteSettingsMessage(SettingsMessageFrom(PID_STARTSETTINGS, HOST, 1, host, 0, 1, 0));
  EXPECT_FALSE(TakeStartSettings(s, P3, start.bytes, start.length, settings_, choice));
  EXPECT_TRUE(TakeStartSettings(s, HOST, start.bytes, start.length, settings_, choice));
  EXPECT_EQ(choice, 1);
  EXPECT_EQ(s.gameType, 0);
}

// What goes out through the session's transport.
std::vector<std::vector<std::uint8_t>> sentMessages;
bool Capture(CommsSession&, const void* m, std::uint32_t n) {
  const auto* b = static_cast<const std::uint8_t*>(m);
  sentMessages.emplace_back(b, b + n);
  return true;
}

TEST_F(SessionTables, SettingsAndPreferencesGoOutOnlyFromAnActiveSession) {
  sentMessages.clear();
  SetSessionTransport({Capture, nullptr});
  CommsSession s = Client(2);
  SettingsRecord record;
  SettingsDefaults(record);
  record.optionFlags |= 0x20000;
  EXPECT_FALSE(SendGameSettings(s, record, 0, 0, false)) << "a client sends no settings";
  s.active = 0;
  SendPrefsState(s, 1);
  EXPECT_TRUE(sentMessages.empty());
  s.active = 1;
  SendPrefsState(s, 1);
  ASSERT_EQ(sentMessages.size(), 1u);
  EXPECT_EQ(sentMessages[0], Bytes(WritePrefs(P2, 2, 1)));

  CommsSession h = Host();
  EXPECT_TRUE(SendGameSettings(h, record, 1, 2, true));
  ASSERT_EQ(sentMessages.size(), 2u);
  SettingsMessage m;
  ASSERT_EQ(ReadSettingsMessage(sentMessages[1].data(), sentMessages[1].size(), m), SessionRead::READ);
  EXPECT_EQ(m.id, PID_STARTSETTINGS);
  EXPECT_EQ(m.optionBytes[2] & 0x02, 0) << "start paused goes out clear";
  EXPECT_EQ(record.optionFlags & 0x20000, 0u) << "and the host plays with what it sent";
  EXPECT_NE(record.realismFlags & 0x80, 0);
  SetSessionTransport({nullptr, nullptr});
}

// ---------------------------------------------------------------------------
// The start handshake's tables.

TEST_F(SessionTables, TheHostsTablesAreTakenOnlyFromTheHost) {
  CommsSession s = Client(3);
  const MessageBytes ids = WriteIdTableMessage({PID_PLAYERIDS, HOST, {HOST, P2, P3, P4}});
  EXPECT_FALSE(TakePlayerIds(s, P2, ids.bytes, ids.length));
  const MessageBytes forged = WriteIdTableMessage({PID_PLAYERIDS, P2, {P2, HOST, P3, P4}});
  EXPECT_FALSE(TakePlayerIds(s, P2, forged.bytes, forged.length));
  EXPECT_TRUE(TakePlayerIds(s, HOST, ids.bytes, ids.length));
  EXPECT_EQ(s.idTable[3], P4);

  const MessageBytes order = WriteIdTableMessage({PID_SERVERIDS, 4, {P4, HOST, P3, P2}});
  EXPECT_FALSE(TakeServerIds(s, P4, order.bytes, order.length));
  EXPECT_TRUE(TakeServerIds(s, HOST, order.bytes, order.length));
  EXPECT_EQ(s.orderedIdCount, 4);
  EXPECT_EQ(s.orderedIds[0], P4) << "the server's order, not sorted";

  const std::uint8_t setup[6] = {1, 2, 3, 4, 5, 6};
  const MessageBytes mine = WritePlayerSetup(P4, 4, setup, 3);
  EXPECT_EQ(TakePlayerSetup(s, P2, mine.bytes, mine.length), 0u) << "player 2 cannot send 4's set-up";
  EXPECT_EQ(TakePlayerSetup(s, P4, mine.bytes, mine.length), 4u);
  EXPECT_EQ(s.players[3].state, PLAYER_SETUP);
  EXPECT_EQ(s.players[3].setup[5], 6);
  EXPECT_EQ(s.players[3].markings, 3);

  EXPECT_TRUE(TakeSync(s, P4));
  EXPECT_FALSE(TakeSync(s, STRANGER));
  EXPECT_EQ(s.syncMask, 1u << 3);
}

// ---------------------------------------------------------------------------
// The lobby's words and result.

TEST(SessionLobby, APlayerCountOutsideOneToEightIsNoLobbyLaunch) {
  for (int count : {0, 1, 8, 9, 255}) {
    CommsSession s;
    s.lobbyLaunch = 1;
    s.linkClass = 2;
    s.playerCount = static_cast<std::uint8_t>(count);
    std::strcpy(s.ownName, "Hartmann");
    LobbyStart(s);
    const bool kept = count >= 1 && count <= 8;
    EXPECT_EQ(s.lobbyLaunch, kept ? 1 : 0) << count;
    EXPECT_EQ(s.playerCount, kept ? count : 0) << count;
  }
}

CommsSession Lobby(int count) {
  CommsSession s;
  for (SessionPlayer& p : s.players) ClearSessionPlayer(p);
  s.playerCount = static_cast<std::uint8_t>(count);
  return s;
}

TEST(SessionLobby, TheResultTextHasALinePerPlayer) {
  CommsSession s = Lobby(3);
  std::strcpy(s.ownName, "Drei");
  const char* names[] = {"Host", "", "Drei"};
  for (int i = 0; i < 3; ++i) {
    std::strcpy(s.players[i].name, names[i]);
    for (int c = 0; c < 4; ++c) s.players[i].counters[c] = static_cast<std::int16_t>(10 * i + c + 1);
  }
  s.players[0].counters[2] = -5;
  char text[SESSION_RESULT_BYTES];
  const std::size_t length = BuildGameResultText(s, text);
  EXPECT_EQ(length, std::strlen(text));
  EXPECT_STREQ(text, "Drei 23 21 22\nHost -5 1 2\nDrei 23 21 22\n");

  s.gameType = 2;
  for (int i = 0; i < 8; ++i) s.sideTotals[i] = 100 + i;
  BuildGameResultText(s, text);
  EXPECT_STREQ(text,
               "Drei 23/102 24/103 21/100 22/101\nHost -5/102 4/103 1/100 2/101\nDrei 23/102 24/103 21/100 22/101\n");

  std::strcpy(s.ownName, "Nobody");
  s.gameType = 0;
  BuildGameResultText(s, text);
  EXPECT_STREQ(text, "Host -5 1 2\nDrei 23 21 22\n");
}

TEST(SessionLobby, TheResultTextKeepsWholeLinesWithin252Bytes) {
  CommsSession s = Lobby(8);
  std::strcpy(s.ownName, "ABCDEFGHIJKLMNOPQRST");
  for (SessionPlayer& p : s.players) {
    std::memset(p.name, 'A', 59);  // longer than any lobby name
    p.name[0] = 'A';
    for (std::int16_t& c : p.counters) c = -32768;
  }
  std::memcpy(s.players[0].name, "ABCDEFGHIJKLMNOPQRST", 21);
  char text[SESSION_RESULT_BYTES];
  const std::size_t n = BuildGameResultText(s, text);
  ASSERT_LT(n, SESSION_RESULT_BYTES);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(text[n - 1], '\n');
  const std::string line = "ABCDEFGHIJKLMNOPQRST -32768 -32768 -32768\n";
  EXPECT_EQ(std::string(text).substr(0, line.size()), line);
  EXPECT_EQ(n % line.size(), 0u) << "whole lines of 20-character names only";
  EXPECT_EQ(n, 5 * line.size());

  // A name that would break the line into words or lines of its own.
  CommsSession h = Lobby(1);
  std::strcpy(h.players[0].name, "a b\nc 9 9 9");
  BuildGameResultText(h, text);
  EXPECT_STREQ(text, "a_b_c_9_9_9 0 0 0\n");
}

}  // namespace
