#include "ui/flight/flightscreen.h"

#include <new>

#include "3d/3dcode.h"
#include "3d/animsetup.h"
#include "3d/landscap.h"
#include "3d/lstream.h"
#include "3d/shapes.h"
#include "3d/simlink.h"
#include "3d/viewsel.h"
#include "3d/ground.h"
#include "ai/engage.h"
#include "ai/gunners.h"
#include "ai/knownac.h"
#include "ai/messages.h"
#include "bfields/bfevents.h"
#include "bfields/bfglobalvars.h"
#include "bfields/bfload.h"
#include "bfields/bfroutes.h"
#include "bfields/persons.h"
#include "files/winfile.h"
#include "general/commsession.h"
#include "general/deadworld.h"
#include "general/gameclock.h"
#include "general/gamestate.h"
#include "general/missions.h"
#include "general/recordio.h"
#include "general/settings.h"
#include "geom3d/imagemap.h"
#include "graphics/grab.h"
#include "graphics/wrapper.h"
#include "hardware/ddrwinit.h"
#include "hardware/hardpub.h"
#include "hardware/miles.h"
#include "input/devices.h"
#include "input/keytests.h"
#include "movecode/flightstate.h"
#include "movecode/assess.h"
#include "movecode/flymodel.h"
#include "movecode/impacts.h"
#include "movecode/netplay.h"
#include "movecode/simframe.h"
#include "movecode/transients.h"
#include "text/textrefs.h"
#include "ui/debrief/afterflight.h"
#include "ui/flight/chasepilot.h"
#include "ui/maps/flightmap.h"
#include "ui/flight/mouseflight.h"

std::int16_t BarRowHeight = BAR_ROW_HEIGHT;
std::int16_t FlightEndCountdown = END_COUNTDOWN;
std::uint8_t ClipboardCommand[2] = {};

namespace {

FlightScreen* currentFlight = nullptr;
FlightChildBuilders childBuilders{};

// The mode the menus run in, which the flight leaves and comes back to.
constexpr ScreenMode kMenuMode{640, 8, -1};
// The mission outcome bit that keeps the dead world as it was.
constexpr std::uint32_t kOutcomeKeepDeadWorld = 0x800;
// The colour the view is cleared to before each frame in 8-bit modes.
constexpr std::uint8_t kViewBackground = 223;
// The device sheet's answer that asks for the controls sheet.
constexpr std::uint8_t kDeviceCalibrate = 3;
// The CD stream is served this often when a pause ends.
constexpr int kResumeStreamTicks = 2000;
// The message kind of the pause's notices.
constexpr std::uint8_t kPauseNoticeKind = 6;

bool IsMenuMode(const ScreenMode& m) { return m.width == kMenuMode.width && m.bits == 8 && m.driver == -1; }
ScreenMode ChosenFlightMode() {
  return ScreenMode{Settings.displayWidth, static_cast<std::int16_t>(Settings.displayDepth), Settings.displayDriver};
}
bool InMenuMode(const ScreenRecord& s) { return (s.modeWidth == 640 || s.modeWidth == -640) && s.modeDepth == 8; }

// The pointers of the flight: the world the simulation steps, the landscape
// streamer's share and the frame's poll.
// The stream follows the player's aircraft, which the eye never leaves far
// behind (and which is there before the first frame has placed the eye).
void StreamAroundEye() {
  if (const AirItem* a = TheFlightModel.aircraft) StreamPoll(LANDSTREAM, a->X, a->Z, a->Heading);
}

// The ground under the aircraft must be there for its first step (the
// heights come with the tiles the frame decodes): an aircraft standing on
// the field would otherwise fall through it before the first frame.
// The cache answers only near the eye, which the first frame places: until
// then it stands at the aircraft. (The machines of a multiplayer game read
// the blocks' own heights, whatever their eyes: each starts alike.)
void GroundUnderAircraft(LandStream& ls, const AirItem& a) {
  if (!Session.multiplayer) {
    LANDSCAP.eyeX = a.X;
    LANDSCAP.eyeZ = a.Z;
  }
  PrefetchTiles(LANDSCAP, ls, a.X, a.Z, false);
}

// The stream built afresh round the player's aircraft (after the display
// mode changed, or the aircraft moved far).
void RestartLandStream(LandStream& ls) {
  CloseLandStream(ls);
  ResetLandStream(ls);
  if (AirItem* a = TheFlightModel.aircraft) {
    FillStreamWindow(ls, a->X, a->Z, a->Heading);
    GroundUnderAircraft(ls, *a);
  }
}

// The flight flies in the mode the settings choose, whatever mode the screen
// was left in before it (the menus' own, or another a caller set); the
// stream is built again for the new mode. Chosen and shown both the menus'
// mode, nothing changes.
void EnterChosenFlightMode(ScreenRecord& screen) {
  const ScreenMode chosen = ChosenFlightMode();
  if (IsMenuMode(chosen) && InMenuMode(screen)) return;
  SetDisplayMode(screen, IsMenuMode(chosen) ? kMenuMode : chosen);
  RestartLandStream(LANDSTREAM);
}

// The sound layer places its voices from the View's eye: the eye's angles
// are kept negated, so its heading in the world is the negation. Nothing of
// this reaches the simulation: the eye and the items are only read, and the
// speed shake is a counter of the camera's own.
bool SoundEye(SoundPosition* at, std::uint16_t* heading) {
  if (GameView.viewedItem == nullptr) return false;
  *at = SoundPosition{GameView.X, GameView.Y, GameView.Z};
  *heading = static_cast<std::uint16_t>(-GameView.Heading);
  return true;
}
bool SoundItemPosition(const Item* item, SoundPosition* at) {
  if (item == nullptr) return false;
  *at = SoundPosition{item->X, item->Y, item->Z};
  return true;
}
void SoundSpeedShake(int value) {
  GameView.crashFlags = static_cast<std::uint8_t>((GameView.crashFlags & ~SHAKE_LIGHT) | ((value << 4) & SHAKE_LIGHT));
}
constexpr SoundWorldHooks kFlightSoundHooks{SoundEye, SoundItemPosition, SoundSpeedShake};

void DrainDueSteps() {
  while (ClockTryStep(Clock)) {
  }
}

// The pause's notices are of the kind the queue keeps one of: the one before
// is taken out first, so that the queue counts the new one as news and the
// bar shows it (else a single bar row would go on saying "Paused" once the
// flight runs again, and show nothing at the next pause).
void QueuePauseNotice(std::uint16_t text) {
  ClearMessages(ThePersons.messages, kPauseNoticeKind);
  QueueMessage(ThePersons.messages, kPauseNoticeKind, text, nullptr);
}

void StopSamples() {
  Sound.StopAllSamples();
  Sound.FreeAllSamples();
  Sound.ResetEngineSound();
}

AirItem* Player() { return TheFlightModel.aircraft; }
bool PlayerUndamaged() {
  const AirItem* a = Player();
  return a != nullptr && a->DamageLevel() == 0;
}

void EndFlight(Sheet* sheet) { LaunchSheet(sheet, ChooseScreenAfterFlight); }
void EndFlightItem(Sheet* sheet, SheetItem*) { EndFlight(sheet); }

void RestoreFlightDisplay(FlightScreen& f) {
  // The mouse pointed and clicked on the sheet: the stick is given back in
  // the middle, not where those movements would have pushed it, before the
  // stream's rebuild may run a step.
  CentreMouseFlight();
  if (Screen != nullptr) {
    EnterChosenFlightMode(*Screen);
    ForceTextureUpload(*Screen);
    Screen->flightWord = 0;
  }
  f.layoutCountdown = 3;
  ForcePaletteUpdate(Scene, 0);
  SetClockFixedStep(Clock, 0);
  ToggleFlightMode(TheFlightModel, FLIGHT_MANUAL);
  SheetItemMessage(&f, 4);
  LoadKeyMap(KeyTests, FLIGHT_KEY_MAP);
  DrainDueSteps();
  ClockFrameStep(Clock);
  if (Settings.optionFlags & OPTION_START_PAUSED) SetClockPaused(Clock, 1);
  f.firstFrame = 1;
}

// The preferences dialog (and the controls sheet after the device sheet)
// writes no result: its closing alone gives the flight back, which would
// otherwise stay with its display down and its keys in menu mode.
void PreferencesClosed(Sheet* self, Sheet* other) {
  auto* f = static_cast<FlightScreen*>(self);
  if (other != f->childSheet) return;
  f->childSheet = nullptr;
  RestoreFlightDisplay(*f);
}

void FlightMapClosed(Sheet* self, Sheet* other) {
  auto* f = static_cast<FlightScreen*>(self);
  if (other != f->childSheet) return;
  f->childSheet = nullptr;
  RestoreFlightDisplay(*f);
  // The aircraft may be far from where the stream was: build it afresh
  // round the new position with the clock held.
  const std::uint8_t paused = Clock.paused;
  SetClockPaused(Clock, 1);
  RestartLandStream(LANDSTREAM);
  SetClockPaused(Clock, paused);
  DrainDueSteps();
  f->firstFrame = 1;
}

// The common steps of leaving the flight display for a child sheet.
void LeaveDisplayForChild(FlightScreen& f, bool mapKey, bool deviceKey, SheetHandler closed) {
  if (!deviceKey) FreeImageMaps(ImageMaps());
  if (mapKey) CloseLandStream(LANDSTREAM);
  StopSamples();
  if (Screen != nullptr) {
    Screen->flightWord = 1;
    Screen->redrawWord = -1;
  }
  SheetItemMessage(&f, 9);
  SetEventMode(KeyTests, 0xFFFF);
  SetClockFixedStep(Clock, 0);
  ToggleFlightMode(TheFlightModel, FLIGHT_MANUAL);
  if (Screen != nullptr && !InMenuMode(*Screen)) SetDisplayMode(*Screen, kMenuMode);
  f.childClosed = closed;
}

void OpenChild(FlightScreen& f, Sheet* child) {
  f.childSheet = child;
  if (child != nullptr && !ChildSheet(&f, child)) {
    delete child;
    f.childSheet = nullptr;
  }
}

// The keys that open a child sheet: each acts only once the sheet it opens
// exists (its builder registered), so that the flight is never left with its
// display down and nothing open.
void OpenFlightMap(FlightScreen& f, bool accelerated) {
  if (childBuilders.flightMap == nullptr) return;
  // Its press has been read. A key still held is swallowed on the map's side
  // (its repeats and its release) by the switch of keys, so the map's
  // closing letters are ready at once.
  KeyPressed(KeyTests, accelerated ? ACCELKEY : GOTOMAPKEY);
  SetFlightMapOpeningKeyHeld(false);
  LeaveDisplayForChild(f, true, false, FlightMapClosed);
  if (accelerated) {
    ToggleFlightMode(TheFlightModel, FLIGHT_AUTOMATIC);
    SetClockFixedStep(Clock, 1);
  }
  f.mapMode = accelerated ? 0 : 1;
  if (AirItem* a = Player()) a->contact = static_cast<std::uint8_t>((a->contact & 0x80) | 1);
  OpenChild(f, childBuilders.flightMap(&f, &f.mapMode));
  if (f.childSheet == nullptr) {
    // No map could be built: the flight comes straight back, at its own
    // speed and with its stream built afresh.
    SetClockFixedStep(Clock, 0);
    ToggleFlightMode(TheFlightModel, FLIGHT_MANUAL);
    FlightMapClosed(&f, nullptr);
  }
}

// A dialog that could not be built (no memory, or a device sheet that is
// not there) gives the flight straight back.
void OpenPreferences(FlightScreen& f) {
  if (childBuilders.preferences == nullptr) return;
  LeaveDisplayForChild(f, false, false, PreferencesClosed);
  f.mapMode = 25;
  OpenChild(f, childBuilders.preferences(&f, &f.mapMode));
  if (f.childSheet == nullptr) RestoreFlightDisplay(f);
}

void OpenDeviceSheet(FlightScreen& f) {
  if (childBuilders.deviceSheet == nullptr) return;
  LeaveDisplayForChild(f, false, true, FlightDeviceSheetClosed);
  SettingsCopy = Settings;
  OpenChild(f, childBuilders.deviceSheet(&f, &f.deviceResult));
  if (f.childSheet == nullptr) RestoreFlightDisplay(f);
}

void FlightViewFrame(Sheet* sheet, SheetItem* item) {
  auto* f = static_cast<FlightScreen*>(sheet);
  if (sheet->window == nullptr || Screen == nullptr) return;
  ScreenRecord& s = *Screen;
  UnlockFrameSurface(s, 4, 6);
  bool heldForFrame = false;
  if (f->firstFrame) {
    if (!Clock.paused) {
      SetClockPaused(Clock, 1);
      heldForFrame = true;
    } else {
      f->firstFrame = 0;
    }
  }
  // The view lies below the bar rows shown.
  const std::int32_t top = static_cast<std::int32_t>(f->rowsShown) * BarRowHeight;
  WindowNode view{};
  MakeWindow(view, *sheet->window, LogicalRect{item->x, item->width, item->y + top, item->height - top}, 1);
  SetMouseFlightView(item->x, item->y + top, item->width, item->height - top);
  // In 8-bit modes the frame draws over a cleared view: where neither sky nor
  // ground is drawn the last screen's pixels must not show through.
  if (s.modeDepth == 8) {
    view.colour = kViewBackground;
    view.FillRect(0, 0, view.width * view.unitsX, view.height * view.unitsY);
  }

  // In a multiplayer game the events run with the steps (the lock step), so
  // that every machine runs them at the same step.
  if (!Session.multiplayer) TriggerBattlefieldEvents(ThePersons, f->world, nullptr, Player());
  if (!Session.multiplayer && KeyPressed(KeyTests, PAUSEKEY)) {
    if (!Clock.paused) {
      StopSamples();
      SetClockPaused(Clock, 1);
      QueuePauseNotice(TEXT_FLIGHTPAUSED);
    } else {
      for (int i = 0; i < kResumeStreamTicks; ++i) CDStreamTick();
      SetClockPaused(Clock, 0);
      QueuePauseNotice(TEXT_FLIGHTRESUMED);
    }
  }
  if (KeyPressed(KeyTests, FRAMERATEKEY)) Settings.optionFlags ^= OPTION_FRAME_RATE;

  // The 3-D frame projects about the window's origin: its window is centred
  // on the view.
  WindowNode centred{};
  MakeAlignedWindow(centred, view, 2, 2, 1);
  DrawWorldFrame(Scene, centred, f->world, GameView);
  FreeWindow(centred);
  PurgeTransients(Transients, f->world);
  if (KeyPressed(KeyTests, SCREENSHOT)) {
    if (s.modeDepth == 8)
      GrabScreenPBM(view);
    else
      GrabScreenTGA(view);
  }

  if (MissionEndState != 0) {
    Scene.flashBits = 0;
    GameView.SceneTint[0] = GameView.SceneTint[1] = GameView.SceneTint[2] = 0;
    if (FlightEndCountdown > 0) {
      FlightEndCountdown = static_cast<std::int16_t>(FlightEndCountdown - Clock.frameDelta);
    } else if (!Session.multiplayer || MissionEndState == 16) {
      EndFlight(sheet);
      FlightEndCountdown = END_COUNTDOWN;
    } else {
      // A running multiplayer game brings the player back instead.
      if (AirItem* a = Player()) ReviveAircraft(*a, true);
      MissionEndState = 0;
      FlightEndCountdown = END_COUNTDOWN;
      GameView.crashState = 0;
      GameView.crashFlags = 0;
      ResetView(GameView, Player());
    }
  }
  if (f->firstFrame) {
    if (heldForFrame) SetClockPaused(Clock, 0);
    DrainDueSteps();
    f->firstFrame = 0;
  }
  LockFrameSurface(s, true, 4, 6);
  FreeWindow(view);
}

void FlightKeys(Sheet* sheet, SheetItem*) {
  auto* f = static_cast<FlightScreen*>(sheet);
  if (KeyPressed(KeyTests, INFOPANEL)) {
    Settings.barRows = static_cast<std::int16_t>(Settings.barRows >= BAR_MAX_ROWS ? 0 : Settings.barRows + 1);
    f->rowsShown = Settings.barRows;
  }
  if (KeyPressed(KeyTests, EXITKEY)) {
    if (Session.multiplayer) SendLeave();
    EndFlight(sheet);
  }
  const bool single = !Session.multiplayer;
  if (KeyPressed(KeyTests, SUICIDE)) SuicidePlayer();
  if (KeyPressed(KeyTests, ACCELKEY) && single && PlayerUndamaged() && AccelerationAllowed()) OpenFlightMap(*f, true);
  if (KeyPressed(KeyTests, GOTOMAPKEY) && single && PlayerUndamaged()) OpenFlightMap(*f, false);
  if (KeyPressed(KeyTests, KEY_CONFIGMENU) && single && PlayerUndamaged()) OpenPreferences(*f);
  if (KeyPressed(KeyTests, KEY_JOYSTICKCONFIG) && single) OpenDeviceSheet(*f);
  if (ClipboardCommand[0] != 0) EndFlight(sheet);
}

}  // namespace

FlightScreen::FlightScreen() {
  plainItem.SetClassCode(0x10);
  ItemClass5Init(rotItem);
  rotItem.SetClassCode(0x38);
}

// Whatever the device sheet answers, the flight comes back: any answer but
// 3 changed nothing more, and must not leave the flight in the dark either.
void FlightDeviceSheetClosed(Sheet* self, Sheet* other) {
  auto* f = static_cast<FlightScreen*>(self);
  if (other != f->childSheet) return;
  f->childSheet = nullptr;
  if (f->deviceResult == kDeviceCalibrate) {
    SetDeviceOption(Controls, 0, Get32At(SettingsCopy.screenBytes, 0));
    Sheet* controls = childBuilders.controlsSheet != nullptr ? childBuilders.controlsSheet(f) : nullptr;
    if (controls != nullptr) {
      const bool taken = f->child == nullptr ? ChildSheet(f, controls) : NextChildSheet(f, controls);
      if (taken) {
        f->childSheet = controls;
        f->childClosed = PreferencesClosed;
        return;
      }
      delete controls;
    }
    // Nothing to calibrate: the device sheet's settings are kept as they are.
    Settings = SettingsCopy;
  }
  RestoreFlightDisplay(*f);
}

FlightScreen* CurrentFlightScreen() { return currentFlight; }
void SetFlightChildBuilders(const FlightChildBuilders& builders) { childBuilders = builders; }
FlightChildBuilders& FlightChildBuilderTable() { return childBuilders; }

Sheet* NewFlightScreen() {
  auto* f = new (std::nothrow) FlightScreen;
  if (f == nullptr) return nullptr;
  if (f->window == nullptr) f->window = Screen;
  currentFlight = f;
  // Nothing of the last flight is carried into this one: the load below
  // already draws random numbers and binds the flight model.
  StartFlightState();
  WorldInit(f->world);

  MissionEndState = 0;
  ClipboardCommand[0] = ClipboardCommand[1] = 0;
  // The editor's command that started this flight has been served.
  MedCmd.pending = 0;
  f->rowsLaidOut = f->rowsShown = Settings.barRows;
  f->layoutCountdown = 3;
  f->barWord3 = f->barWord4 = 0;
  TheFlightModel.aircraft = nullptr;
  FlightEndCountdown = END_COUNTDOWN;
  MissionRec.Set32(MR_RESULTFLAGS, 0);
  MissionRec.Set32(MR_OUTCOMEFLAGS, 0);
  Sound.ReleaseSequences(-1);
  SetSoundWorldHooks(kFlightSoundHooks);

  // Space fires and the left button fires in mouse flight: neither may
  // activate the view and end the flight (the return key and the exit key do).
  CopyEventTable(f, 0);
  SetEventHandler(f, HOTKEY_SPACEBAR, nullptr, 0);
  SetEventHandler(f, HOTKEY_LEFTMOUSE, nullptr, 0);
  AddSheetItem(f, PLACE_DRAWN, SetItemActivate(SheetItemInit(new SheetItem, 6400, 4800, 12800, 9600), EndFlightItem));
  auto* view = SheetItemInit(new SheetItem, 0, 0, 25600, 19200);
  view->draw = view->drawSelected = FlightViewFrame;
  view->activate = EndFlightItem;
  AddSheetItem(f, PLACE_FOCUSABLE | PLACE_EVERY_FRAME, view);
  f->focus = view;
  auto* keys = SheetItemInit(new SheetItem, 6400, 4800, 12800, 9600);
  keys->draw = FlightKeys;
  keys->activate = EndFlightItem;
  AddSheetItem(f, PLACE_EVERY_FRAME, keys);

  ActiveGunnerList = nullptr;
  ClearKnownAC();
  PlayerAircraftType = MissionRec.U8(MR_AIRCRAFTTYPE);
  if (const MissionEntry* entry = MissionEntryOf(MissionRec.U32(MR_ENTRY))) Clock.missionTime = entry->timeOfDay * 100;
  // Game time counts from the mission's start: the one step the start runs
  // before the counter is zeroed again below must not see the last flight's
  // time, or a second flight in one sitting would not fly as the first.
  Clock.gameTime = 0;
  Sound.ResetEngineSound();
  LandLive = 0;
  ResetLandStream(LANDSTREAM);

  {
    // Every machine of a multiplayer game loads the mission alike: what it
    // launches is shared.
    const SharedLaunches shared;
    LoadMissionBattlefields(ThePersons, f->world);
  }
  if (ChasePilotWanted())
    StartChasePilot();
  else
    StartMouseFlight();

  TheFlightModel.world = &f->world;
  SetSimulatedWorld(&f->world);
  SetGroundWorld(GROUND, &f->world);
  LoadWantedShapes(Shapes());
  EnsureAnimData(f->world);
  f->gunners = NewGunnerList(f->world);
  LoadWantedImageMaps(ImageMaps());
  ClockFrameStep(Clock);
  LoadKeyMap(KeyTests, FLIGHT_KEY_MAP);

  MissionRec.Set32(MR_RESULTFLAGS, 0);
  MissionRec.Set32(MR_OUTCOMEFLAGS, 0);
  MissionRec.Set32(MR_NEWSSET, 0);

  LandLive = 1;
  Init3D(Scene);
  SetClockFixedStep(Clock, 0);
  SetClockPaused(Clock, 1);
  if (AirItem* a = Player()) {
    FillStreamWindow(LANDSTREAM, a->X, a->Z, a->Heading);
    GroundUnderAircraft(LANDSTREAM, *a);
  }
  PreloadFiles();
  // The lock step's set-up ends here in a multiplayer game: each player's
  // aircraft, the rings and the queues.
  SetNetEndHook([] { FlightEndCountdown = 0; });
  SetNetReviveHook([] { FlightEndCountdown = END_COUNTDOWN; });
  SendAllocationList();

  if (Screen != nullptr) EnterChosenFlightMode(*Screen);

  SetLandPollHook(processloop);
  SetSimStreamPoll(StreamAroundEye);
  BarRowHeight = BAR_ROW_HEIGHT;
  SetClockPaused(Clock, 0);
  processloop();
  DrainDueSteps();
  Clock.gameTime = 0;
  // The flight's steps keep time from here, whatever the load's frames (or
  // the last flight's) left of the step's phase: the same inputs then give
  // the same steps in every flight of a run. (A multiplayer flight's steps
  // keep the lock step's time.)
  if (!Session.multiplayer) ClockRestartSteps(Clock);
  // The handshake of a multiplayer start took as long as the slowest
  // machine: every machine starts the mission's time afresh after it.
  if (Session.multiplayer) {
    if (const MissionEntry* entry = MissionEntryOf(MissionRec.U32(MR_ENTRY)))
      Clock.missionTime = entry->timeOfDay * 100;
    NetStartMissionTime(Clock.missionTime);
  }
  ClockFrameStep(Clock);

  if (Screen != nullptr) Screen->flightWord = 0;
  ForcePaletteUpdate(Scene, 0);
  if (Settings.optionFlags & OPTION_START_PAUSED) SetClockPaused(Clock, 1);
  return f;
}

FlightScreen::~FlightScreen() {
  SetClockPaused(Clock, 0);
  SetClockFixedStep(Clock, 0);
  AssessMissionResults();
  if ((MissionRec.U32(MR_OUTCOMEFLAGS) & kOutcomeKeepDeadWorld) == 0) PackDeadWorld(DeadWorld);
  if (Screen != nullptr) Screen->flightWord = 1;
  FreeGunnerList(gunners);
  gunners = nullptr;
  ActiveGunnerList = nullptr;
  StopMouseFlight();
  SetLandPollHook(nullptr);
  SetSimStreamPoll(nullptr);

  UnloadAllShapes(Shapes());
  Close3D(Scene);
  FreeImageMaps(ImageMaps());
  ResetView(GameView, nullptr);
  TheFlightModel.aircraft = nullptr;
  FreeBattlefieldLoad(ThePersons, world);
  SetSimulatedWorld(nullptr);
  SetGroundWorld(GROUND, nullptr);
  TheFlightModel.world = nullptr;
  SetEventMode(KeyTests, 0xFFFF);

  for (int slot = 0; slot < 8; ++slot) FreeTrailList(ShapeInterp, slot);
  Sound.StopAllSamples();
  Sound.ReleaseSequences(-1);
  Sound.FreeAllSamples();
  Sound.ResetEngineSound();
  // The voices are stopped: nothing follows the world's items any more.
  SetSoundWorldHooks({});
  ClearKnownAC();
  GameView.optionMirror = static_cast<std::uint8_t>(GameView.optionMirror & ~1u);
  LandLive = 0;
  CloseLandStream(LANDSTREAM);

  // The front end's pictures are drawn for the menus' mode: it comes back to
  // it whatever mode the flight flew in.
  if (Screen != nullptr && !InMenuMode(*Screen)) SetDisplayMode(*Screen, kMenuMode);
  if (plainItem.AnimData != nullptr) FreeAnimData(plainItem.AnimData);
  if (rotItem.AnimData != nullptr) FreeAnimData(rotItem.AnimData);
  plainItem.AnimData = rotItem.AnimData = nullptr;
  WorldDone(world);
  if (currentFlight == this) currentFlight = nullptr;
}
