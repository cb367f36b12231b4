// The session's messages: the player record and every message the players
// exchange while they meet and start a game, written and read byte for byte.
//
// Everything here is plain data: the writers fill a byte buffer, the readers
// check a received buffer (its length, its terminators, its numbers and
// counts) before anything of it is used, and the Take/Apply functions change
// the session's tables for a message that passed. Sending, retrying and
// waiting belong to the transport, which calls these.
#pragma once

#include <cstddef>
#include <cstdint>

struct CommsSession;
struct SettingsRecord;

inline constexpr int SESSION_MAXPLAYERS = 8;
inline constexpr int SESSIONPLAYER_NAME_BYTES = 60;
inline constexpr int SESSIONPLAYER_CHAT_BYTES = 100;
inline constexpr int SESSIONPLAYER_SETUP_BYTES = 6;
inline constexpr std::size_t SESSIONPLAYER_WIRE_SIZE = 181;  // the bytes of a record that travel
inline constexpr int SESSIONPLAYER_ROW_ITEMS = 7;

// Player states.
inline constexpr std::int16_t PLAYER_EMPTY = 0;
inline constexpr std::int16_t PLAYER_MARKINGS = 1;
inline constexpr std::int16_t PLAYER_PREFS = 2;
inline constexpr std::int16_t PLAYER_PRESENT = 3;
inline constexpr std::int16_t PLAYER_SETUP = 4;

// One player of the session. Offsets are those of the wire form.
struct SessionPlayer {
  char name[SESSIONPLAYER_NAME_BYTES];            // 0, NUL-terminated
  char chat[SESSIONPLAYER_CHAT_BYTES];            // 60, NUL-terminated
  std::int16_t state;                             // 160
  std::int16_t counters[4];                       // 162: counters 1 to 4
  std::int32_t side;                              // 170: 0 or 1
  std::uint8_t setup[SESSIONPLAYER_SETUP_BYTES];  // 174: bytes 14 to 19 of the player's first pilot
  std::uint8_t markings;                          // 180: the player's markings choice
  // The session sheet's items of the player's row, as indices of that sheet
  // (-1 none). They stay on this machine.
  std::int32_t rowItems[SESSIONPLAYER_ROW_ITEMS];

  bool operator==(const SessionPlayer&) const = default;
};

// An empty row: no name, no chat, state 0, counters 0, side 1.
void ClearSessionPlayer(SessionPlayer& player);

// The 181 wire bytes of a record. Text after a name's or chat line's first
// NUL is written as zeros, and the last byte of each field is always a NUL.
void WriteSessionPlayer(const SessionPlayer& player, std::uint8_t out[SESSIONPLAYER_WIRE_SIZE]);
// Reads 181 wire bytes into the wire fields of `player` (the row items stay):
// both texts are cut to end inside their fields, and a side other than 0 or 1
// is refused (false, `player` unchanged).
bool ReadSessionPlayer(const std::uint8_t in[SESSIONPLAYER_WIRE_SIZE], SessionPlayer& player);

// The program's application identifier, 16 bytes in memory order.
inline constexpr std::size_t SESSION_GUID_SIZE = 16;
extern const std::uint8_t SessionApplicationGuid[SESSION_GUID_SIZE];

// Message ids.
enum : std::uint32_t {
  PID_PLAYERINFO = 0xF00000D1,
  PID_LEAVE = 0xF00000D2,
  PID_MARKINGS = 0xF00000D3,
  PID_PREFS = 0xF00000D4,
  PID_INFOREQUEST = 0xF00000D5,
  PID_INFOREPLY = 0xF00000D6,
  PID_CHAT = 0xF00000D7,
  PID_SETTINGS = 0xF00000DA,
  PID_STARTSETTINGS = 0xF00000DB,
  PID_PLAYERSETUP = 0xF00000DC,
  PID_START = 0xF00000DD,
  PID_SYNC = 0xF00000DF,
  PID_JOINREQUEST = 0xF00000E4,
  PID_JOINREPLY = 0xF00000E5,
  PID_PLAYERIDS = 0xF00000E6,
  PID_CALLHOST = 0xF00000E9,
  PID_HOSTENUM = 0xF00000EA,
  PID_PLAYERENUM = 0xF00000EB,
  PID_SERVERIDS = 0xF00000ED,
};

inline constexpr std::size_t SESSIONMESSAGE_SIZE = 197;
inline constexpr std::size_t SETTINGSMESSAGE_SIZE = 36;
inline constexpr std::size_t IDTABLEMESSAGE_SIZE = 40;
inline constexpr std::size_t SYNCMESSAGE_SIZE = 4;
inline constexpr std::size_t SESSION_RECEIVE_MAX = 1024;

// The id of a received message (its first four bytes), 0 when it is shorter.
std::uint32_t SessionMessageId(const std::uint8_t* bytes, std::size_t length);
// The one length that a message of this id has, 0 for an id that is not a
// session message (frame packets, the battlefield broadcast).
std::size_t SessionMessageLength(std::uint32_t id);

// A message's bytes as written, ready for the transport.
struct MessageBytes {
  std::uint8_t bytes[SESSIONMESSAGE_SIZE];
  std::uint32_t length;
};

// The 197-byte message: header and body.
struct SessionMessage {
  std::uint32_t id;
  std::uint32_t senderId;  // 4
  std::uint32_t number;    // 8: the sender's number, or per message
  std::uint32_t argument;  // 12
  SessionPlayer body;      // 16: wire bytes 0-180
};

// The writers, one per message. Fields a message does not use are zero.
MessageBytes WritePlayerInfo(std::uint32_t ownId, std::uint32_t ownNumber, const SessionPlayer& own);
MessageBytes WriteLeave(std::uint32_t ownId, std::uint32_t number, const SessionPlayer* own);
MessageBytes WriteMarkings(std::uint32_t ownId, std::uint32_t ownNumber, std::uint32_t entering, std::int32_t side,
                           std::uint8_t markings);
MessageBytes WritePrefs(std::uint32_t ownId, std::uint32_t ownNumber, std::uint32_t entering);
MessageBytes WriteInfoRequest(std::uint32_t ownId, std::uint32_t ownNumber);  // mask 4095 - (1 << own number)
MessageBytes WriteInfoReply(std::uint32_t ownId, std::uint32_t ownNumber, const SessionPlayer& own);
MessageBytes WriteChat(std::uint32_t ownId, std::uint32_t ownNumber, const SessionPlayer& own);
MessageBytes WritePlayerSetup(std::uint32_t ownId, std::uint32_t ownNumber,
                              const std::uint8_t setup[SESSIONPLAYER_SETUP_BYTES], std::uint8_t markings);
MessageBytes WriteStart(std::uint32_t ownId, std::uint32_t ownNumber);
MessageBytes WriteJoinRequest(std::uint32_t ownId);
MessageBytes WriteJoinReply(std::uint32_t ownId, std::uint32_t number);
MessageBytes WriteCallHost(std::uint32_t ownId);
MessageBytes WriteHostEnum(std::uint32_t ownId, std::uint32_t atStart, const char* hostName);
MessageBytes WritePlayerEnum(std::uint32_t ownId, const char* ownName);
MessageBytes WriteSync();

// What a reader says of a buffer.
enum class SessionRead {
  READ,
  NOT_SESSION,  // not a session message (another kind on the same transport)
  BAD_LENGTH,   // a session message id with a length that message never has
  BAD_NUMBER,   // a player number (or a count) outside its range
  BAD_FIELD,    // another field outside what any sender writes
};

// Reads any 197-byte message. The player number at +8 must be 1-8 for the
// messages that carry the sender's number, 0-8 for a join reply (0: the
// session is full); the body's texts end inside their fields.
SessionRead ReadSessionMessage(const std::uint8_t* bytes, std::size_t length, SessionMessage& out);

// The settings message (36 bytes).
struct SettingsMessage {
  std::uint32_t id;  // PID_SETTINGS or PID_STARTSETTINGS
  std::uint32_t senderId;
  std::uint32_t number;
  std::uint16_t realismFlags;    // the settings' +40
  std::uint8_t optionBytes[3];   // the settings' +42..+44
  std::int8_t value46;           // the settings' +46, 0-2
  std::int16_t missionChoice;    // 0-2
  std::int32_t timeLimitChoice;  // 0-3
  std::uint32_t gameType;        // 0 or 2
  // The first spare word: the host's exchange period (its link class), which
  // every machine of the game exchanges at; 0 from a sender that sets none.
  std::uint16_t exchangePeriod;
};
MessageBytes WriteSettingsMessage(const SettingsMessage& message);
// Fills the settings fields of a message from a settings record.
SettingsMessage SettingsMessageFrom(std::uint32_t id, std::uint32_t ownId, std::uint32_t ownNumber,
                                    const SettingsRecord& settings, std::int16_t missionChoice,
                                    std::int32_t timeLimitChoice, std::uint32_t gameType);
// Refuses a length other than 36, a number outside 1-8, a choice outside its
// range, +46 outside 0-2 and a game type other than 0 or 2.
SessionRead ReadSettingsMessage(const std::uint8_t* bytes, std::size_t length, SettingsMessage& out);

// The settings the host forces before it sends them: option bits 1 and 13
// set, option bit 17 (start paused) clear, realism bit 7 set.
void ForceHostSettings(SettingsRecord& settings);
// A client takes the host's flags but keeps its own realism bit 2 and option
// bits 10, 14 and 18; option bit 17 is clear afterwards whatever was sent.
void TakeHostSettings(SettingsRecord& own, const SettingsMessage& message);

// The id-table message (40 bytes).
struct IdTableMessage {
  std::uint32_t id;     // PID_PLAYERIDS or PID_SERVERIDS
  std::uint32_t value;  // PID_PLAYERIDS: the host's id; PID_SERVERIDS: the count of ids
  std::uint32_t ids[SESSION_MAXPLAYERS];
};
MessageBytes WriteIdTableMessage(const IdTableMessage& message);
// Refuses a length other than 40; for PID_PLAYERIDS a table whose first entry
// is not the host's id or that holds an id twice; for PID_SERVERIDS a count
// above 8, a 0 among the counted ids or an id twice (the entries past the
// count read as 0).
SessionRead ReadIdTableMessage(const std::uint8_t* bytes, std::size_t length, IdTableMessage& out);

// ---------------------------------------------------------------------------
// The receive side. `senderId` is the id the transport reports for the
// message (never 0 for a player's message); a message whose id at +4 is not
// the sender's is refused. A refused message changes nothing.

// Bit 28 of the change mask: the table as a whole or the settings changed;
// bit n: player n's row changed.
inline constexpr std::uint32_t SESSION_CHANGE_ALL = 1u << 28;

enum class SessionEffect {
  REFUSED,      // checked and dropped: nothing changed
  IGNORED,      // not for this machine here (or not a session message)
  TAKEN,        // the tables changed as the message says
  PLAYER_LEFT,  // `number` was removed (the pump's 2); on the host `id` is the player to destroy
  HOST_LEFT,    // the host ended the session or took this player out of it (the pump's 3); side totals cleared
  ANSWER_INFO,  // send the own record as PID_INFOREPLY (the host: then the settings)
  ANSWER_JOIN,  // host: answer `id` with PID_JOINREPLY `number` (0: full); then BindJoinedPlayer
  START,        // client: the host starts the game (the start handshake follows)
  LATE_JOINER,  // lobby host: `id` called and is not in the id table (SendHostEnum for a late joiner)
};

struct SessionApplied {
  SessionEffect effect;
  std::uint32_t number;
  std::uint32_t id;
};

// What the message pump lends the messages it takes.
struct SessionPumpState {
  SettingsRecord* settings;  // where PID_SETTINGS goes (none: they are ignored)
  std::int16_t missionChoice;
  std::int32_t timeLimitChoice;
  std::uint32_t changeMask;
};

// One lobby message as the pump takes it. A player number (+8) is accepted
// only from the id bound to it: the id table's entry, or before the ids are
// known the id whose announcement filled the row (an announcement of a row
// nobody holds binds it). Only the host's id ends the session, and a player
// leaves only by his own id or the host's.
SessionApplied ApplySessionMessage(CommsSession& session, SessionPumpState& pump, std::uint32_t senderId,
                                   const std::uint8_t* bytes, std::size_t length);

// The id bound to a player number (0 none), and whether an id is the host's.
std::uint32_t SessionNumberOwner(const CommsSession& session, std::uint32_t number);
bool IsSessionHostId(const CommsSession& session, std::uint32_t id);

// Host, after its join reply went out: the number is bound to the id and the
// next number goes up. False (nothing changed) for a number that is not the
// next one or an id that already holds a number.
bool BindJoinedPlayer(CommsSession& session, std::uint32_t number, std::uint32_t id);

// A player leaves the lobby: his id leaves the id table and the rows after
// his move up one place (whole rows; the last becomes empty); the own number
// goes down when it was higher; the host's next number goes down by one.
// Sets bit 28 of the change mask and clears the announced flag.
void RemoveSessionPlayer(CommsSession& session, std::uint32_t number, std::uint32_t& changeMask);

// Joining: the host's reply. FULL when the host answered 0.
enum class JoinReply { NOT_REPLY, FULL, JOINED };
JoinReply TakeJoinReply(CommsSession& session, std::uint32_t senderId, const std::uint8_t* bytes, std::size_t length);

// The start handshake's messages, each true when taken.
bool TakePlayerIds(CommsSession& session, std::uint32_t senderId, const std::uint8_t* bytes, std::size_t length);
bool TakeServerIds(CommsSession& session, std::uint32_t senderId, const std::uint8_t* bytes, std::size_t length);
bool TakeStartSettings(CommsSession& session, std::uint32_t senderId, const std::uint8_t* bytes, std::size_t length,
                       SettingsRecord& settings, std::int32_t& timeLimitChoice);
// A player's set-up: the number it was taken for, 0 when refused.
std::uint32_t TakePlayerSetup(CommsSession& session, std::uint32_t senderId, const std::uint8_t* bytes,
                              std::size_t length);
// PID_SYNC: the sender's bit of the sync mask (false: not in the id table).
bool TakeSync(CommsSession& session, std::uint32_t senderId);

// The result text for the lobby: one whole line per player within 252
// bytes (NUL included); a line that does not fit is left out with all after
// it. Returns the text's length.
inline constexpr std::size_t SESSION_RESULT_BYTES = 252;
std::size_t BuildGameResultText(const CommsSession& session, char out[SESSION_RESULT_BYTES]);
