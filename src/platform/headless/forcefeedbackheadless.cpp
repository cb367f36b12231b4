// The headless force-feedback service: a stick on a chosen port that records
// every call it receives.
#include "platform/forcefeedbackheadless.h"

#include <string>

#include "platform/forcefeedback.h"
#include "platform/forcefeedbackbackend.h"

namespace ff {

namespace {
// Turns each call into a line of text such as a name followed by "(5,7)", stores it, and then
// answers as a stick on one port would. SetStick chooses that port and its status, SetJoystickPort
// the port being asked, and the two are compared when the stick is initialised or its status read.
struct State {
  // With -1 no port from 0 up answers.
  int answeringPort = -1;
  int status = 0;
  int selected = 0;
  std::vector<std::string> calls;
};
State state;

// How many arguments each call takes, in Call order.
constexpr int kArity[] = {1, 1, 0, 0, 0, 0, 3, 3, 3, 3, 0, 0, 1, 0, 2, 0};

class HeadlessForce final : public internal::Backend {
 public:
  const char* Name() const override { return "headless"; }
  int Play(internal::Call call, int a, int b, int c, int* status) override {
    // The call's number indexes the table, so a new Call needs its entry at the same position.
    const int n = kArity[static_cast<int>(call)];
    std::string line = internal::CallName(call);
    line += '(';
    const int args[3] = {a, b, c};
    for (int i = 0; i < n; ++i) {
      if (i > 0) line += ',';
      line += std::to_string(args[i]);
    }
    line += ')';
    state.calls.push_back(line);
    switch (call) {
      case internal::Call::SetJoystickPort:
        // Selecting succeeds for any port; only InitStick tells whether a stick answers there.
        state.selected = a;
        return 1;
      case internal::Call::InitStick:
        return state.selected == state.answeringPort ? 1 : 0;
      case internal::Call::GetStickStatus:
        // An absent stick reads as status 0, and the call still returns 1.
        if (status != nullptr) *status = state.selected == state.answeringPort ? state.status : 0;
        return 1;
      default:
        return 1;
    }
  }
};
}  // namespace

namespace internal {
Backend* HeadlessForceBackend() {
  static HeadlessForce instance;
  return &instance;
}
}  // namespace internal

namespace headless {
void Reset() { state = State{}; }
void SetStick(int port, int status) {
  state.answeringPort = port;
  state.status = status;
}
const std::vector<std::string>& Calls() { return state.calls; }
// Drops the lines but keeps the stick and the selected port, which Reset forgets too.
void ClearCalls() { state.calls.clear(); }
}  // namespace headless

}  // namespace ff
