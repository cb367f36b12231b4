#include "general/commsession.h"

#include <cstring>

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
