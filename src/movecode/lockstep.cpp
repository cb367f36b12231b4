// The lock-step layer's part of the movement walk.
#include "movecode/handlers.h"

#include "general/commsession.h"
#include "movecode/simframe.h"

void MoveNetworkAircraft(MobileItem&, World&) {}

void AddToStateSums(const MobileItem&) {}
void SubtractFromStateSums(const MobileItem&) {}
void SendKillMessage(AirItem&, int, int, Item*, int) {}

namespace {
bool (*frameSource)() = nullptr;
}  // namespace

void SetLockStepFrameSource(bool (*frameArrived)()) { frameSource = frameArrived; }

// Until the frame exchange exists a frame runs as soon as its source says it
// has arrived (at once without a source); a frame still awaited keeps the
// poll retrying.
void LockStepPoll() {
  if (frameSource && !frameSource()) {
    Session.framePending = 1;
    return;
  }
  Session.framePending = 0;
  SimulateFrame();
}
