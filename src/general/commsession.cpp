#include "general/commsession.h"

#include <cstring>

#include "general/settings.h"

CommsSession Session;

void ConstructCommsSession() {
  std::memset(&Session, 0, sizeof Session);
  Session.linkClass = 1;
  Session.inputDelay = 1;
}

void CloseSession(CommsSession& session) {
  session.multiplayer = 0;
  session.host = 0;
}

void LobbyStart(CommsSession&) {}

void ReportGameResult(CommsSession&) {}

namespace {

bool NoSessionSend(CommsSession&, const void*, std::uint32_t) { return false; }
bool NoSessionReceive(CommsSession&, void*, std::uint32_t& length) {
  length = 0;
  return false;
}

SessionTransport Transport{NoSessionSend, NoSessionReceive};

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

// No session has a transport yet, so neither has anything to send to.
void SendPrefsState(CommsSession&, int) {}

bool SendGameSettings(CommsSession&, const SettingsRecord&, std::int32_t, std::int32_t, bool) { return false; }
