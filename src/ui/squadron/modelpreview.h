// The turning model of the markings screen: a world of its own with one
// aircraft, drawn into a window of the sheet.
//
// While the preview lives the game clock is paused and the 3-D renderer, the
// loaded shapes and image maps are its own; the battlefield it loads makes
// the aircraft, which the flight model and the View then point at. Its
// destruction frees the world and leaves neither pointing into it.
#pragma once

#include <cstdint>

#include "3d/world.h"
#include "files/fileman.h"
#include "graphics/wrapper.h"
#include "ui/forms/forms.h"

struct View;

// The battlefield of the preview: an aircraft of paint kind 2 over a patch of
// landscape.
inline constexpr std::uint16_t PREVIEW_BATTLEFIELD = 28355;
// The first of the aircraft's six paint animation bytes.
inline constexpr int PREVIEW_PAINT_ANIM = 69;

class ModelPreviewWindow : public Sheet {
 public:
  // The preview over a rectangle (logical units) of the screen window,
  // showing the six choices it is given (the sheet's order).
  ModelPreviewWindow(WindowNode* screenWindow, ScreenXY position, ScreenXY size, const std::int32_t* choices);
  ~ModelPreviewWindow() override;

  World world{};
  WindowNode centred{};  // origin at the rectangle's centre: the 3-D frame's window
  WindowNode plain{};    // the sheet's window
  bool hasWindows = false;
  std::uint16_t battlefield = PREVIEW_BATTLEFIELD;
  const std::int32_t* choices = nullptr;
};

// Builds the preview; none when it cannot be allocated.
ModelPreviewWindow* MakeModelPreview(WindowNode* screenWindow, ScreenXY position, ScreenXY size,
                                     const std::int32_t* choices);

// One frame of the preview: the background, the six choices into the shown
// aircraft's animation bytes 69 to 74, the camera, the reduced 3-D frame.
void PreviewFrame(Sheet* sheet, SheetItem* item);

// What the preview calls of the 3-D machinery and the loader. Each member
// left null takes the program's own: the landscape stream reset and the
// battlefield load into the world (made the ground and simulated world); the
// shapes, image maps and renderer started and stopped; the frame drawn.
struct PreviewServices {
  void (*loadWorld)(World& world, std::uint16_t battlefield) = nullptr;
  void (*freeWorld)(World& world) = nullptr;
  void (*start3D)() = nullptr;
  void (*stop3D)() = nullptr;
  void (*drawFrame)(WindowNode& window, World& world, View& view) = nullptr;
};
void SetPreviewServices(const PreviewServices& services);
