/*
 * Packs a multiplayer session's messages into fixed-size little-endian byte images, reads them
 * back, and applies received ones to the CommsSession. Writers fill a zeroed MessageBytes; readers
 * check id, length and ranges, and fill their output only when everything passes.
 * ApplySessionMessage handles the traffic of the running session, while the Take functions serve
 * joining and starting. SessionNumberOwner is the common answer to who may speak for a player
 * number. Nothing is sent from here: a needed reply goes back to the caller as a SessionEffect.
 * Player numbers start at 1, so their rows and ids sit at number - 1.
 */
#include "general/sessionmsg.h"

#include <cstring>

#include "general/commsession.h"
#include "general/recordio.h"
#include "general/settings.h"

// The application identifier: the tag "KVZP", 00 02 00 00 and "TOVAK SW".
const std::uint8_t SessionApplicationGuid[SESSION_GUID_SIZE] = {'K', 'V', 'Z', 'P', 0x00, 0x02, 0x00, 0x00,
                                                                'T', 'O', 'V', 'A', 'K',  ' ',  'S',  'W'};

namespace {

// The header of the 197-byte messages: four 32-bit words, then the body at 16. Settings and id
// table messages share only the start of this layout and use their own offsets.
constexpr std::size_t AT_ID = 0, AT_SENDER = 4, AT_NUMBER = 8, AT_ARGUMENT = 12, AT_BODY = 16;
// Offsets inside a record's wire bytes.
constexpr std::size_t P_CHAT = 60, P_STATE = 160, P_COUNTERS = 162, P_SIDE = 170, P_SETUP = 174, P_MARKINGS = 180;

// The option bits that travel: the three bytes at +42 of the settings.
constexpr std::uint32_t OPTION_BYTES_MASK = 0x00FFFFFF;
// ForceHostSettings turns these bits on, whatever the host had chosen.
constexpr std::uint32_t OPTION_FORCED_ON = 0x2 | 0x2000;
// Cleared by ForceHostSettings and again by TakeHostSettings, so a received 1 has no effect.
constexpr std::uint32_t OPTION_START_PAUSED = 0x20000;
// Bits that stay each player's own: TakeHostSettings keeps the receiver's value and drops the
// host's.
constexpr std::uint32_t OPTION_KEPT = 0x400 | 0x4000 | 0x40000;
constexpr std::uint16_t REALISM_FORCED_ON = 0x80;
constexpr std::uint16_t REALISM_KEPT = 0x4;
// The mark that a text field being typed holds at its cursor.
constexpr char kCursorMark = '\x7F';

// Copies at most `max` characters of a text up to its first NUL into a field
// of `size` bytes and zeros the rest of the field.
void PutText(std::uint8_t* field, std::size_t size, const char* text, std::size_t max) {
  // Zeroing the whole field first ends the text with a NUL and keeps stale bytes out of the
  // message.
  std::memset(field, 0, size);
  if (text == nullptr) return;
  // The last byte stays 0: a field of 60 bytes takes at most 59 characters.
  if (max > size - 1) max = size - 1;
  // The text entry's cursor mark is the typing line's, never the text's.
  std::size_t n = 0;
  // The limit counts characters read, the cursor mark included. With a max of 4, the text A, B,
  // mark, C, D is stored as ABC.
  for (std::size_t i = 0; i < max && text[i] != '\0'; ++i)
    if (text[i] != kCursorMark) field[n++] = static_cast<std::uint8_t>(text[i]);
}

// Takes a received text field: at most `max` characters, the rest zeros.
void GetText(char* field, std::size_t size, const std::uint8_t* from, std::size_t max) {
  std::memset(field, 0, size);
  // The received field need not hold a NUL. The loop stops after max characters, and the last
  // byte, still 0, ends the text.
  if (max > size - 1) max = size - 1;
  // Another player's text is shown on every machine: a control character
  // (a line break, an escape, the cursor mark) is shown as '?'.
  for (std::size_t n = 0; n < max && from[n] != 0; ++n)
    field[n] = from[n] < 0x20 || from[n] == 0x7F ? '?' : static_cast<char>(from[n]);
}

// Starts from an all-zero message, so body bytes that a writer leaves alone go out as 0.
MessageBytes Header(std::uint32_t id, std::uint32_t senderId, std::uint32_t number, std::uint32_t argument) {
  MessageBytes m{};
  m.length = SESSIONMESSAGE_SIZE;
  Put32At(m.bytes, AT_ID, id);
  Put32At(m.bytes, AT_SENDER, senderId);
  Put32At(m.bytes, AT_NUMBER, number);
  Put32At(m.bytes, AT_ARGUMENT, argument);
  return m;
}

MessageBytes WithRecord(std::uint32_t id, std::uint32_t ownId, std::uint32_t ownNumber, const SessionPlayer& own) {
  MessageBytes m = Header(id, ownId, ownNumber, 0);
  WriteSessionPlayer(own, m.bytes + AT_BODY);
  return m;
}

// Numbers that pass may be used as the index number - 1; 0 fails, so that index cannot wrap round.
bool InPlayerRange(std::uint32_t n) { return n >= 1 && n <= SESSION_MAXPLAYERS; }

// The wire fields of a row, leaving its sheet items where they are.
void CopyWireFields(SessionPlayer& to, const SessionPlayer& from) {
  // The row items belong to the row and not to the player in it. When RemoveSessionPlayer moves
  // the players up, each row must keep its own items, so they are set aside around the
  // whole-struct copy.
  std::int32_t items[SESSIONPLAYER_ROW_ITEMS];
  std::memcpy(items, to.rowItems, sizeof items);
  to = from;
  std::memcpy(to.rowItems, items, sizeof items);
}

void ClearWireFields(SessionPlayer& p) {
  // ClearSessionPlayer on the row itself would also set its items to -1, so an empty player is
  // copied in instead.
  SessionPlayer empty;
  ClearSessionPlayer(empty);
  CopyWireFields(p, empty);
}

// Whether `id` speaks for a player number other than `number`.
bool HoldsAnotherNumber(const CommsSession& s, std::uint32_t id, std::uint32_t number) {
  for (std::uint32_t n = 1; n <= SESSION_MAXPLAYERS; ++n)
    if (n != number && SessionNumberOwner(s, n) == id) return true;
  return false;
}

// Bit n of the change mask stands for player n, so player 3 sets 8.
void Mark(SessionPumpState& pump, std::uint32_t number) { pump.changeMask |= 1u << number; }

SessionApplied Effect(SessionEffect e, std::uint32_t number = 0, std::uint32_t id = 0) { return {e, number, id}; }

// The host may take out any player, while the others can only take out themselves. The result
// tells the caller whether the session ended here, one player left, or the message was refused.
SessionApplied ApplyLeave(CommsSession& s, SessionPumpState& pump, std::uint32_t senderId, std::uint32_t number) {
  const bool fromHost = IsSessionHostId(s, senderId);
  if (fromHost && (number == 1 || number == static_cast<std::uint32_t>(s.ownNumber))) {
    // The host ended the session, or took this player out of it: either
    // way this machine's session is over.
    std::memset(s.sideTotals, 0, sizeof s.sideTotals);
    return Effect(SessionEffect::HOST_LEFT, number, senderId);
  }
  // The owner is looked up before the removal, because afterwards the number belongs to the player
  // who moved up into it.
  const std::uint32_t owner = SessionNumberOwner(s, number);
  if (number == 1 || (!fromHost && owner != senderId)) return Effect(SessionEffect::REFUSED);
  // The host speaks for every number, one that never announced itself too
  // (a joiner that took a number and vanished): the rows after it move up as
  // the host's did, or the numbering would differ from then on. With no one
  // after it there is nothing to move.
  if (owner == 0 && s.players[number - 1].state == PLAYER_EMPTY) {
    // Suppose number 3 has neither an id nor a filled row. If player 4 is known, the host's leave
    // for 3 must still move 4 down to 3; if nobody follows, it is refused because nothing would
    // change.
    bool later = false;
    for (std::uint32_t k = number + 1; k <= SESSION_MAXPLAYERS; ++k)
      later = later || SessionNumberOwner(s, k) != 0 || s.players[k - 1].state != PLAYER_EMPTY;
    if (!fromHost || !later) return Effect(SessionEffect::REFUSED);
  }
  RemoveSessionPlayer(s, number, pump.changeMask);
  return Effect(SessionEffect::PLAYER_LEFT, number, owner);
}

}  // namespace

void ClearSessionPlayer(SessionPlayer& p) {
  // Filling with zeros is only valid while SessionPlayer stays a plain struct. Side 1 and items of
  // -1 are the parts of an empty row that are not 0.
  std::memset(&p, 0, sizeof p);
  p.side = 1;
  for (std::int32_t& item : p.rowItems) item = -1;
}

void WriteSessionPlayer(const SessionPlayer& p, std::uint8_t out[SESSIONPLAYER_WIRE_SIZE]) {
  // Gaps between the fields go out as 0. The row items are local to this machine and are not
  // written.
  std::memset(out, 0, SESSIONPLAYER_WIRE_SIZE);
  PutText(out, SESSIONPLAYER_NAME_BYTES, p.name, SESSIONPLAYER_NAME_BYTES - 1);
  PutText(out + P_CHAT, SESSIONPLAYER_CHAT_BYTES, p.chat, SESSIONPLAYER_CHAT_BYTES - 1);
  Put16At(out, P_STATE, static_cast<std::uint16_t>(p.state));
  // Four 16-bit counters fill bytes 162 to 169, right up to the side at 170.
  for (int i = 0; i < 4; ++i) Put16At(out, P_COUNTERS + 2 * i, static_cast<std::uint16_t>(p.counters[i]));
  Put32At(out, P_SIDE, static_cast<std::uint32_t>(p.side));
  std::memcpy(out + P_SETUP, p.setup, SESSIONPLAYER_SETUP_BYTES);
  out[P_MARKINGS] = p.markings;
}

bool ReadSessionPlayer(const std::uint8_t in[SESSIONPLAYER_WIRE_SIZE], SessionPlayer& p) {
  // The side is checked before p is touched, so a refused record leaves p unchanged. No other
  // field can cause a refusal: texts have control characters replaced, and numbers are taken as
  // they come.
  const auto side = static_cast<std::int32_t>(Get32At(in, P_SIDE));
  if (side != 0 && side != 1) return false;
  GetText(p.name, SESSIONPLAYER_NAME_BYTES, in, SESSIONPLAYER_NAME_BYTES - 1);
  GetText(p.chat, SESSIONPLAYER_CHAT_BYTES, in + P_CHAT, SESSIONPLAYER_CHAT_BYTES - 1);
  p.state = static_cast<std::int16_t>(Get16At(in, P_STATE));
  for (int i = 0; i < 4; ++i) p.counters[i] = static_cast<std::int16_t>(Get16At(in, P_COUNTERS + 2 * i));
  p.side = side;
  std::memcpy(p.setup, in + P_SETUP, SESSIONPLAYER_SETUP_BYTES);
  p.markings = in[P_MARKINGS];
  return true;
}

std::uint32_t SessionMessageId(const std::uint8_t* bytes, std::size_t length) {
  // A missing message or one shorter than its id word gives 0 and is not read at all.
  return bytes != nullptr && length >= 4 ? Get32At(bytes, 0) : 0;
}

// Gives the one length a message of this id may have, or 0 for an id that is not listed.
// ReadSessionMessage also uses it to recognise the ids of the 197-byte layout, so a new message of
// that layout must be added here before it can be read.
std::size_t SessionMessageLength(std::uint32_t id) {
  switch (id) {
    case PID_PLAYERINFO:
    case PID_LEAVE:
    case PID_MARKINGS:
    case PID_PREFS:
    case PID_INFOREQUEST:
    case PID_INFOREPLY:
    case PID_CHAT:
    case PID_PLAYERSETUP:
    case PID_START:
    case PID_JOINREQUEST:
    case PID_JOINREPLY:
    case PID_CALLHOST:
    case PID_HOSTENUM:
    case PID_PLAYERENUM:
      return SESSIONMESSAGE_SIZE;
    case PID_SETTINGS:
    case PID_STARTSETTINGS:
      return SETTINGSMESSAGE_SIZE;
    case PID_PLAYERIDS:
    case PID_SERVERIDS:
      return IDTABLEMESSAGE_SIZE;
    case PID_SYNC:
      return SYNCMESSAGE_SIZE;
    default:
      return 0;
  }
}

// ---------------------------------------------------------------------------
// Writers.

MessageBytes WritePlayerInfo(std::uint32_t ownId, std::uint32_t ownNumber, const SessionPlayer& own) {
  return WithRecord(PID_PLAYERINFO, ownId, ownNumber, own);
}

// The number need not be the sender's own, since the host names the player it takes out. The
// record is optional because ReadSessionMessage does not read the body of a leave message.
MessageBytes WriteLeave(std::uint32_t ownId, std::uint32_t number, const SessionPlayer* own) {
  if (own != nullptr) return WithRecord(PID_LEAVE, ownId, number, *own);
  return Header(PID_LEAVE, ownId, number, 0);
}

// With entering 1 the receiver only changes the row's state to PLAYER_MARKINGS. With another value
// it takes the side and markings and sets the row back to PLAYER_PRESENT.
MessageBytes WriteMarkings(std::uint32_t ownId, std::uint32_t ownNumber, std::uint32_t entering, std::int32_t side,
                           std::uint8_t markings) {
  MessageBytes m = Header(PID_MARKINGS, ownId, ownNumber, entering);
  Put32At(m.bytes, AT_BODY + P_SIDE, static_cast<std::uint32_t>(side));
  m.bytes[AT_BODY + P_MARKINGS] = markings;
  return m;
}

// Entering 1 puts the sender's row into PLAYER_PREFS at the receiver, and another value puts it
// back to PLAYER_PRESENT.
MessageBytes WritePrefs(std::uint32_t ownId, std::uint32_t ownNumber, std::uint32_t entering) {
  return Header(PID_PREFS, ownId, ownNumber, entering);
}

MessageBytes WriteInfoRequest(std::uint32_t ownId, std::uint32_t ownNumber) {
  // Bit n asks player n for his record. 4095 sets bits 0 to 11 and the asker's own bit is taken
  // out, so player 3 sends 4095 - 8 = 4087. The test against 32 keeps the shift defined.
  const std::uint32_t mask = 4095u - (ownNumber < 32 ? 1u << ownNumber : 0u);
  return Header(PID_INFOREQUEST, ownId, ownNumber, mask);
}

MessageBytes WriteInfoReply(std::uint32_t ownId, std::uint32_t ownNumber, const SessionPlayer& own) {
  return WithRecord(PID_INFOREPLY, ownId, ownNumber, own);
}

MessageBytes WriteChat(std::uint32_t ownId, std::uint32_t ownNumber, const SessionPlayer& own) {
  return WithRecord(PID_CHAT, ownId, ownNumber, own);
}

// Fills only the setup and markings of the record area; TakePlayerSetup copies just these two, so
// the receiver keeps the row's name, chat and side.
MessageBytes WritePlayerSetup(std::uint32_t ownId, std::uint32_t ownNumber,
                              const std::uint8_t setup[SESSIONPLAYER_SETUP_BYTES], std::uint8_t markings) {
  MessageBytes m = Header(PID_PLAYERSETUP, ownId, ownNumber, 0);
  std::memcpy(m.bytes + AT_BODY + P_SETUP, setup, SESSIONPLAYER_SETUP_BYTES);
  m.bytes[AT_BODY + P_MARKINGS] = markings;
  return m;
}

MessageBytes WriteStart(std::uint32_t ownId, std::uint32_t ownNumber) { return Header(PID_START, ownId, ownNumber, 0); }

MessageBytes WriteJoinRequest(std::uint32_t ownId) { return Header(PID_JOINREQUEST, ownId, 0, 0); }

// A number of 0 tells the joiner that the session is full.
MessageBytes WriteJoinReply(std::uint32_t ownId, std::uint32_t number) {
  return Header(PID_JOINREPLY, ownId, number, 0);
}

MessageBytes WriteCallHost(std::uint32_t ownId) { return Header(PID_CALLHOST, ownId, 0, 0); }

MessageBytes WriteHostEnum(std::uint32_t ownId, std::uint32_t atStart, const char* hostName) {
  // The start flag travels in the number word. ReadSessionMessage does not range-check that word
  // for this id, so 0 can pass.
  MessageBytes m = Header(PID_HOSTENUM, ownId, atStart, 0);
  PutText(m.bytes + AT_BODY, SESSIONPLAYER_NAME_BYTES, hostName, SESSION_NAME_CHARS);
  return m;
}

MessageBytes WritePlayerEnum(std::uint32_t ownId, const char* ownName) {
  MessageBytes m = Header(PID_PLAYERENUM, ownId, 0, 0);
  PutText(m.bytes + AT_BODY, SESSIONPLAYER_NAME_BYTES, ownName, SESSION_NAME_CHARS);
  return m;
}

// Carries nothing but its id; TakeSync has to go by the sender id that the transport gives.
MessageBytes WriteSync() {
  MessageBytes m{};
  m.length = SYNCMESSAGE_SIZE;
  Put32At(m.bytes, AT_ID, PID_SYNC);
  return m;
}

// ---------------------------------------------------------------------------
// The 197-byte reader.

SessionRead ReadSessionMessage(const std::uint8_t* bytes, std::size_t length, SessionMessage& out) {
  // The id alone decides whether the message belongs to this reader. The exact length is checked
  // next, before a word past the id is read.
  const std::uint32_t id = SessionMessageId(bytes, length);
  if (SessionMessageLength(id) != SESSIONMESSAGE_SIZE) return SessionRead::NOT_SESSION;
  if (length != SESSIONMESSAGE_SIZE) return SessionRead::BAD_LENGTH;
  // Everything is read into a local and copied out at the end, so a failed read leaves out
  // untouched.
  SessionMessage m{};
  m.id = id;
  m.senderId = Get32At(bytes, AT_SENDER);
  m.number = Get32At(bytes, AT_NUMBER);
  m.argument = Get32At(bytes, AT_ARGUMENT);
  ClearSessionPlayer(m.body);
  if (m.senderId == 0) return SessionRead::BAD_FIELD;  // 0 is nobody's id
  const std::uint8_t* body = bytes + AT_BODY;
  switch (id) {
    case PID_JOINREPLY:
      // 0 is let through here, because it is the host's answer when no number is left.
      if (m.number > SESSION_MAXPLAYERS) return SessionRead::BAD_NUMBER;
      break;
    // Neither message names a player, and their writers put 0 in the number word, so the range
    // check of the default branch would refuse them.
    case PID_JOINREQUEST:
    case PID_CALLHOST:
      break;
    case PID_HOSTENUM:
    case PID_PLAYERENUM:
      // A lobby name: what the command line and the lobby's entries hold.
      GetText(m.body.name, SESSIONPLAYER_NAME_BYTES, body, SESSION_NAME_CHARS);
      break;
    default:
      if (!InPlayerRange(m.number)) return SessionRead::BAD_NUMBER;
      switch (id) {
        case PID_PLAYERINFO:
        case PID_INFOREPLY:
        case PID_CHAT:
          if (!ReadSessionPlayer(body, m.body)) return SessionRead::BAD_FIELD;
          break;
        case PID_MARKINGS:
          // An argument of 1 announces only a change of state, so the side bytes are neither
          // checked nor taken.
          if (m.argument != 1) {
            const auto side = static_cast<std::int32_t>(Get32At(body, P_SIDE));
            if (side != 0 && side != 1) return SessionRead::BAD_FIELD;
            m.body.side = side;
          }
          m.body.markings = body[P_MARKINGS];
          break;
        case PID_PLAYERSETUP:
          std::memcpy(m.body.setup, body + P_SETUP, SESSIONPLAYER_SETUP_BYTES);
          m.body.markings = body[P_MARKINGS];
          break;
        default:
          break;  // the body is not read
      }
  }
  out = m;
  return SessionRead::READ;
}

// ---------------------------------------------------------------------------
// Settings.

MessageBytes WriteSettingsMessage(const SettingsMessage& s) {
  MessageBytes m{};
  m.length = SETTINGSMESSAGE_SIZE;
  Put32At(m.bytes, 0, s.id);
  Put32At(m.bytes, 4, s.senderId);
  Put32At(m.bytes, 8, s.number);
  Put16At(m.bytes, 12, s.realismFlags);
  std::memcpy(m.bytes + 14, s.optionBytes, 3);
  m.bytes[17] = static_cast<std::uint8_t>(s.value46);
  Put16At(m.bytes, 18, s.exchangePeriod);
  // Bytes 20 to 25 stay 0, and ReadSettingsMessage does not look at them.
  Put16At(m.bytes, 26, static_cast<std::uint16_t>(s.missionChoice));
  Put32At(m.bytes, 28, static_cast<std::uint32_t>(s.timeLimitChoice));
  Put32At(m.bytes, 32, s.gameType);
  return m;
}

// Leaves exchangePeriod at 0, which TakeStartSettings understands as no period given. A caller
// that wants to set the pace fills it in before writing the message.
SettingsMessage SettingsMessageFrom(std::uint32_t id, std::uint32_t ownId, std::uint32_t ownNumber,
                                    const SettingsRecord& settings, std::int16_t missionChoice,
                                    std::int32_t timeLimitChoice, std::uint32_t gameType) {
  SettingsMessage m{};
  m.id = id;
  m.senderId = ownId;
  m.number = ownNumber;
  m.realismFlags = settings.realismFlags;
  // Only the low 24 option bits travel, lowest byte first: 0x020401 goes out as 01, 04, 02.
  for (int i = 0; i < 3; ++i) m.optionBytes[i] = static_cast<std::uint8_t>(settings.optionFlags >> (8 * i));
  m.value46 = settings.optionValue46;
  m.missionChoice = missionChoice;
  m.timeLimitChoice = timeLimitChoice;
  m.gameType = gameType;
  return m;
}

SessionRead ReadSettingsMessage(const std::uint8_t* bytes, std::size_t length, SettingsMessage& out) {
  const std::uint32_t id = SessionMessageId(bytes, length);
  if (id != PID_SETTINGS && id != PID_STARTSETTINGS) return SessionRead::NOT_SESSION;
  if (length != SETTINGSMESSAGE_SIZE) return SessionRead::BAD_LENGTH;
  SettingsMessage m{};
  m.id = id;
  m.senderId = Get32At(bytes, 4);
  m.number = Get32At(bytes, 8);
  m.realismFlags = Get16At(bytes, 12);
  std::memcpy(m.optionBytes, bytes + 14, 3);
  // Read as signed, a byte of 0x80 or more turns negative and fails the range check below.
  m.value46 = static_cast<std::int8_t>(bytes[17]);
  m.exchangePeriod = Get16At(bytes, 18);
  m.missionChoice = static_cast<std::int16_t>(Get16At(bytes, 26));
  m.timeLimitChoice = static_cast<std::int32_t>(Get32At(bytes, 28));
  m.gameType = Get32At(bytes, 32);
  // A number in the player range is enough for this reader. That it must be 1, the host's, is
  // checked by ApplySessionMessage and TakeStartSettings.
  if (!InPlayerRange(m.number)) return SessionRead::BAD_NUMBER;
  // The two choices and the time limit are signed, so they are checked at both ends.
  // TakeStartSettings narrows the period to 8 bits, so SETTINGS_MAXPERIOD must not exceed 255.
  if (m.senderId == 0 || m.missionChoice < 0 || m.missionChoice > SETTINGS_MAXCHOICE || m.timeLimitChoice < 0 ||
      m.timeLimitChoice >= SETTINGS_TIMELIMITS || m.value46 < 0 || m.value46 > SETTINGS_MAXCHOICE ||
      (m.gameType != 0 && m.gameType != 2) || m.exchangePeriod > SETTINGS_MAXPERIOD)
    return SessionRead::BAD_FIELD;
  out = m;
  return SessionRead::READ;
}

// Applies the bits a session demands on top of the host's own choice and leaves the other bits
// alone, so a second call changes nothing more.
void ForceHostSettings(SettingsRecord& settings) {
  settings.optionFlags = (settings.optionFlags | OPTION_FORCED_ON) & ~OPTION_START_PAUSED;
  settings.realismFlags = static_cast<std::uint16_t>(settings.realismFlags | REALISM_FORCED_ON);
}

void TakeHostSettings(SettingsRecord& own, const SettingsMessage& m) {
  const std::uint32_t sent = static_cast<std::uint32_t>(m.optionBytes[0]) |
                             static_cast<std::uint32_t>(m.optionBytes[1]) << 8 |
                             static_cast<std::uint32_t>(m.optionBytes[2]) << 16;
  // With 0x022003 sent and 0x05000400 in the own flags, the kept bit 0x400 joins to give 0x022403,
  // clearing the pause bit leaves 0x002403, and with the own top byte the result is 0x05002403.
  std::uint32_t bits = (sent & ~OPTION_KEPT) | (own.optionFlags & OPTION_KEPT);
  bits &= ~OPTION_START_PAUSED;
  own.optionFlags = (own.optionFlags & ~OPTION_BYTES_MASK) | (bits & OPTION_BYTES_MASK);
  // The same rule for the realism flags, with 0x4 as the kept bit: 0x84 sent and 0 held gives
  // 0x80.
  own.realismFlags = static_cast<std::uint16_t>((m.realismFlags & ~REALISM_KEPT) | (own.realismFlags & REALISM_KEPT));
  own.optionValue46 = m.value46;
}

// ---------------------------------------------------------------------------
// Id tables.

MessageBytes WriteIdTableMessage(const IdTableMessage& t) {
  MessageBytes m{};
  m.length = IDTABLEMESSAGE_SIZE;
  Put32At(m.bytes, 0, t.id);
  // This word is the number of ids in a PID_SERVERIDS message, but the host's id in a
  // PID_PLAYERIDS message.
  Put32At(m.bytes, 4, t.value);
  for (int i = 0; i < SESSION_MAXPLAYERS; ++i) Put32At(m.bytes, 8 + 4 * i, t.ids[i]);
  return m;
}

SessionRead ReadIdTableMessage(const std::uint8_t* bytes, std::size_t length, IdTableMessage& out) {
  const std::uint32_t id = SessionMessageId(bytes, length);
  if (id != PID_PLAYERIDS && id != PID_SERVERIDS) return SessionRead::NOT_SESSION;
  if (length != IDTABLEMESSAGE_SIZE) return SessionRead::BAD_LENGTH;
  IdTableMessage t{};
  t.id = id;
  t.value = Get32At(bytes, 4);
  for (int i = 0; i < SESSION_MAXPLAYERS; ++i) t.ids[i] = Get32At(bytes, 8 + 4 * i);
  int used = 0;  // the leading entries that hold an id
  if (id == PID_SERVERIDS) {
    if (t.value > SESSION_MAXPLAYERS) return SessionRead::BAD_NUMBER;
    used = static_cast<int>(t.value);
    // Entries past the count are zeroed and not refused, so leftovers in the message do not reach
    // the session's ordered ids.
    for (int i = used; i < SESSION_MAXPLAYERS; ++i) t.ids[i] = 0;
    for (int i = 0; i < used; ++i)
      if (t.ids[i] == 0) return SessionRead::BAD_FIELD;
  } else {
    // The host must name himself as the first entry. With value 7 and ids 7, 9, 0, 5 the count
    // stops at 2, and the 5 behind the gap gets the table refused.
    if (t.value == 0 || t.ids[0] != t.value) return SessionRead::BAD_FIELD;
    while (used < SESSION_MAXPLAYERS && t.ids[used] != 0) ++used;
    for (int i = used; i < SESSION_MAXPLAYERS; ++i)
      if (t.ids[i] != 0) return SessionRead::BAD_FIELD;  // the host's table has no gaps
  }
  // An id found twice would let one sender speak for two players, so each pair of used entries is
  // compared once.
  for (int i = 0; i < used; ++i)
    for (int j = i + 1; j < used; ++j)
      if (t.ids[i] == t.ids[j]) return SessionRead::BAD_FIELD;
  out = t;
  return SessionRead::READ;
}

// ---------------------------------------------------------------------------
// The receive side.

std::uint32_t SessionNumberOwner(const CommsSession& s, std::uint32_t number) {
  if (!InPlayerRange(number)) return 0;
  // The sources are asked in order of authority: this machine's own number, then the host's table,
  // then, on a machine that is not the host, the id that announced itself for the row. 0 means
  // that nobody is known to hold the number.
  if (static_cast<std::uint32_t>(s.ownNumber) == number) return s.ownId;
  if (s.idTable[number - 1] != 0) return s.idTable[number - 1];
  // The host hands out the numbers: only its table speaks for them.
  return s.host ? 0 : s.rowIds[number - 1];
}

// While the host is unknown, number 1 has the owner 0, so without the first test an id of 0 would
// pass as the host.
bool IsSessionHostId(const CommsSession& s, std::uint32_t id) { return id != 0 && SessionNumberOwner(s, 1) == id; }

bool BindJoinedPlayer(CommsSession& s, std::uint32_t number, std::uint32_t id) {
  if (!s.host || id == 0 || !InPlayerRange(number)) return false;
  if (s.idTable[number - 1] == id) return true;  // a repeated request, answered with the same number
  // Numbers are bound strictly in order. If a player left after this number was offered,
  // nextPlayerNumber has moved down and the old offer no longer fits.
  if (number != static_cast<std::uint32_t>(s.nextPlayerNumber) || number == 1) return false;
  for (std::uint32_t n = 1; n <= SESSION_MAXPLAYERS; ++n)
    if (SessionNumberOwner(s, n) == id) return false;
  s.idTable[number - 1] = id;
  // The next number moves on only here. Answering a join request merely reads it, so an offer that
  // is never bound uses up no number.
  ++s.nextPlayerNumber;
  return true;
}

void RemoveSessionPlayer(CommsSession& s, std::uint32_t number, std::uint32_t& changeMask) {
  if (!InPlayerRange(number)) return;
  // Rows, table ids and announced ids move together, so that one index keeps meaning one player.
  // When player 2 of four leaves, 3 becomes 2 and 4 becomes 3; the last row has no successor and
  // is cleared after the loop.
  for (std::uint32_t i = number - 1; i + 1 < SESSION_MAXPLAYERS; ++i) {
    CopyWireFields(s.players[i], s.players[i + 1]);
    s.idTable[i] = s.idTable[i + 1];
    s.rowIds[i] = s.rowIds[i + 1];
  }
  ClearWireFields(s.players[SESSION_MAXPLAYERS - 1]);
  s.idTable[SESSION_MAXPLAYERS - 1] = 0;
  s.rowIds[SESSION_MAXPLAYERS - 1] = 0;
  // This machine's own number shifts with its row: 4 becomes 3 when player 2 leaves, while 1 stays
  // 1.
  if (s.ownNumber > static_cast<std::int32_t>(number)) --s.ownNumber;
  if (s.host && s.nextPlayerNumber > static_cast<std::int32_t>(number)) --s.nextPlayerNumber;
  // Each row from the removed one on may show someone else now, so all are marked as changed.
  changeMask |= SESSION_CHANGE_ALL;
  s.announced = 0;
}

// REFUSED means that a message breaks a rule, IGNORED that it does not concern this machine or
// this step. The ANSWER, START and LATE_JOINER effects change nothing in the session and leave the
// action to the caller.
SessionApplied ApplySessionMessage(CommsSession& s, SessionPumpState& pump, std::uint32_t senderId,
                                   const std::uint8_t* bytes, std::size_t length) {
  if (senderId == 0) return Effect(SessionEffect::IGNORED);  // the transport's own notices
  const std::uint32_t id = SessionMessageId(bytes, length);
  // Settings have their own length and layout, so they are handled before the 197-byte reader,
  // which would report them as NOT_SESSION.
  if (id == PID_SETTINGS) {
    if (s.host || pump.settings == nullptr) return Effect(SessionEffect::IGNORED);
    SettingsMessage m;
    if (ReadSettingsMessage(bytes, length, m) != SessionRead::READ) return Effect(SessionEffect::REFUSED);
    // The id inside must be the transport's sender, the message must speak for number 1, and that
    // sender must be the known host.
    if (m.senderId != senderId || m.number != 1 || !IsSessionHostId(s, senderId)) return Effect(SessionEffect::REFUSED);
    TakeHostSettings(*pump.settings, m);
    pump.missionChoice = m.missionChoice;
    pump.timeLimitChoice = m.timeLimitChoice;
    s.timeLimit = m.timeLimitChoice;
    s.gameType = static_cast<std::uint8_t>(m.gameType);
    pump.changeMask |= SESSION_CHANGE_ALL;
    return Effect(SessionEffect::TAKEN);
  }

  SessionMessage m;
  switch (ReadSessionMessage(bytes, length, m)) {
    case SessionRead::READ:
      break;
    case SessionRead::NOT_SESSION:
      return Effect(SessionEffect::IGNORED);
    default:
      return Effect(SessionEffect::REFUSED);
  }
  if (m.senderId != senderId) return Effect(SessionEffect::REFUSED);  // speaks in another's name
  const std::uint32_t n = m.number;
  switch (m.id) {
    case PID_LEAVE:
      return ApplyLeave(s, pump, senderId, n);

    case PID_PLAYERINFO:
    case PID_INFOREPLY:
    case PID_CHAT: {
      const std::uint32_t owner = SessionNumberOwner(s, n);
      if (owner == 0) {
        // A row nobody holds yet: an announcement takes it for its sender.
        if (m.id == PID_CHAT || s.host || HoldsAnotherNumber(s, senderId, n)) return Effect(SessionEffect::REFUSED);
        // From now on SessionNumberOwner names this sender for the row, until the host's table
        // arrives and TakePlayerIds clears the announced ids.
        s.rowIds[n - 1] = senderId;
      } else if (owner != senderId) {
        return Effect(SessionEffect::REFUSED);
      }
      SessionPlayer& row = s.players[n - 1];
      CopyWireFields(row, m.body);
      // Set after the copy, so the state that came in the record is overwritten.
      row.state = PLAYER_PRESENT;
      Mark(pump, n);
      return Effect(SessionEffect::TAKEN, n, senderId);
    }

    case PID_MARKINGS:
    case PID_PREFS: {
      // A number nobody holds has the owner 0, which cannot equal the sender here, so unlike an
      // announcement these messages never claim a free row.
      if (SessionNumberOwner(s, n) != senderId) return Effect(SessionEffect::REFUSED);
      SessionPlayer& row = s.players[n - 1];
      if (m.id == PID_PREFS) {
        row.state = m.argument == 1 ? PLAYER_PREFS : PLAYER_PRESENT;
      } else if (m.argument == 1) {
        row.state = PLAYER_MARKINGS;
      } else {
        row.side = m.body.side;
        row.markings = m.body.markings;
        row.state = PLAYER_PRESENT;
      }
      Mark(pump, n);
      return Effect(SessionEffect::TAKEN, n, senderId);
    }

    case PID_INFOREQUEST: {
      if (SessionNumberOwner(s, n) != senderId) return Effect(SessionEffect::REFUSED);
      const auto own = static_cast<std::uint32_t>(s.ownNumber);
      // The range check also keeps the shift defined. With the mask 4087 from player 3, player 5
      // finds his bit 32 set and answers.
      if (!InPlayerRange(own) || (m.argument & (1u << own)) == 0) return Effect(SessionEffect::IGNORED);
      return Effect(SessionEffect::ANSWER_INFO, n, senderId);
    }

    case PID_JOINREQUEST: {
      if (!s.host) return Effect(SessionEffect::IGNORED);
      // A repeated request gets the number already bound to the sender. The search starts at 2
      // because 1 is the host's own.
      for (std::uint32_t k = 2; k <= SESSION_MAXPLAYERS; ++k)
        if (s.idTable[k - 1] == senderId) return Effect(SessionEffect::ANSWER_JOIN, k, senderId);
      // Leaving out number 0 leaves out nobody, so this asks whether the sender holds any number
      // at all.
      if (HoldsAnotherNumber(s, senderId, 0)) return Effect(SessionEffect::REFUSED);
      const std::int32_t next = s.nextPlayerNumber;
      // A next number outside 2 to SESSION_MAXPLAYERS becomes 0, the answer for a full session.
      // The number is only offered here; BindJoinedPlayer enters it.
      const std::uint32_t given = next >= 2 && next <= SESSION_MAXPLAYERS ? static_cast<std::uint32_t>(next) : 0;
      return Effect(SessionEffect::ANSWER_JOIN, given, senderId);
    }

    case PID_START:
      if (s.host) return Effect(SessionEffect::IGNORED);
      if (n != 1 || !IsSessionHostId(s, senderId)) return Effect(SessionEffect::REFUSED);
      return Effect(SessionEffect::START, n, senderId);

    case PID_CALLHOST:
      if (!s.host || !s.lobbyLaunch) return Effect(SessionEffect::IGNORED);
      // A caller who is already in the table is not a late joiner.
      for (std::uint32_t k = 1; k <= SESSION_MAXPLAYERS; ++k)
        if (s.idTable[k - 1] == senderId) return Effect(SessionEffect::IGNORED);
      return Effect(SessionEffect::LATE_JOINER, 0, senderId);

    default:
      return Effect(SessionEffect::IGNORED);  // taken by the joining and start steps, not the pump
  }
}

JoinReply TakeJoinReply(CommsSession& s, std::uint32_t senderId, const std::uint8_t* bytes, std::size_t length) {
  SessionMessage m;
  // Only a player still waiting for his number takes one.
  if (senderId == 0 || s.host || s.ownNumber != 0 || ReadSessionMessage(bytes, length, m) != SessionRead::READ ||
      m.id != PID_JOINREPLY)
    return JoinReply::NOT_REPLY;
  if (m.number == 0) return JoinReply::FULL;
  if (m.number == 1) return JoinReply::NOT_REPLY;  // the host's own number is never given
  // Once this is no longer 0, the check at the top turns away further replies, so a second one
  // cannot change the number.
  s.ownNumber = static_cast<std::int32_t>(m.number);
  s.hostReplyId = senderId;
  // With the first entry filled, IsSessionHostId recognises the host in the messages that follow.
  s.idTable[0] = m.senderId;
  return JoinReply::JOINED;
}

bool TakePlayerIds(CommsSession& s, std::uint32_t senderId, const std::uint8_t* bytes, std::size_t length) {
  IdTableMessage t;
  if (s.host || ReadIdTableMessage(bytes, length, t) != SessionRead::READ || t.id != PID_PLAYERIDS) return false;
  // The reader has made sure that value is also the first entry, so this accepts a table only from
  // the host it names.
  if (t.value != senderId) return false;
  // While no host is known the first valid table introduces him. After that, only the same sender
  // can replace it.
  const std::uint32_t host = SessionNumberOwner(s, 1);
  if (host != 0 && host != senderId) return false;
  std::memcpy(s.idTable, t.ids, sizeof s.idTable);
  std::memset(s.rowIds, 0, sizeof s.rowIds);  // the host's table speaks for every row now
  return true;
}

bool TakeServerIds(CommsSession& s, std::uint32_t senderId, const std::uint8_t* bytes, std::size_t length) {
  IdTableMessage t;
  if (s.host || ReadIdTableMessage(bytes, length, t) != SessionRead::READ || t.id != PID_SERVERIDS) return false;
  if (!IsSessionHostId(s, senderId)) return false;
  s.orderedIdCount = static_cast<std::int32_t>(t.value);
  std::memcpy(s.orderedIds, t.ids, sizeof s.orderedIds);
  return true;
}

bool TakeStartSettings(CommsSession& s, std::uint32_t senderId, const std::uint8_t* bytes, std::size_t length,
                       SettingsRecord& settings, std::int32_t& timeLimitChoice) {
  SettingsMessage m;
  if (s.host || ReadSettingsMessage(bytes, length, m) != SessionRead::READ || m.id != PID_STARTSETTINGS) return false;
  if (m.senderId != senderId || m.number != 1 || !IsSessionHostId(s, senderId)) return false;
  TakeHostSettings(settings, m);
  timeLimitChoice = m.timeLimitChoice;
  s.gameType = static_cast<std::uint8_t>(m.gameType);
  // Every machine exchanges at the host's pace, whatever its own line is.
  if (m.exchangePeriod != 0) s.linkClass = static_cast<std::uint8_t>(m.exchangePeriod);
  return true;
}

// Returns the number of the player whose setup was taken, or 0 when the message was not used.
std::uint32_t TakePlayerSetup(CommsSession& s, std::uint32_t senderId, const std::uint8_t* bytes, std::size_t length) {
  SessionMessage m;
  if (ReadSessionMessage(bytes, length, m) != SessionRead::READ || m.id != PID_PLAYERSETUP) return 0;
  // A message under this machine's own id is passed over, so the own row is not overwritten from
  // outside.
  if (m.senderId != senderId || senderId == s.ownId || SessionNumberOwner(s, m.number) != senderId) return 0;
  SessionPlayer& row = s.players[m.number - 1];
  std::memcpy(row.setup, m.body.setup, SESSIONPLAYER_SETUP_BYTES);
  row.markings = m.body.markings;
  row.state = PLAYER_SETUP;
  return m.number;
}

bool TakeSync(CommsSession& s, std::uint32_t senderId) {
  if (senderId == 0) return false;
  for (int i = 0; i < SESSION_MAXPLAYERS; ++i)
    if (s.idTable[i] == senderId) {
      // Bit i stands for player i + 1 here, so player 3 sets 4. This differs from the change mask,
      // where his bit is 8.
      s.syncMask |= 1u << i;
      return true;
    }
  return false;
}

// ---------------------------------------------------------------------------
// The result text.

namespace {

// One line of the result text, built in a fixed buffer. The text is not NUL-terminated, so n is
// its length. Once a character has been dropped, fits stays false and the caller discards the
// line.
struct Line {
  char text[SESSION_RESULT_BYTES];
  std::size_t n = 0;
  bool fits = true;
  void Put(const char* t) {
    while (*t) PutChar(*t++);
  }
  void PutChar(char c) {
    if (n + 1 < sizeof text) {
      text[n++] = c;
    } else {
      fits = false;
    }
  }
  void PutNumber(std::int64_t v) {
    char digits[24];
    int k = 0;
    const bool negative = v < 0;
    // The negation is done unsigned, because the lowest 64-bit value has no positive counterpart
    // in the signed type.
    std::uint64_t u = negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    // Digits come out last first, 305 as 5, 0, 3, and are then written from the end of the buffer
    // backwards. The body runs at least once, so 0 gives one digit.
    do {
      digits[k++] = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u != 0);
    if (negative) PutChar('-');
    while (k > 0) PutChar(digits[--k]);
  }
  // A name as one word of the line: at most 20 characters, and no blank or
  // control character that would split the line or the words the lobby reads.
  void PutName(const char* name) {
    for (int i = 0; i < SESSION_NAME_CHARS && name[i] != '\0'; ++i) {
      const auto c = static_cast<unsigned char>(name[i]);
      // Red Fox becomes Red_Fox. Going through unsigned char keeps bytes from 0x80 up from
      // counting as below the blank.
      PutChar(c <= ' ' || c == 0x7F ? '_' : static_cast<char>(c));
    }
  }
};

Line PlayerLine(const CommsSession& s, const SessionPlayer& p) {
  Line l;
  l.PutName(p.name);
  if (s.gameType == 0) {
    // Counters of 4, 1, 7, 0 are written as 7 4 1 after the name.
    const int order[3] = {2, 0, 1};  // counters 3, 1, 2
    for (int c : order) {
      l.PutChar(' ');
      l.PutNumber(p.counters[c]);
    }
  } else {
    // Counters of 4, 1, 7, 0 with side totals of 9, 3, 12, 5 are written as 7/12 0/5 4/9 1/3.
    const int order[4] = {2, 3, 0, 1};  // counters 3, 4, 1, 2 with the own side's totals
    for (int c : order) {
      l.PutChar(' ');
      l.PutNumber(p.counters[c]);
      l.PutChar('/');
      l.PutNumber(s.sideTotals[c]);
    }
  }
  l.PutChar('\n');
  return l;
}

}  // namespace

// Writes the own player's line first and then a line for each named row in order, his among them.
// Returns the length without the closing NUL, and out is a valid text even when it is empty.
std::size_t BuildGameResultText(const CommsSession& s, char out[SESSION_RESULT_BYTES]) {
  std::size_t n = 0;
  out[0] = '\0';
  const int rows = s.playerCount <= SESSION_MAXPLAYERS ? s.playerCount : SESSION_MAXPLAYERS;
  bool full = false;
  auto append = [&](const SessionPlayer& p) {
    if (full) return;
    const Line l = PlayerLine(s, p);
    // Only whole lines are added, with one byte kept for the NUL. After the first that does not
    // fit, the later ones are dropped too, even a shorter one.
    if (!l.fits || n + l.n + 1 > SESSION_RESULT_BYTES) {
      full = true;
      return;
    }
    std::memcpy(out + n, l.text, l.n);
    n += l.n;
    out[n] = '\0';
  };
  // An empty own name is excluded because it would match the first empty row. Only the first row
  // of that name is used.
  for (int i = 0; i < rows; ++i)
    if (s.ownName[0] != '\0' && std::strncmp(s.players[i].name, s.ownName, sizeof s.players[i].name) == 0) {
      append(s.players[i]);
      break;
    }
  for (int i = 0; i < rows; ++i)
    if (s.players[i].name[0] != '\0') append(s.players[i]);
  return n;
}
