#include "general/commsession.h"

#include <cstring>

#include "general/settings.h"

// Constant-initialised, so that the shell's static start-up may construct it
// whatever the order of the program's static initialisers.
constinit CommsSession Session;

void ConstructCommsSession() {
  Session = CommsSession{};
  for (SessionPlayer& p : Session.players) ClearSessionPlayer(p);
}

void CloseSession(CommsSession& session) {
  session.multiplayer = 0;
  session.host = 0;
  session.active = 0;
  session.gameStarted = 0;
  session.savedSetupValid = 0;
}

void LobbyStart(CommsSession& session) {
  // The lobby gives between one and eight players; any other count would
  // have the meeting wait for players that cannot come or number rows the
  // table does not have, so the launch is not taken as a lobby launch.
  if (session.playerCount < 1 || session.playerCount > SESSION_MAXPLAYERS) {
    session.lobbyLaunch = 0;
    session.playerCount = 0;
    session.linkClass = 1;
    session.ownName[0] = '\0';
    session.hostName[0] = '\0';
  }
}

namespace {

bool NoSessionSend(CommsSession&, const void*, std::uint32_t) { return false; }
bool NoSessionReceive(CommsSession&, void*, std::uint32_t& length) {
  length = 0;
  return false;
}

SessionTransport Transport{NoSessionSend, NoSessionReceive};

bool SendBytes(CommsSession& session, const MessageBytes& m) { return SendSessionMessage(session, m.bytes, m.length); }

std::uint32_t OwnNumber(const CommsSession& session) { return static_cast<std::uint32_t>(session.ownNumber); }

}  // namespace

bool SendSessionMessage(CommsSession& session, const void* message, std::uint32_t length) {
  return Transport.send(session, message, length);
}

bool ReceiveSessionMessage(CommsSession& session, void* buffer, std::uint32_t& length) {
  return Transport.receive(session, buffer, length);
}

void SetSessionTransport(const SessionTransport& transport) {
  Transport.send = transport.send ? transport.send : NoSessionSend;
  Transport.receive = transport.receive ? transport.receive : NoSessionReceive;
}

void SendPrefsState(CommsSession& session, int state) {
  if (!session.active) return;
  SendBytes(session, WritePrefs(session.ownId, OwnNumber(session), state == 1 ? 1 : 0));
}

bool SendGameSettings(CommsSession& session, const SettingsRecord& settings, std::int32_t careerPosition,
                      std::int32_t timeLimit, bool start) {
  if (!session.active || !session.host) return false;
  // What the host sends is what every player plays with, the host included.
  SettingsRecord sent = settings;
  ForceHostSettings(sent);
  SettingsMessage m = SettingsMessageFrom(start ? PID_STARTSETTINGS : PID_SETTINGS, session.ownId, OwnNumber(session),
                                          sent, static_cast<std::int16_t>(careerPosition), timeLimit, session.gameType);
  m.exchangePeriod = session.linkClass;
  return SendBytes(session, WriteSettingsMessage(m));
}

bool SendGameSettings(CommsSession& session, SettingsRecord& settings, std::int32_t careerPosition,
                      std::int32_t timeLimit, bool start) {
  if (!session.active || !session.host) return false;
  ForceHostSettings(settings);
  return SendGameSettings(session, static_cast<const SettingsRecord&>(settings), careerPosition, timeLimit, start);
}
