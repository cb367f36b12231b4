// The hardware library module: everything that touches the display's
// surfaces. Its hardware-dependent entry points sit in a table of six jump
// slots between marker texts, so that a build for other hardware could be
// bound in its place; the program binds the build linked into it.
#pragma once

#include <cstdint>

#include "hardware/ddrwinit.h"

struct Palette;

// Buffering modes: a primary plus an off-screen back surface blitted to it
// (bank-switched drivers), or a flip chain of two.
inline constexpr std::uint16_t BufferBlit = 1;
inline constexpr std::uint16_t BufferFlip = 2;

struct HwSlotTable {
  void (*clearScreenPointer)(ScreenRecord& s);
  void (*setupScreen)(ScreenRecord& s);
  void (*present)(ScreenRecord& s);
  void (*uploadPalette)(ScreenRecord& s);
  std::uint32_t (*plotPixel)(ScreenRecord& s, std::uint16_t x, std::uint16_t y, std::uint32_t value);
  bool (*copyRect)(ScreenRecord& s, std::uint8_t* address, int width, int height);
};

struct HwModule {
  char head[17];  // "TOVAKLIBHEADCODE"
  HwSlotTable slots;
  char real[17];  // "TOVAKLIBREALCODE"
};

extern const HwModule HardpubModule;
inline constexpr std::uint16_t LINKED_HARDWARE_MODULE = 0xFFFF;

// "TOVAKLIB", the module's source path and its build date.
const char* HardpubIdentity();
// Binds a module by file number: only the linked one (0xFFFF) is ever used;
// any other number is refused and leaves the binding as it was.
bool LoadHardwareLibrary(std::uint16_t fileNumber);
// The bound module's slots (the linked module's until something else is bound).
const HwSlotTable& Hardware();

// The six slots.
void HwClearScreenPointer(ScreenRecord& s);
void HwSetupScreen(ScreenRecord& s);
void HwPresent(ScreenRecord& s);
void HwUploadPalette(ScreenRecord& s);
std::uint32_t HwPlotPixel(ScreenRecord& s, std::uint32_t x, std::uint32_t y, std::uint32_t value);
bool HwCopyRect(ScreenRecord& s, std::uint8_t* address, int width, int height);

// Surfaces. CreateScreenSurfaces returns 0, or the step that failed (2: the
// display mode, 3: the primary, 4: the back surface).
int CreateScreenSurfaces(ScreenRecord& s, const ScreenModeEntry& mode);
bool ReleaseScreenSurfaces(ScreenRecord& s);
void ClearSurface(dd::DirectDrawSurface* surface);
void LockScreenSurface(ScreenRecord& s, bool rebase);
void UnlockScreenSurface(ScreenRecord& s);

// The frame-surface lock: only a bracket whose range holds LockLevel locks.
extern std::uint8_t LockLevel;
void LockFrameSurface(ScreenRecord& s, bool rebase, int low, int high);
void UnlockFrameSurface(ScreenRecord& s, int low, int high);

void FlipToGDI(ScreenRecord& s);
// A rectangle in pixels of the window filled straight in the 16-bit surface;
// false (the caller fills in software) without a 3-D renderer.
bool FillRectHw(ScreenRecord& s, WindowNode& window, int x, int y, int width, int height);
bool HasRenderer(ScreenRecord& s);

// Every window after the head moves by new - old (and takes the screen's
// pitch); the head's own origin is the caller's.
void RebaseWindows(ScreenRecord& s, std::uint8_t* oldAddress, std::uint8_t* newAddress);

// Records the 3-D code hands to the renderer; the forwarders below only pass
// them on, so their layouts live with their owners (the polygon object, the
// transformation code, the landscape).
struct PolygonObject;
struct PolyVertex;
struct ProjectedPoint;
struct LandVertex;

// A shape line (two vertices) or dot (one) and its palette colour.
struct ShapePrimitive {
  const PolyVertex* const* vertices;
  std::uint8_t colour;
};

// The 3-D renderer registers these when it exists; until then a 16-bit mode
// runs without one. A forwarder whose operation is not registered acts as
// when there is no renderer.
struct Renderer3DHooks {
  Renderer3D* (*create)(DisplayContext& dc) = nullptr;
  void (*init)(ScreenRecord& s) = nullptr;
  void (*destroy)(Renderer3D* r) = nullptr;
  void (*uploadPalette)(DisplayContext& dc, const Palette& palette) = nullptr;

  // The forwarded operations, each with the renderer and the display.
  bool (*drawPolygon)(Renderer3D& r, DisplayContext& dc, const PolygonObject& polygon) = nullptr;
  void (*setRenderFlag)(Renderer3D& r, DisplayContext& dc, std::uint8_t flag) = nullptr;
  void (*projectPoint)(Renderer3D& r, DisplayContext& dc, std::int16_t scaleX, std::int16_t scaleY,
                       ProjectedPoint& point) = nullptr;
  void (*initRenderStates)(Renderer3D& r, DisplayContext& dc) = nullptr;
  void (*drawSight)(Renderer3D& r, DisplayContext& dc, float scaleX, float scaleY, std::uint8_t colour) = nullptr;
  void (*setFogLevel)(Renderer3D& r, DisplayContext& dc, std::uint16_t level) = nullptr;
  void (*setRenderGlobalFlag)(Renderer3D& r, DisplayContext& dc, std::uint8_t value) = nullptr;
  std::uint8_t (*setRenderOption)(Renderer3D& r, DisplayContext& dc, std::uint8_t option) = nullptr;
  void (*setFogColour)(Renderer3D& r, DisplayContext& dc, std::uint8_t colour, int level) = nullptr;
  void (*rendererEyePosition)(Renderer3D& r, DisplayContext& dc, std::int32_t* x, std::int32_t* z) = nullptr;
  bool (*submitShapePolygon)(Renderer3D& r, DisplayContext& dc, const ShapePrimitive& line) = nullptr;
  bool (*submitShapePrimitive)(Renderer3D& r, DisplayContext& dc, const ShapePrimitive& dot) = nullptr;
  void (*setProjection)(Renderer3D& r, DisplayContext& dc, WindowNode& window) = nullptr;
  std::uint8_t (*setRenderMode)(Renderer3D& r, DisplayContext& dc, std::uint8_t mode) = nullptr;
  void (*setRenderBytes)(Renderer3D& r, DisplayContext& dc, const std::uint8_t bytes[6]) = nullptr;
  std::uint8_t (*setBatchMode)(Renderer3D& r, DisplayContext& dc, std::uint8_t mode) = nullptr;
  void (*forceTextureUpload)(Renderer3D& r, DisplayContext& dc) = nullptr;
  void (*uploadLandTextures)(Renderer3D& r, DisplayContext& dc, std::int32_t eyeX, std::int32_t eyeZ) = nullptr;
  void (*drawLandPolygons)(Renderer3D& r, DisplayContext& dc, int level, int columns, int rows,
                           const LandVertex* vertices) = nullptr;
  bool (*setViewDepth)(Renderer3D& r, DisplayContext& dc, std::int32_t distance, std::uint16_t value) = nullptr;
  void (*setFlatColour)(Renderer3D& r, DisplayContext& dc, std::uint8_t colour, std::int32_t start,
                        std::int32_t end) = nullptr;
  void (*beginScene)(Renderer3D& r, DisplayContext& dc) = nullptr;
  void (*endScene)(Renderer3D& r, DisplayContext& dc) = nullptr;
  void (*clearBackground)(Renderer3D& r, DisplayContext& dc, std::uint8_t flag) = nullptr;
};
void SetRenderer3DHooks(const Renderer3DHooks& hooks);
const Renderer3DHooks& Renderer3DCalls();

// Forwarders of the 3-D calls to the renderer. Without one, the mode setters
// hand back the value given, the submissions answer false (the caller draws
// in software), the eye exchange leaves its position as given, and the rest
// do nothing.
bool DrawPolygonHw(ScreenRecord& s, const PolygonObject& polygon);
void SetRenderFlag(ScreenRecord& s, std::uint8_t flag);
void HwProjectPoint(ScreenRecord& s, std::int16_t scaleX, std::int16_t scaleY, ProjectedPoint& point);
inline void ProjectPoint(ScreenRecord& s, std::int16_t scaleX, std::int16_t scaleY, ProjectedPoint& point) {
  HwProjectPoint(s, scaleX, scaleY, point);
}
void InitRenderStates(ScreenRecord& s);
void DrawSight(ScreenRecord& s, float scaleX, float scaleY, std::uint8_t colour);
// 0 to 3 choose a landscape palette; 1000 more the one mixed with colour 201.
void SetFogLevel(ScreenRecord& s, std::uint16_t level);
void SetRenderGlobalFlag(ScreenRecord& s, std::uint8_t value);
std::uint8_t SetRenderOption(ScreenRecord& s, std::uint8_t option);  // -> the previous option
void SetFogColour(ScreenRecord& s, std::uint8_t colour, int level);
void RendererEyePosition(ScreenRecord& s, std::int32_t* x, std::int32_t* z);
bool SubmitShapePolygon(ScreenRecord& s, const ShapePrimitive& line);
bool SubmitShapePrimitive(ScreenRecord& s, const ShapePrimitive& dot);
void SetProjection(ScreenRecord& s, WindowNode& window);
std::uint8_t SetRenderMode(ScreenRecord& s, std::uint8_t mode);  // -> the previous mode
void SetRenderBytes(ScreenRecord& s, const std::uint8_t bytes[6]);
std::uint8_t SetBatchMode(ScreenRecord& s, std::uint8_t mode);  // -> the previous mode
void ForceTextureUpload(ScreenRecord& s);
void UploadLandTextures(ScreenRecord& s, std::int32_t eyeX, std::int32_t eyeZ);
void DrawLandPolygons(ScreenRecord& s, int level, int columns, int rows, const LandVertex* vertices);
bool SetViewDepth(ScreenRecord& s, std::int32_t distance, std::uint16_t value);
void SetFlatColour(ScreenRecord& s, std::uint8_t colour, std::int32_t start, std::int32_t end);
void HwBeginScene(ScreenRecord& s);
void HwEndScene(ScreenRecord& s);
// Flag 1 clears the view to the background colour, 0 its depth buffer.
void HwSetBackground(ScreenRecord& s, std::uint8_t flag);
inline void BeginScene(ScreenRecord& s) { HwBeginScene(s); }
inline void EndScene(ScreenRecord& s) { HwEndScene(s); }
inline void ClearBackground(ScreenRecord& s, std::uint8_t flag) { HwSetBackground(s, flag); }

// The shell's minimised flag, read by the present (it shows nothing while set).
void BindShellMinimised(const std::uint8_t* flag);
