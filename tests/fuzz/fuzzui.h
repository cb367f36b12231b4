// The screens' side of a fuzz target: the sample data set under the fuzz
// process's data directory (its directories linked, those a target makes
// itself left out), the shell's drawing hooks on a headless 640 x 480
// screen, and the forms layer driven frame by frame. A target starts the
// screens for each input with StartScreens() and ends with StopScreens().
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "3d/shapes.h"
#include "files/fileman.h"
#include "fuzz/fuzzgame.h"
#include "general/getset.h"
#include "general/settings.h"
#include "hardware/ddrwinit.h"
#include "hardware/screenrec.h"
#include "platform/displayheadless.h"
#include "shell/winmain.h"
#include "text/textbuild.h"
#include "ui/forms/forms.h"
#include "ui/forms/uitools.h"

namespace fuzz {

// The sample data set linked into the process's data directory but for the
// entries named in `own` (which the target writes); ROOTS.DIR is copied
// without the lines of the directories in `ownRoots` (their numbers), which
// the target adds as "N 0 NAME" itself.
inline void LinkSampleData(const std::set<std::string>& own, const std::set<int>& ownRoots,
                           const std::string& extraRoots) {
  namespace fs = std::filesystem;
  const fs::path sample = SKYDUEL_SAMPLE_DATA_DIR;
  const fs::path data = Game().data;
  std::string roots;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(sample, ec)) {
    const std::string name = e.path().filename().string();
    if (name == "ROOTS.DIR") {
      std::ifstream in(e.path());
      for (std::string line; std::getline(in, line);)
        if (ownRoots.count(std::atoi(line.c_str())) == 0) roots += line + "\n";
    } else if (own.count(name) == 0) {
      fs::create_symlink(e.path(), data / name, ec);
    }
  }
  PutFile((data / "ROOTS.DIR").string(), roots + extraRoots);
}

struct Screens {
  std::unique_ptr<ScreenRecord> screen;
};

inline Screens& TheScreens() {
  static Screens s;
  return s;
}

// The file system, the texts and a drawn headless screen, with the forms
// layer clean; false when the data set does not start (a fault of the
// harness, not of the input).
inline bool StartScreens() {
  os::SetExitThrows(true);
  SettingsDefaults(Settings);
  FILEMAN.Reset();
  // The shape table holds no block of the last input (StopScreens closed it).
  ShapeTableInit(Shapes());
  TextSystemInit(TEXTSYSTEM);
  GetSet gs;
  if (!FileSystemStart(gs)) return false;
  dd::headless::Reset();
  ResetFormsForTests();
  ResetUIToolsForTests();
  SetShellFormsHooks();
  CurrentFormsHooks().present = [](ScreenRecord&) {};
  CurrentFormsHooks().clockStep = [] {};
  Screens& s = TheScreens();
  s.screen = std::make_unique<ScreenRecord>();
  Screen = s.screen.get();
  return InitDirectDraw(*s.screen) && InitScreenMode(*s.screen, GetSet{});
}

inline void Frames(int count) {
  for (int i = 0; i < count; ++i) UIFrame(*TheScreens().screen);
}

// Every sheet closed, nothing pending, the screen gone, and the shapes a
// battlefield's preview loaded unloaded: their blocks are the file manager's,
// which the target resets after each input.
inline void StopScreens() {
  Screens& s = TheScreens();
  if (s.screen != nullptr) {
    Launch.builder = nullptr;
    for (int guard = 0; Launch.root != nullptr && guard < 64; ++guard) {
      Launch.pendingClose = nullptr;
      CloseSheet(Launch.root, 0);
      ApplyPendingSheets(*s.screen);
    }
  }
  Launch.builder = nullptr;
  Launch.current = nullptr;
  ResetFormsForTests();
  if (s.screen != nullptr) s.screen->next = nullptr;
  s.screen.reset();
  Screen = nullptr;
  dd::headless::Reset();
  ShapeTableClose(Shapes());
}

}  // namespace fuzz
