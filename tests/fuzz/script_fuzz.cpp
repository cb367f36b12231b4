// The headless backend's script reader: the input is a --script file. It is
// read as a run reads it; a script that is taken is run over a window of
// the backend for a bounded number of idle passes, its messages dispatched.
// A script with "pause" or "waitfile" lines is only read: those lines wait
// in real time by design. A refused script must say the line it stopped at.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzzdir.h"
#include "platform/headless.h"
#include "platform/os.h"

namespace {

int messages = 0;

os::LRESULT CountingProc(os::HWND w, os::UINT m, os::WPARAM wp, os::LPARAM lp) {
  ++messages;
  return os::DefWindowProc(w, m, wp, lp);
}

bool Started() {
  static const bool started = [] {
    std::filesystem::create_directories(fuzz::Root() + "/run");
    setenv("XDG_DATA_HOME", (fuzz::Root() + "/xdg").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (fuzz::Root() + "/run").c_str(), 1);
    os::ResetPathsForTests();
    os::Options options;
    options.headless = true;
    std::string why;
    return os::Start(options, &why);
  }();
  return started;
}

// The backend's reset forgets the window classes too.
os::HWND MakeWindow() {
  os::WNDCLASS wc;
  wc.lpfnWndProc = CountingProc;
  wc.lpszClassName = "ScriptFuzz";
  os::RegisterClass(wc);
  return os::CreateWindowEx(0, "ScriptFuzz", "SCRIPTFUZZ", os::WS_POPUP, 0, 0, 640, 480);
}

// The most idle passes a script is run for.
constexpr int kPasses = 400;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!Started()) {
    std::fprintf(stderr, "script fuzz: the headless backend did not start\n");
    std::abort();
  }
  os::headless::Reset();
  const std::string path = fuzz::Root() + "/script.txt";
  fuzz::PutFile(path, data, size);
  std::string why;
  if (!os::headless::LoadScript(path, &why)) {
    // The reason names the file and the line.
    if (why.rfind(path + ":", 0) != 0) {
      std::fprintf(stderr, "script fuzz: a refusal without its line: %s\n", why.c_str());
      std::abort();
    }
    return 0;
  }
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (text.find("pause") != std::string_view::npos || text.find("waitfile") != std::string_view::npos) return 0;
  os::HWND window = MakeWindow();
  if (window == nullptr) {
    std::fprintf(stderr, "script fuzz: no window\n");
    std::abort();
  }
  messages = 0;
  os::MSG m;
  for (int pass = 0; pass < kPasses && os::headless::WindowExists(); ++pass) {
    while (os::PeekMessage(&m, os::PM_REMOVE)) os::DispatchMessage(&m);
  }
  if (os::headless::WindowExists()) os::DestroyWindow(window);
  os::headless::Reset();
  return 0;
}
