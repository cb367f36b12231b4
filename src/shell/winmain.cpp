#include "shell/winmain.h"
#include "shell/worldhooks.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "general/commsession.h"
#include "general/gameclock.h"
#include "general/deadworld.h"
#include "general/gamestate.h"
#include "general/maths.h"
#include "general/missionrec.h"
#include "general/missions.h"
#include "general/controls.h"
#include "general/settings.h"
#include "general/settingsquit.h"
#include "general/winerror.h"
#include "files/fileman.h"
#include "graphics/draw2d.h"
#include "graphics/grab.h"
#include "graphics/lbm.h"
#include "graphics/pointer.h"
#include "graphics/sprites.h"
#include "graphics/textlayout.h"
#include "graphics/wrapper.h"
#include "hardware/ddrwinit.h"
#include "hardware/hardpub.h"
#include "hardware/miles.h"
#include "hardware/win3d.h"
#include "hardware/movies.h"
#include "geom3d/imagemap.h"
#include "3d/3dcode.h"
#include "3d/landdraw.h"
#include "3d/simlink.h"
#include "input/devices.h"
#include "movecode/simhooks.h"
#include "movecode/warevents.h"
#include "input/keytests.h"
#include "text/textbuild.h"
#include "text/textref.h"
#include "ui/forms/forms.h"
#include "ui/frontend/frontend.h"
#include "ui/saves/loadpage.h"
#include "movecode/simframe.h"
#include "ui/frontend/mainmenu.h"
#include "ui/flight/mouseflight.h"
#include "ui/maps/mapscreens.h"
#include "ui/squadron/squadscreens.h"
#include "movecode/formation.h"
#include "ui/debrief/afterflight.h"
#include "ui/missions/missionfiles.h"
#include "ui/career/newcareer.h"
#include "ui/prefs/prefsdialog.h"
#include "ui/flight/quickflt.h"
#include "ui/saves/savepage.h"
#include "ui/session/lobbypath.h"
#include "ui/session/sessionlink.h"
#include "ui/session/sessionsheet.h"
#include "ui/forms/uitools.h"

#define SHELL_PATH "C:general\\winmain"

ShellState Shell;
GetSet VideoParams;
std::uint16_t MissionCareerPosition;

const char* const BuildBanner = "Zephyrion flight build of " __DATE__ " " __TIME__;

namespace {

const char kAppName[] = "Zephyrion";
const char kCrashAtom[] = "ZephyrionCRASH";
const char kTitle[] = "ZEPHYRION";

FrameFunction frameFunction = DefaultFrame;

// Static initialisation of the shell, before WinMain: the session object.
struct ShellStaticInit {
  ShellStaticInit() { ConstructCommsSession(); }
} shellStaticInit;

// A notice for the CD-access monitor: a 6-byte zero-initialised text block.
void PostNotice(const char* text) {
  if (!os::OpenClipboard(Shell.window)) return;
  os::EmptyClipboard();
  os::SetClipboardText(text, 6);
  os::CloseClipboard();
}

// ---------------------------------------------------------------------------
// Command line.

bool IsWordEnd(char c) { return c == '\0' || c == ' ' || c == '-' || c == '%'; }

const char* SkipBlanks(const char* p) {
  while (*p == ' ') ++p;
  return p;
}

// Copies a word (after any blanks) of at most `max` characters into `out` and
// returns the position after the whole word; a longer word is cut.
const char* ReadWord(const char* p, char* out, std::size_t max) {
  p = SkipBlanks(p);
  std::size_t n = 0;
  while (!IsWordEnd(*p)) {
    if (n < max) out[n++] = *p;
    ++p;
  }
  out[n] = '\0';
  return p;
}

// Numbers are read where they stand, without moving the scan.
std::uint32_t ReadNumber(const char* p) {
  p = SkipBlanks(p);
  return Maths.ParseDecimal(p);
}

}  // namespace

void ReadCommandLine(const char* line) {
  if (line == nullptr || line[0] != '-') return;
  const char* p = line;
  while (*p) {
    const char c = *p++;
    switch (std::toupper(static_cast<unsigned char>(c))) {
      case 'B':
        Session.inputDelay = static_cast<std::int32_t>(ReadNumber(p));
        break;
      case 'F': {
        // The whole rest of the line names the log; with nothing there, standard error.
        const char* name = SkipBlanks(p);
        std::FILE* stream = stderr;
        if (*name != '\0') {
          stream = std::fopen(name, "wt");
          if (stream == nullptr) stream = stderr;
        }
        Debug.stream = stream;
        SetAccessLog(stream);
        char skipped[256];
        p = ReadWord(p, skipped, sizeof skipped - 1);
        break;
      }
      case 'G': {
        char word[256];
        p = ReadWord(p, word, sizeof word - 1);
        Session.gameType = std::strcmp(word, "Squadnet") == 0 ? 2 : 0;
        break;
      }
      case 'R':
        Session.linkClass = static_cast<std::uint8_t>(ReadNumber(p));
        break;
      case 'S': {
        char word[256];
        p = ReadWord(p, word, sizeof word - 1);
        const int pos = std::strcmp(word, "out") == 0 ? 2 : std::strcmp(word, "in") == 0 ? 1 : 0;
        MissionCareerPosition = static_cast<std::uint16_t>(pos);
        Session.careerPosition = pos;
        break;
      }
      case 'T': {
        const std::uint32_t minutes = ReadNumber(p);
        const int index = minutes == 5 ? 0 : minutes == 10 ? 1 : minutes == 60 ? 3 : 2;
        Settings.timeLimit = static_cast<std::uint16_t>(index);
        Session.timeLimit = index;
        break;
      }
      case 'W': {
        Session.linkClass = 2;
        Session.lobbyLaunch = 1;
        p = ReadWord(p, Session.ownName, SESSION_NAME_CHARS);
        p = ReadWord(p, Session.hostName, SESSION_NAME_CHARS);
        {
          // A count outside 1-8 is no lobby launch (LobbyLaunch clears it); it
          // is checked before it is narrowed, so 257 never reads as 1.
          const std::uint32_t count = ReadNumber(p);
          Session.playerCount = count >= 1 && count <= 8 ? static_cast<std::uint8_t>(count) : 0;
        }
        LobbyLaunch(Session);
        if (Session.playerCount == 1) {
          ReportLobbyResult(Session);
          Shell.quit = 1;
        }
        break;
      }
      default:
        break;  // '-', blanks and anything else are skipped
    }
  }
}

// ---------------------------------------------------------------------------

void RedrawRootSheet() { RedrawSheetTree(); }

namespace {

// A flight is running while the simulation has a player's aircraft: the
// editor's commands wait for none and are not taken during one.
bool FlightRunning() { return PlayerAircraft() != nullptr; }

bool MedPending() { return MedCmd.pending != 0 && !FlightRunning(); }

// The pointer is drawn where the mouse buffers last put it (logical units).
void PointerPosition(std::int32_t* x, std::int32_t* y) {
  const HitQueueUI* ring = keytests::hitqueueui;
  *x = ring != nullptr ? ring->pointer.x : 0;
  *y = ring != nullptr ? ring->pointer.y : 0;
}
void FreePermPageHook(UITextRef& page) { FreePermPage(TEXTSYSTEM, page); }

// The forms layer draws in its windows' logical units, through the windows'
// own logical calls.
void FillRectHook(WindowNode& window, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                  std::uint8_t colour) {
  SetColour(window, colour);
  window.FillRect(x, y, w, h);
}

void RemapRectHook(WindowNode& window, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                   std::uint8_t colour) {
  SetColour(window, colour);
  window.RemapRect(x, y, w, h);
}

void DrawPictureHook(WindowNode& window, FileNum file) { LoadPicture(window, file); }

// The sheet's background picture inside a rectangle of its window: drawn
// through a temporary window over the part of the rectangle that lies in the
// sheet's window.
void RestoreBackgroundHook(Sheet& sheet, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  WindowNode* parent = sheet.window;
  if (parent == nullptr || sheet.background == 0xFFFF || parent->unitsX <= 0 || parent->unitsY <= 0) return;
  const std::int32_t ux = parent->unitsX, uy = parent->unitsY;
  const std::int32_t left = std::max<std::int32_t>(x / ux, parent->x);
  const std::int32_t top = std::max<std::int32_t>(y / uy, parent->y);
  const std::int32_t right = std::min<std::int32_t>((x + w) / ux, parent->x + parent->width);
  const std::int32_t bottom = std::min<std::int32_t>((y + h) / uy, parent->y + parent->height);
  if (left >= right || top >= bottom) return;
  WindowNode temporary;
  MakeWindow(temporary, *parent, {left * ux, (right - left) * ux, top * uy, (bottom - top) * uy}, 1);
  LoadPicture(temporary, sheet.background);
  FreeWindow(temporary);
}

// The grab key: a palette window as PBM, a 16-bit one as TGA. A grab that
// cannot be written is said in a notice over the sheet that has the input,
// and the game goes on.
void GrabScreenHook(WindowNode& window) {
  std::string why;
  const bool saved = window.bytesPerPixel == 2 ? GrabScreenTGA(window, &why) : GrabScreenPBM(window, &why);
  if (!saved) ShowGrabNotice(why);
}

// Sheets bracket their drawing with the frame lock's level range 7 to 9.
void LockFrameHook() {
  if (Screen != nullptr) LockFrameSurface(*Screen, true, 7, 9);
}
void UnlockFrameHook() {
  if (Screen != nullptr) UnlockFrameSurface(*Screen, 7, 9);
}

void PrintTextHook(WindowNode& window, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                   std::uint16_t layoutFlags, UITextRef text, FileNum font, std::uint8_t colour) {
  std::int16_t advance = 0, top = 0, height = 0;
  if (font != 0) SetFont(window, font, &advance, &top, &height);
  SetColour(window, colour);
  LogicalPoint result{};
  PrintTextRef(result, window, {x, y}, {w, h}, layoutFlags, text);
}

void PrintCharsHook(WindowNode& window, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                    const char* text) {
  LogicalPoint result{};
  // A text field holds what the player typed: shown as typed, never fatal.
  PrintTypedText(result, window, {x, y}, {w, h}, 0, text);
}

void DrawLineHook(WindowNode& window, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                  std::uint8_t colour) {
  SetColour(window, colour);
  window.DrawLine(x0, y0, x1, y1);
}

}  // namespace

void ShowGrabNotice(const std::string& why) {
  Sheet* owner = Launch.current != nullptr ? Launch.current : Launch.root;
  if (owner == nullptr || owner->window == nullptr) {
    std::fprintf(stderr, "skyduel: screen grab not saved: %s\n", why.c_str());
    return;
  }
  // The text lives on the notice's own page and goes with it; the path is
  // shown as it stands (TypedText keeps its backslashes).
  const std::string text = "Screen grab not saved: " + why;
  TextRef page = 0;
  const TextRef ref = AllocPermText(TEXTSYSTEM, TypedText(TEXTSYSTEM, text.c_str()), page);
  Sheet* notice = MakeNoticeSheet(owner->window, ref);
  notice->textPage = page;
  const bool taken = owner->child == nullptr ? ChildSheet(owner, notice) : NextChildSheet(owner, notice);
  if (!taken) delete notice;
}

void SetShellFormsHooks() {
  FormsHooks& hooks = CurrentFormsHooks();
  hooks.medPending = MedPending;
  hooks.freePermPage = FreePermPageHook;
  hooks.fillRect = FillRectHook;
  hooks.remapRect = RemapRectHook;
  hooks.drawLine = DrawLineHook;
  hooks.drawPicture = DrawPictureHook;
  hooks.restoreBackground = RestoreBackgroundHook;
  hooks.grabScreen = GrabScreenHook;
  hooks.lockFrame = LockFrameHook;
  hooks.unlockFrame = UnlockFrameHook;
  hooks.printText = PrintTextHook;
  hooks.printChars = PrintCharsHook;
  hooks.updateSound = [] { Sound.UpdateSound(); };
  hooks.updatePointerFromDevices = UpdatePointerFromDevices;
  hooks.deviceFire = PointerFireHeld;
  PresentHooks present = CurrentPresentHooks();
  present.movieWait = [](ScreenRecord&, void* movie) { return MovieWait(static_cast<smk::Smack*>(movie)); };
  present.updatePointerFromDevices = UpdatePointerFromDevices;
  SetPresentHooks(present);
  // A large picture decodes in groups of rows: the pointer moves between them.
  SetPicturePoll(UpdatePointerFromDevices);
}

void SetFrameFunction(FrameFunction f) { frameFunction = f ? f : DefaultFrame; }

bool DefaultFrame() {
  if (Screen == nullptr) return false;
  return UIFrame(*Screen);
}

void ResetShellForTests() {
  std::memset(&MedCmd, 0, sizeof MedCmd);
  Shell.window = nullptr;
  Shell.active = 0;
  Shell.minimised = Shell.minimiseRequest = Shell.quit = Shell.displayLive = 0;
  Shell.timerCaps = {};
  Shell.timerPeriod = Shell.timer = 0;
  Shell.instanceAtom = Shell.crashAtom = 0;
  Shell.nextViewer = nullptr;
  Shell.restoreWidth = Shell.restoreDepth = Shell.restoreFlag = 0;
  VideoParams = GetSet{};
  MissionCareerPosition = 0;
  frameFunction = DefaultFrame;
  ConstructCommsSession();
  SettingsDefaults(Settings);
  ResetSettingsSaveFailed();
  SetAccessLog(nullptr);
  // The pointer and the events the last run left in the input queue stay
  // there: a click of the next run would take the focus where the last
  // run's pointer rested.
  if (HitQueueUI* q = keytests::hitqueueui) {
    q->pointer = {};
    q->readIndex = q->writeIndex;
  }
  if (Debug.stream != nullptr && Debug.stream != stderr) std::fclose(Debug.stream);
  Debug.stream = nullptr;
}

void TimerTick(os::UINT, os::UINT, std::uintptr_t, std::uintptr_t, std::uintptr_t) {
  if (Shell.active.load(std::memory_order_relaxed) == 1) TimerAddMillisecond(Clock);
}

void RequestMinimise() {
  Shell.minimiseRequest = 1;
  Shell.minimised = 1;
}

void StartUp(GetSet& gs) {
  if (!FileSystemStart(gs)) FATAL_AT(SHELL_PATH);
  Session.multiplayer = 0;
  Sound.InitSound();
  // The image-map cache joins the file manager's purges from the start.
  ImageMaps();
  // The text equates of the mission record, and -S's career position.
  StartGameState(MissionCareerPosition);
  if (!Shell.displayLive) {
    Shell.displayLive = 1;
    Screen = new (std::nothrow) ScreenRecord;
    if (Screen == nullptr) FATAL_AT(SHELL_PATH);
    Screen->display.window = Shell.window;
    BindShellMinimised(&Shell.minimised);
    // The 3-D renderer joins the display set-up: it comes to life in 16-bit
    // modes on a driver with a 3-D device.
    RegisterRenderer3D();
    ConnectLandToRenderer();
    InitDirectDraw(*Screen);
    if (!InitScreenMode(*Screen, gs)) FATAL_AT(SHELL_PATH);
    // The screen palette from the start, so that the pointer and the first
    // pictures do not come up black on black.
    LoadPicturePalette(*Screen, START_PALETTE_PICTURE);
  }
}

// Closing a root sheet can launch no other at shut-down; a few passes close
// the tree whatever its closing requests.
constexpr int kShutDownPasses = 8;

void ShutDown(GetSet&) {
  // The screens still up (the window closed over them) go first, while the
  // windows they draw in are there; nothing of them outlives the run.
  if (Screen != nullptr) {
    Launch.builder = nullptr;
    for (int pass = 0; Launch.root != nullptr && pass < kShutDownPasses; ++pass) {
      Launch.pendingClose = nullptr;
      CloseSheet(Launch.root, 0);
      ApplyPendingSheets(*Screen);
    }
  }
  Launch = PendingLaunch{};
  if (Shell.timer != 0) {
    os::timeKillEvent(Shell.timer);
    Shell.timer = 0;
  }
  os::GlobalDeleteAllAtoms(kAppName);
  EndSessionLink(Session);
  if (Shell.displayLive) {
    Shell.displayLive = 0;
    if (Screen != nullptr) CloseDirectDraw(*Screen);
  }
  delete Screen;
  Screen = nullptr;
  Sound.CloseSound();
}

namespace {

// A word of a monitor command names a file of the data set: a plain name
// that fits its buffer, never a path.
const char* ReadMedWord(const char* p, char* out, std::size_t size, bool* ok) {
  std::size_t n = 0;
  while (static_cast<unsigned char>(*p) > ' ') {
    if (*p == '\\' || *p == '/' || *p == ':' || (*p == '.' && p[1] == '.')) *ok = false;
    if (n < size - 1) out[n] = *p;
    ++n;
    ++p;
  }
  if (n > size - 1) *ok = false;
  out[n < size - 1 ? n : size - 1] = '\0';
  return p;
}

}  // namespace

bool ReadMedCommand(const char* text, MedCommand& cmd) {
  const char* p = text + 4;
  if (*p != '\0') ++p;  // the character after "MED:"
  bool ok = true;
  cmd.word1[0] = cmd.word2[0] = '\0';
  p = ReadMedWord(p, cmd.word1, sizeof cmd.word1, &ok);
  if (*p != '\0') p = ReadMedWord(p + 1, cmd.word2, sizeof cmd.word2, &ok);
  if (!ok) {
    // Anything else is dropped whole: nothing of it is left waiting.
    cmd.word1[0] = cmd.word2[0] = '\0';
    cmd.pending = 0;
    return false;
  }
  cmd.pending = 1;
  return true;
}

namespace {

void FatalShutDown() { ShutDown(VideoParams); }

void FatalDestroyWindow() {
  if (Shell.window != nullptr) {
    os::HWND w = Shell.window;
    os::DestroyWindow(w);
  }
}

void OnDrawClipboard(os::HWND w, os::WPARAM wParam, os::LPARAM lParam) {
  if (!os::OpenClipboard(w)) return;
  const char* text = os::GetClipboardText();
  if (text != nullptr && std::strncmp(text, "MED:", 4) == 0) {
    bool taken = false;
    if (FlightRunning()) {
      MedCmd.word1[0] = MedCmd.word2[0] = '\0';
      MedCmd.pending = 0;
    } else {
      taken = ReadMedCommand(text, MedCmd);
    }
    os::EmptyClipboard();
    os::CloseClipboard();
    if (taken && Shell.minimised) {
      os::SetForegroundWindow(w);
      os::WINDOWPLACEMENT wp;
      os::GetWindowPlacement(w, &wp);
      wp.showCmd = os::SW_RESTORE;
      os::SetWindowPlacement(w, &wp);
    }
    return;
  }
  os::CloseClipboard();
  if (Shell.nextViewer != nullptr) os::SendMessage(Shell.nextViewer, os::WM_DRAWCLIPBOARD, wParam, lParam);
}

}  // namespace

os::LRESULT WndProc(os::HWND w, os::UINT message, os::WPARAM wParam, os::LPARAM lParam) {
  switch (message) {
    case os::WM_CREATE:
      MedCmd.word2[0] = '\0';
      MedCmd.pending = 0;
      Shell.nextViewer = os::SetClipboardViewer(w);
      PostNotice("CDRX5");
      return 0;

    case os::WM_DESTROY:
      PostNotice("CDRX4");
      os::GlobalDeleteAllAtoms(kAppName);
      if (FatalTextPending()) {
        Shell.crashAtom = os::GlobalAddAtom(kCrashAtom);
        os::MessageBox(w, Error.text, BuildBanner, os::MB_OK);
      }
      Shell.quit = 1;
      os::PostQuitMessage(0);
      if (Shell.window == w) Shell.window = nullptr;
      return 0;

    case os::WM_SIZE:
      if (wParam == os::SIZE_MINIMIZED) {
        Shell.minimised = 1;
        if (Shell.displayLive && Screen != nullptr) {
          Shell.displayLive = 0;
          MinimiseDisplay(*Screen);
          // The restore mode is the settings' mode while the 3-D world runs,
          // else the menus' 640 x 8.
          const ScreenMode restore = RestoreModeAfterMinimise(Scene.initialised != 0);
          Shell.restoreWidth = restore.width;
          Shell.restoreDepth = restore.bits;
          Shell.restoreFlag = restore.driver;
        }
        return os::DefWindowProc(w, message, wParam, lParam);
      }
      if (!Shell.minimised) return 0;
      Shell.minimised = 0;
      if (Screen != nullptr && !Shell.displayLive) {
        Shell.displayLive = 1;
        const ScreenMode restore = {Shell.restoreWidth, Shell.restoreDepth, Shell.restoreFlag};
        if (!RestoreDisplay(*Screen, w, restore, RedrawRootSheet)) FATAL_AT(SHELL_PATH);
      }
      return os::DefWindowProc(w, message, wParam, lParam);

    case os::WM_ACTIVATE: {
      const auto state = wParam & 0xFFFF;
      if (state == os::WA_INACTIVE) {
        Shell.active = 0;
        KeyTests.ForgetModifiers();  // their releases go to another window
      } else if (state == os::WA_ACTIVE || state == os::WA_CLICKACTIVE)
        Shell.active = 1;
      return os::DefWindowProc(w, message, wParam, lParam);
    }

    case os::WM_SETCURSOR:
      os::SetCursor(nullptr);  // the program draws its own pointer
      return 0;

    case os::WM_KEYDOWN:
    case os::WM_SYSKEYDOWN:
    case os::WM_KEYUP:
    case os::WM_SYSKEYUP:
      KeyTests.KeyMessage(message, wParam, lParam);
      return 0;

    case os::WM_MOUSEMOVE:
    case os::WM_LBUTTONDOWN:
    case os::WM_LBUTTONUP:
      KeyTests.MouseMessage(message, wParam, lParam);
      // In flight the left button is the fire key while the mouse flies.
      if (message == os::WM_LBUTTONDOWN || message == os::WM_LBUTTONUP)
        MouseFlightButton(message == os::WM_LBUTTONDOWN);
      return 0;

    case os::WM_CHAR:
    case os::WM_SYSCHAR:
      return 0;

    case os::WM_DRAWCLIPBOARD:
      OnDrawClipboard(w, wParam, lParam);
      return 0;

    default:
      return os::DefWindowProc(w, message, wParam, lParam);
  }
}

int WinMain(const char* commandLine, int showCommand) {
  Shell.quit = 0;
  Shell.active = 0;
  Shell.minimised = 0;
  Shell.displayLive = 0;

  // One instance at a time. The lock goes with the process however it ends.
  if (os::GlobalFindAtom(kAppName) != 0 || (Shell.instanceAtom = os::GlobalAddAtom(kAppName)) == 0) {
    const std::string failure = os::InstanceLockFailure();
    if (!failure.empty()) {
      std::fprintf(stderr, "skyduel: cannot create the lock file (%s)\n", failure.c_str());
      return 1;
    }
    std::fprintf(stderr, "skyduel: another instance is already running\n");
    return 0;
  }

  if ((Shell.crashAtom = os::GlobalFindAtom(kCrashAtom)) != 0) {
    const int answer =
        os::MessageBox(nullptr,
                       "Zephyrion has previously terminated incorrectly.\n"
                       "Please reboot your computer.\n\nDo you want to continue?",
                       "Warning!", os::MB_YESNO | os::MB_DEFBUTTON2 | os::MB_TASKMODAL | os::MB_ICONWARNING);
    if (answer != os::IDYES) {
      os::GlobalDeleteAllAtoms(kAppName);
      PostNotice("CDRX4");
      return 0;
    }
    os::GlobalDeleteAllAtoms(kCrashAtom);
  }

  ReadCommandLine(commandLine);
  // Replays and their tests: the world hash every 1000 steps of each flight.
  static std::FILE* hashLog = nullptr;
  if (const char* path = std::getenv("SKYDUEL_HASH_LOG"); path != nullptr && *path != '\0' && hashLog == nullptr) {
    hashLog = std::fopen(path, "w");
    // SKYDUEL_HASH_LOG_EVERY: another spacing of the lines (1 to 1000000).
    int every = 1000;
    if (const char* e = std::getenv("SKYDUEL_HASH_LOG_EVERY"); e != nullptr) {
      const long n = std::strtol(e, nullptr, 10);
      if (n >= 1 && n <= 1000000) every = static_cast<int>(n);
    }
    SetWorldHashLog(hashLog, every);
    // Each part of the world hashed on its own too: two machines' logs then
    // tell where they differ.
    const char* detail = std::getenv("SKYDUEL_HASH_LOG_DETAIL");
    SetWorldHashDetail(detail != nullptr && std::strcmp(detail, "1") == 0);
  }

  os::WNDCLASS wc;
  wc.style = os::CS_HREDRAW | os::CS_VREDRAW;
  wc.lpfnWndProc = WndProc;
  wc.lpszMenuName = kAppName;
  wc.lpszClassName = kAppName;
  os::RegisterClass(wc);

  Session.shellStarted = 1;

  FatalHooks hooks;
  hooks.shutDown = FatalShutDown;
  hooks.destroyWindow = FatalDestroyWindow;
  SetFatalHooks(hooks);

  Shell.window =
      os::CreateWindowEx(os::WS_EX_TOPMOST, kAppName, kTitle, os::WS_POPUP, 0, 0,
                         os::GetSystemMetrics(os::SM_CXFULLSCREEN), os::GetSystemMetrics(os::SM_CYFULLSCREEN));
  if (Shell.window == nullptr) {
    std::fprintf(stderr, "skyduel: the window could not be created\n");
    os::GlobalDeleteAllAtoms(kAppName);
    return 1;
  }

  StartUp(VideoParams);
  os::ShowWindow(Shell.window, showCommand);
  os::UpdateWindow(Shell.window);

  if (os::timeGetDevCaps(&Shell.timerCaps, sizeof Shell.timerCaps) != os::TIMERR_NOERROR) {
    os::MessageBox(nullptr, "Could Not Get Timer Caps", "Error", os::MB_OK);
    os::DestroyWindow(Shell.window);
    os::GlobalDeleteAllAtoms(kAppName);
    // Start-up made the screen record and the display: give them back.
    ShutDown(VideoParams);
    return 1;
  }
  std::uint32_t period = Shell.timerCaps.wPeriodMin > 1 ? Shell.timerCaps.wPeriodMin : 1;
  if (period > Shell.timerCaps.wPeriodMax) period = Shell.timerCaps.wPeriodMax;
  Shell.timerPeriod = period;
  os::timeBeginPeriod(period);
  Shell.timer = os::timeSetEvent(1, period, TimerTick, 0, os::TIME_PERIODIC);

  // The start font and the mouse pointer.
  LoadStartFont(*Screen);
  // The input devices: slot 0's plug-in and those the settings name.
  StartInputDevices(Controls);
  // The landscape's detail key, read once a frame in flight.
  SetLandDetailKey([] { return KeyPressed(KeyTests, DETAILUP); });
  InstallPointerHooks(PointerPosition);
  SetShellFormsHooks();
  RegisterSimHooks();
  // A mission's battlefield file, number and date are its current entry's;
  // the war's dead world comes back from the game state.
  MissionSources mission;
  mission.entryBattlefield = []() -> std::uint16_t {
    const MissionEntry* entry = MissionEntryOf(MissionRec.U32(MR_ENTRY));
    return entry != nullptr ? entry->battlefield : 0;
  };
  mission.missionNumber = []() -> std::uint16_t {
    const MissionEntry* entry = MissionEntryOf(MissionRec.U32(MR_ENTRY));
    return entry != nullptr ? entry->text : 0;
  };
  mission.missionDate = []() -> std::uint32_t {
    const MissionEntry* entry = MissionEntryOf(MissionRec.U32(MR_ENTRY));
    return entry != nullptr ? entry->date : 0;
  };
  mission.unpackDeadWorld = [] { UnpackDeadWorld(DeadWorld); };
  SetMissionSources(mission);
  // What a mission destroyed is kept for the next by the items' UIDs.
  InstallDeadWorldHooks();
  SetMinimiseRequest(RequestMinimise);
  SetScrambleBuilder(MakeQuickAircraftSheet);
  // The saved-game screens: the home frame's save and load pages and tabs,
  // and the main menu's load pop-up.
  RegisterSaveScreens();
  RegisterLoadScreens();
  // The preferences dialog and its panels, from the main menu, the home
  // frame and the flight.
  RegisterPreferenceScreens();
  // The new career: the game kinds and the credits from the main menu, the
  // game kinds again from the home frame.
  RegisterNewCareerScreens();
  // The mission files and campaigns: the main menu's button, the home frame
  // in the campaign modes, the "MED:" command and campaign saved games.
  RegisterCampaignScreens();
  // The maps: the home frame's map state and the flight's map keys.
  RegisterMapScreens();
  // The squadron between flights: the flight set-up with the roster behind
  // it and the markings screen; their formation pictures name the formations.
  FormationTableInit();
  RegisterSquadronScreens();
  // After a flight: the choice of screen, the interlude and the casualty
  // notice.
  RegisterAfterFlightScreens();
  // The multiplayer screens: the head-to-head button's connection sheets,
  // the session sheet, and a lobby launch's first sheet.
  RegisterSessionScreens();
  // The first root sheet: the front door, unless something is already queued.
  if (Launch.root == nullptr && Launch.builder == nullptr) Launch.builder = StartFrontEnd;

  os::MSG msg;
  while (!Shell.quit) {
    if (os::PeekMessage(&msg, os::PM_REMOVE)) {
      if (msg.message == os::WM_QUIT) break;
      os::TranslateMessage(&msg);
      os::DispatchMessage(&msg);
      continue;
    }
    if (Shell.active == 1 && !Shell.minimised) {
      if (!frameFunction()) {
        Shell.active = 0;
        break;
      }
      continue;
    }
    if (Shell.minimiseRequest) {
      Shell.minimiseRequest = 0;
      os::WINDOWPLACEMENT wp;
      wp.length = 44;
      os::GetWindowPlacement(Shell.window, &wp);
      wp.showCmd = os::SW_MINIMIZE;
      os::SetWindowPlacement(Shell.window, &wp);
    }
    os::WaitMessage();
  }

  os::GlobalDeleteAllAtoms(kAppName);
  if (Shell.window != nullptr) os::DestroyWindow(Shell.window);
  ShutDown(VideoParams);
  const int code = msg.message == os::WM_QUIT ? static_cast<int>(msg.wParam) : 0;
  // Settings the exit could not write were reported then; the run did not end well.
  return code == 0 && SettingsSaveFailed() ? 1 : code;
}
