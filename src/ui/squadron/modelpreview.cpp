/*
 * Shows one aircraft in a sheet's window by lending the program's single 3-D scene, view and
 * flight model to a world owned by the sheet. The constructor makes the windows, loads the world,
 * aims the global view at the aircraft and starts the renderer. PreviewFrame then copies the paint
 * choices into the model and draws it. The destructor first clears the globals that point into the
 * world, then frees it. Loading, starting, drawing and stopping go through a replaceable table of
 * functions, whose gaps are filled at the moment of use.
 */
#include "ui/squadron/modelpreview.h"

#include <new>
#include <set>

#include "3d/3dcode.h"
#include "3d/ground.h"
#include "3d/landscap.h"
#include "3d/lstream.h"
#include "3d/shapes.h"
#include "3d/simlink.h"
#include "3d/viewsel.h"
#include "ai/knownac.h"
#include "bfields/bfload.h"
#include "bfields/persons.h"
#include "general/gameclock.h"
#include "general/gamestate.h"
#include "geom3d/imagemap.h"
#include "movecode/flymodel.h"
#include "movecode/simframe.h"
#include "ui/squadron/markings.h"

namespace {

// The program's own services.
void LoadPreviewWorld(World& world, std::uint16_t battlefield) {
  ResetLandStream(LANDSTREAM);
  LoadBattlefield(ThePersons, world, battlefield);
  SetGroundWorld(GROUND, &world);
  SetSimulatedWorld(&world);
  TheFlightModel.world = &world;
}

void FreePreviewWorld(World& world) {
  FreeBattlefieldLoad(ThePersons, world);
  // Whatever the load did not name goes with the world too.
  DeleteAllItems(world);
}

// The constructor calls this after the battlefield load. Shapes and image maps are in memory
// before the renderer is initialised.
void StartPreview3D() {
  LoadWantedShapes(Shapes());
  LoadWantedImageMaps(ImageMaps());
  Init3D(Scene);
}

void StopPreview3D() {
  UnloadAllShapes(Shapes());
  Close3D(Scene);
  FreeImageMaps(ImageMaps());
}

void DrawPreview(WindowNode& window, World& world, View& view) {
  DrawPreviewFrame(Scene, window, world, view, nullptr);
}

PreviewServices services{};

// Works on a copy, so the registered table keeps its nulls: a table that sets drawFrame alone
// still loads and frees with the functions above.
PreviewServices Effective() {
  PreviewServices s = services;
  if (s.loadWorld == nullptr) s.loadWorld = LoadPreviewWorld;
  if (s.freeWorld == nullptr) s.freeWorld = FreePreviewWorld;
  if (s.start3D == nullptr) s.start3D = StartPreview3D;
  if (s.stop3D == nullptr) s.stop3D = StopPreview3D;
  if (s.drawFrame == nullptr) s.drawFrame = DrawPreview;
  return s;
}

void PointerFromDevices() {
  if (auto f = CurrentFormsHooks().updatePointerFromDevices) f(0);
}

// The preview goes with the markings screen.
void CloseWithParent(Sheet* self, Sheet*) { CloseSheet(self, 0); }

// Every item in the world's sectors.
std::set<const void*> ItemsOf(const World& world) {
  // Holds bare addresses for comparison. It has to be gathered while the items still exist,
  // because the walk follows their sector links.
  std::set<const void*> items;
  for (int s = 0; s < SECTOR_COUNT; ++s)
    for (Item* i = SectorHead(world, static_cast<std::uint32_t>(s)); i != nullptr; i = i->NextInSector) items.insert(i);
  return items;
}

// Clears what still points at one of the items about to be freed.
template <typename T>
bool Forget(T*& pointer, const std::set<const void*>& items) {
  if (pointer == nullptr || items.count(static_cast<const void*>(pointer)) == 0) return false;
  pointer = nullptr;
  return true;
}

// Must run before the world is freed. The targets are tested one by one, so a pointer to something
// outside this world is left as it was.
void ForgetWorld(const World& world) {
  const std::set<const void*> items = ItemsOf(world);
  View& v = GameView;
  // The camera that followed the model goes back to following nothing.
  if (items.count(v.viewedItem) != 0 || items.count(v.playerItem) != 0 ||
      (v.target != nullptr && items.count(static_cast<const void*>(v.target)) != 0))
    ResetView(v, nullptr);
  Forget(v.target, items);
  Forget(v.enemyTarget, items);
  Forget(v.friendTarget, items);
  Forget(v.groundTarget, items);
  Forget(v.groundTargetBase, items);
  Forget(v.messageItem, items);
  Forget(TheFlightModel.aircraft, items);
  if (TheFlightModel.world == &world) TheFlightModel.world = nullptr;
}

}  // namespace

// The table is looked up again at each use, so a change while a preview lives would load the world
// with one set and free it with another.
void SetPreviewServices(const PreviewServices& s) { services = s; }

ModelPreviewWindow::ModelPreviewWindow(WindowNode* screenWindow, ScreenXY position, ScreenXY size,
                                       const std::int32_t* paint)
    : choices(paint) {
  WorldInit(world);
  if (screenWindow != nullptr) {
    // The rectangle is given as x, width, y, height. The centred window is made inside this one,
    // so this one comes first and is freed last.
    MakeWindow(plain, *screenWindow, LogicalRect{position.x, size.x, position.y, size.y}, 1);
    MakeAlignedWindow(centred, plain, 2, 2, 1);
    hasWindows = true;
    window = &plain;
  }
  background = MissionRec.U16(MR_PICTURE_MARKINGS);

  ForcePaletteUpdate(Scene, 0);
  ClearKnownAC();
  SetClockPaused(Clock, 1);
  parentClosed = CloseWithParent;

  SheetItem* frame = SheetItemInit(new SheetItem, 0, 0, size.x, size.y);
  frame->draw = frame->drawSelected = PreviewFrame;
  AddSheetItem(this, PLACE_EVERY_FRAME, frame);

  const PreviewServices s = Effective();
  s.loadWorld(world, battlefield);
  // The load is what gives the flight model its aircraft, so the view can be aimed only now.
  if (TheFlightModel.aircraft != nullptr) ResetView(GameView, TheFlightModel.aircraft);
  SetPreviewView(GameView);
  s.start3D();
  // Paused a second time so that the preview starts with the clock stopped, whatever the load and
  // the renderer start did to it.
  SetClockPaused(Clock, 1);
}

ModelPreviewWindow::~ModelPreviewWindow() {
  const PreviewServices s = Effective();
  // The order matters: pointers are cleared while the items can still be listed, then the items
  // go, then the shapes and renderer they were drawn with.
  ForgetWorld(world);
  s.freeWorld(world);
  SetGroundWorld(GROUND, nullptr);
  if (SimulatedWorld() == &world) SetSimulatedWorld(nullptr);
  s.stop3D();
  SetClockPaused(Clock, 0);
  ClearKnownAC();
  if (hasWindows) {
    FreeWindow(centred);
    FreeWindow(plain);
    hasWindows = false;
  }
  // The base sheet is destroyed after this body and must not hold a pointer to the freed window.
  window = nullptr;
  WorldDone(world);
}

ModelPreviewWindow* MakeModelPreview(WindowNode* screenWindow, ScreenXY position, ScreenXY size,
                                     const std::int32_t* choices) {
  return new (std::nothrow) ModelPreviewWindow(screenWindow, position, size, choices);
}

void PreviewFrame(Sheet* sheet, SheetItem*) {
  auto* p = static_cast<ModelPreviewWindow*>(sheet);
  PointerFromDevices();
  FormsHooks& hooks = CurrentFormsHooks();
  // A picture number of 0xFFFF means no background.
  if (p->hasWindows && p->background != 0xFFFF && hooks.drawPicture) hooks.drawPicture(p->plain, p->background);
  PointerFromDevices();
  // Only an aircraft's animation block reaches the paint bytes.
  Item* shown = GetViewItem(GameView);
  // The choices are read through the caller's pointer on each frame, so a change shows at the next
  // one, and the array must outlive the preview. The low eight bits of a choice are stored.
  if (shown != nullptr && shown->AnimData != nullptr && shown->ClassCode() == ICC_AIR && p->choices != nullptr)
    for (int i = 0; i < PAINT_CHOICES; ++i)
      shown->AnimData[PREVIEW_PAINT_ANIM + i] = static_cast<std::uint8_t>(p->choices[i]);
  UpdatePreviewView(GameView);
  if (p->hasWindows) Effective().drawFrame(p->centred, p->world, GameView);
  PointerFromDevices();
}
