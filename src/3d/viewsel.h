// The View: the one camera of the program, itself an item (its eye) that the
// frame, the sound layer and the simulation read like any other. Only the
// fields read so far are here; the view and its camera modes complete it.
#pragma once

#include <cstdint>

#include "3d/simlink.h"

struct ViewSpec {
  std::uint8_t ViewTarg;   // 0-5
  std::uint8_t ViewMode;   // 0-9
  std::uint8_t options;    // bit 0: impact view on
  std::uint8_t speed;      // default 50
  std::uint8_t smoothing;  // 0 none, 1 or 2
  std::uint8_t changeCode;
  std::uint8_t targetChanged;
};

struct View : MobileItem {  // the eye item, class code 9 once constructed
  std::uint8_t inCockpit;   // 1 when the eye is in the cockpit
  std::uint8_t hiddenMode;  // the hidden sequence's flag and state
  std::uint8_t sequenceState;
  std::uint8_t rendererByte;  // set by the shape interpreter, read by the 3-D renderer
  ViewSpec current;
};

extern View GameView;

inline bool InCockpit(const View& view) { return view.inCockpit != 0; }
