// The lock-step layer's part of the movement walk.
#include "movecode/handlers.h"

#include "general/commsession.h"
#include "movecode/simframe.h"

void MoveNetworkAircraft(MobileItem&, World&) {}

void AddToStateSums(const MobileItem&) {}
void SubtractFromStateSums(const MobileItem&) {}
void SendKillMessage(AirItem&, int, int, Item*, int) {}

// Until the frame exchange exists every frame may run at once.
void LockStepPoll() {
  Session.framePending = 0;
  SimulateFrame();
}
