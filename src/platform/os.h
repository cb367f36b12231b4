// The os service: window and message loop, the 1 ms timer, global atoms, the
// clipboard notice channel, message boxes, paths, dynamic libraries and the
// process exit. Game code calls these in the shape of the window-system calls
// it was written against; each call here stands for one call there.
//
// Two backends implement the window-facing half (window, messages, timer,
// clipboard, message boxes): "sdl" for people who play and "headless" for
// tests and `--headless` runs. The rest (atoms, paths, libraries, exit) is the
// same for both. The backend is chosen once, by os::Start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace os {

// ---------------------------------------------------------------------------
// Basic types and constants, with the values the game code expects.
struct WindowTag;
using HWND = WindowTag*;
using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using ATOM = std::uint16_t;
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct MSG {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCHAR = 0x0106;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_DRAWCLIPBOARD = 0x0308;

inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM SIZE_MINIMIZED = 1;
inline constexpr WPARAM WA_INACTIVE = 0;
inline constexpr WPARAM WA_ACTIVE = 1;
inline constexpr WPARAM WA_CLICKACTIVE = 2;
inline constexpr WPARAM MK_LBUTTON = 0x0001;  // wParam of mouse messages while the left button is down

inline constexpr UINT PM_NOREMOVE = 0;
inline constexpr UINT PM_REMOVE = 1;

inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
inline constexpr UINT WS_POPUP = 0x80000000u;
inline constexpr UINT WS_EX_TOPMOST = 0x00000008u;
inline constexpr int SM_CXFULLSCREEN = 16;
inline constexpr int SM_CYFULLSCREEN = 17;

inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;  // what GetWindowPlacement reports for a minimised window
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_RESTORE = 9;

inline constexpr UINT MB_OK = 0x0000;
inline constexpr UINT MB_YESNO = 0x0004;
inline constexpr UINT MB_ICONWARNING = 0x0030;
inline constexpr UINT MB_DEFBUTTON2 = 0x0100;
inline constexpr UINT MB_TASKMODAL = 0x2000;
inline constexpr int IDOK = 1;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// ---------------------------------------------------------------------------
// Start-up: the platform's own command-line options and the backend choice.
struct Options {
  bool headless = false;  // --headless, SKYDUEL_HEADLESS=1
  bool windowed = false;  // --windowed, SKYDUEL_WINDOWED=1 (sdl: a window, not full screen)
  std::string dataDir;    // --data DIR, SKYDUEL_DATA
  std::string script;     // --script FILE, SKYDUEL_SCRIPT (headless input script)
  std::string lobby;      // --lobby HOST:PORT, SKYDUEL_LOBBY (the lobby server)
  // The sdl display's own: how the picture fills the window ("fit": the
  // largest aspect-correct size; "integer": whole multiples only), and the
  // video memory its driver reports (MiB, 1 to 1024; 0: the standard amount).
  std::string scale = "fit";    // --scale MODE, SKYDUEL_SCALE
  unsigned videoMemoryMiB = 0;  // --video-memory MIB, SKYDUEL_VIDEO_MEMORY
  bool help = false;            // --help: print the options and end
  bool version = false;         // --version: print the version and end
  std::string error;            // an unknown --option, or an option without its value
};

// Milliseconds since some fixed moment, from the system's monotonic clock
// (never the calendar): what real-time waits and watchdogs measure.
std::uint64_t GetTickCount64();

// Gives the whole free pages of the heap back to the system (what a closed
// screen freed but the allocator still holds), so that they no longer count
// in the program's resident memory. Every allocation keeps its place and
// contents; the next allocation that needs the pages takes them back.
void ReleaseFreeMemory();

// The platform's options, one per line, for --help.
const char* PlatformOptionsHelp();

// Takes the platform's options off argv (and reads their environment forms),
// and returns the rest of the command line joined by single blanks, as the
// game's WinMain receives it. Never lets a platform option reach the game.
std::string TakeOptions(int argc, char** argv, Options& out);

// Chooses and starts the backend ("headless" when asked for, else "sdl").
// Returns false with a reason when the backend cannot start; never falls back.
bool Start(const Options& options, std::string* why);
// Stops the backend (timer thread, window). Safe to call more than once.
void Stop();
// The options the running backend was started with (defaults before Start).
const Options& StartedOptions();
// The lobby server's address (--lobby HOST:PORT, SKYDUEL_LOBBY; "" when none):
// what the lobby service connects to.
const std::string& LobbyAddress();
// Name of the running backend ("sdl", "headless"), or "" before Start.
const char* BackendName();

// Capabilities the game code may ask about instead of asking "am I headless".
struct Capabilities {
  bool interactive;  // a person can interact with the window
};
Capabilities GetCapabilities();

// ---------------------------------------------------------------------------
// Windows and the message loop.
struct WNDCLASS {
  UINT style = 0;
  WNDPROC lpfnWndProc = nullptr;
  const char* lpszMenuName = nullptr;
  const char* lpszClassName = nullptr;
};

struct WINDOWPLACEMENT {
  UINT length = sizeof(WINDOWPLACEMENT);
  UINT flags = 0;
  UINT showCmd = 0;
};

bool RegisterClass(const WNDCLASS& wc);
// Runs the window procedure's WM_CREATE before it returns, as the window system does.
HWND CreateWindowEx(UINT exStyle, const char* className, const char* title, UINT style, int x, int y, int width,
                    int height);
bool DestroyWindow(HWND w);
bool ShowWindow(HWND w, int showCmd);
bool UpdateWindow(HWND w);
int GetSystemMetrics(int index);
bool GetWindowPlacement(HWND w, WINDOWPLACEMENT* p);
bool SetWindowPlacement(HWND w, const WINDOWPLACEMENT* p);
bool SetForegroundWindow(HWND w);
void SetCursor(void* cursor);
// The backend's own window object for other platform services (the display
// presents into it): an SDL_Window* on "sdl", nullptr on "headless".
void* NativeWindow(HWND w);
// Client size of the window in pixels (the desktop size for a full-screen window).
void GetClientSize(HWND w, int* width, int* height);

bool PeekMessage(MSG* msg, UINT removeFlag);
bool TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
bool WaitMessage();
// Gives up ms milliseconds: a real sleep on "sdl"; on "headless" the manual
// clock advances by ms, so waits on the game clock end there too.
void Sleep(UINT ms);
bool PostMessage(HWND w, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND w, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
LRESULT DefWindowProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------
// The multimedia timer. The callback runs on the timer's own thread (sdl) or
// inside os::headless::AdvanceTime (headless); it must do nothing but count.
struct TIMECAPS {
  UINT wPeriodMin = 0;
  UINT wPeriodMax = 0;
};
using TIMECALLBACK = void (*)(UINT id, UINT msg, std::uintptr_t user, std::uintptr_t dw1, std::uintptr_t dw2);
inline constexpr UINT TIMERR_NOERROR = 0;
inline constexpr UINT TIMERR_NOCANDO = 97;  // any refused timer call
inline constexpr UINT TIME_PERIODIC = 1;

UINT timeGetDevCaps(TIMECAPS* caps, UINT size);
UINT timeBeginPeriod(UINT period);
UINT timeEndPeriod(UINT period);
UINT timeSetEvent(UINT delay, UINT resolution, TIMECALLBACK callback, std::uintptr_t user, UINT flags);
UINT timeKillEvent(UINT id);

// ---------------------------------------------------------------------------
// Global atoms. Two names have a meaning beyond the process:
//  - the instance atom ("Zephyrion") is a lock the OS releases when the
//    process dies, however it dies;
//  - the crash atom ("ZephyrionCRASH") is a marker file that outlives it.
// Other names live in this process only. Find returns 0 when none exists;
// delete returns 0 on success and the atom when there was nothing of ours to delete.
ATOM GlobalFindAtom(const char* name);
ATOM GlobalAddAtom(const char* name);
// Why the last GlobalAddAtom of the instance atom failed when no other
// instance holds it ("" otherwise): the lock file could not be made.
std::string InstanceLockFailure();
ATOM GlobalDeleteAtom(ATOM atom);
// Find and delete until none of ours is left.
void GlobalDeleteAllAtoms(const char* name);

// ---------------------------------------------------------------------------
// Clipboard: a private notice channel with the CD-access monitor, never the
// desktop clipboard. Texts put on it go out as notices; commands that come in
// become its content and reach the viewer as WM_DRAWCLIPBOARD.
bool OpenClipboard(HWND owner);
bool EmptyClipboard();
// CF_TEXT: a zero-initialised block of blockSize bytes holding text.
bool SetClipboardText(const char* text, std::size_t blockSize);
// The current text, valid until CloseClipboard, or nullptr when there is none.
const char* GetClipboardText();
bool CloseClipboard();
HWND SetClipboardViewer(HWND viewer);

// ---------------------------------------------------------------------------
// Message boxes. Returns IDOK, IDYES or IDNO.
int MessageBox(HWND owner, const char* text, const char* caption, UINT type);

// ---------------------------------------------------------------------------
// Paths and directories.
// Read-only game data: --data DIR, else next to the executable, else the
// build's sample data set.
const std::string& DataDir();
// What the program writes: $XDG_DATA_HOME/skyduel, else ~/.local/share/skyduel. Created on demand.
const std::string& UserDataDir();
// Short-lived files (the instance lock, the notice channel): $XDG_RUNTIME_DIR/skyduel,
// else the user data directory.
const std::string& RuntimeDir();
// Forget the three directories so the next call reads the environment again
// (tests point XDG_DATA_HOME / XDG_RUNTIME_DIR at temp dirs). headless::Reset calls it.
void ResetPathsForTests();

// ---------------------------------------------------------------------------
// Dynamic libraries (plug-ins).
void* LoadLibrary(const char* path);
void* GetProcAddress(void* library, const char* name);
bool FreeLibrary(void* library);
// The last loader error text ("" when none).
std::string LibraryError();

// ---------------------------------------------------------------------------
// Process exit. In tests (SetExitThrows(true)) the final step throws FatalExit
// instead of ending the process, so a test can assert what was fatal.
struct FatalExit {
  int code;
  std::string text;
};
void SetExitThrows(bool throws);
[[noreturn]] void ExitProcess(int code, const char* text);

}  // namespace os
