#include "general/commsession.h"

#include <cstring>

CommsSession Session;

void ConstructCommsSession() {
  std::memset(&Session, 0, sizeof Session);
  Session.linkClass = 1;
  Session.inputDelay = 1;
}

void CloseSession(CommsSession& session) { session.multiplayer = 0; }

void LobbyStart(CommsSession&) {}

void ReportGameResult(CommsSession&) {}
