// The home frame of a career or campaign: a page in the right-hand column,
// a tab in the main area, and the flow between them driven by one state byte.
// A page is handed the address of the state byte; it leaves by storing a flow
// state there and closing itself (close code 7), and the frame's child-closed
// handler, FrontEndFlow, opens what comes next. A page that stores a tab code
// and stays open only changes the tab: the frame's switcher item slides the
// old tab out and the new one in.
#pragma once

#include <cstdint>

#include "ui/forms/forms.h"

// Flow states: what a page stores into the frame's state byte. The values
// 1, 3, 4, 5, 6, 7, 11 and 13 are also tab codes (the tab the switcher shows).
inline constexpr std::uint8_t FLOW_HOME_INIT = 0;  // back from the device or preferences dialog
inline constexpr std::uint8_t FLOW_LOAD = 1;
inline constexpr std::uint8_t FLOW_TAKEOFF = 2;
inline constexpr std::uint8_t FLOW_NEWS = 3;
inline constexpr std::uint8_t FLOW_SQUADRON = 4;
inline constexpr std::uint8_t FLOW_GAME_MENU = 5;
inline constexpr std::uint8_t FLOW_HOME = 6;
inline constexpr std::uint8_t FLOW_SAVE = 7;
inline constexpr std::uint8_t FLOW_PREFERENCES = 8;
inline constexpr std::uint8_t FLOW_DEVICES = 9;
inline constexpr std::uint8_t FLOW_NEW_MISSION = 10;
inline constexpr std::uint8_t FLOW_MISSION_CATEGORY = 11;
inline constexpr std::uint8_t FLOW_INTERLUDE = 12;
inline constexpr std::uint8_t FLOW_MISSION_LIST = 13;
// 14 to 17 have no action.
inline constexpr std::uint8_t FLOW_SAVE_PREFS_QUIT = 18;
inline constexpr std::uint8_t FLOW_CLOSE = 19;
inline constexpr std::uint8_t FLOW_MAP = 20;
inline constexpr std::uint8_t FLOW_MARKINGS = 21;
inline constexpr std::uint8_t FLOW_FLIGHT_SETUP = 22;
// Values above this have no action.
inline constexpr std::uint8_t FLOW_LAST = 22;

// Values of the device set-up flag (the device sheet's result byte).
inline constexpr std::uint8_t DEVICE_SETUP_DONE = 1;
inline constexpr std::uint8_t DEVICE_SETUP_CALIBRATE = 3;

// Where the pages stand in the frame's window.
inline constexpr std::int16_t HOME_PAGE_X = 20680;
inline constexpr std::int16_t HOME_PAGE_Y = 0;

// The tab area (the switcher item's rectangle): game modes 0 and 8, and the rest.
inline constexpr std::int16_t HOME_TAB_AREA_08[4] = {5920, 6760, 13560, 12440};
inline constexpr std::int16_t HOME_TAB_AREA[4] = {3400, 5440, 16480, 11360};

// Builders of what the frame opens. A page or dialog is built at a position
// in the frame's window with a pointer to the frame's state byte.
using HomePageBuilder = Sheet* (*)(ScreenXY position, WindowNode* window, std::uint8_t* state);
using HomeDeviceBuilder = Sheet* (*)(ScreenXY position, ScreenXY size, WindowNode* window, std::uint8_t* result);
using HomeControlsBuilder = Sheet* (*)(ScreenXY position, WindowNode* window);

// Every screen the frame reaches, in one table. The pages and tabs of the
// frame itself start as the builders of ui/career/homepages.h; the screens that come
// with other modules (saved games, preferences and devices, new games and
// mission files, the interlude, the maps, the markings, the flight set-up)
// start empty and are filled by their modules' registration. A flow state
// whose builder is empty leaves the frame with its page as it was: the page
// that closed with that state is built again in its place, a tab code changes
// no tab, and nothing is launched. (A builder that is there but returns none,
// for lack of memory, leaves the frame with its tab only.)
struct HomeFrameBuilders {
  // The frame's own pages and tabs.
  HomePageBuilder homePage = nullptr;
  SheetBuilder missionTab = nullptr;
  HomePageBuilder squadronPage = nullptr;
  SheetBuilder squadronTab = nullptr;
  HomePageBuilder newsPage = nullptr;
  SheetBuilder newsTab = nullptr;
  HomePageBuilder gameMenuPage = nullptr;
  SheetBuilder gameMenuTab = nullptr;
  HomePageBuilder missionCategoryPage = nullptr;
  SheetBuilder builtInMissionTab = nullptr;
  // Saved games.
  HomePageBuilder loadPage = nullptr;
  SheetBuilder loadListTab = nullptr;
  HomePageBuilder savePage = nullptr;
  SheetBuilder saveListTab = nullptr;
  // Full-screen dialogs opened as the frame's page at (0, 0).
  HomePageBuilder preferencesDialog = nullptr;
  HomeDeviceBuilder deviceSheet = nullptr;
  HomeControlsBuilder controlsSheet = nullptr;
  // Root screens that replace the frame.
  SheetBuilder missionFileSheet = nullptr;
  SheetBuilder gameKindSheet = nullptr;
  SheetBuilder interludeSheet = nullptr;
  SheetBuilder routeMapSheet = nullptr;
  SheetBuilder markerMapSheet = nullptr;
  SheetBuilder markingsSheet = nullptr;
  SheetBuilder flightSetupSheet = nullptr;
};
// The table in use, for a module to register its own builders field by field.
HomeFrameBuilders& HomeFrameBuilderTable();
// Replaces the whole table (tests); the default table holds the frame's own
// pages and tabs and nothing else.
void SetHomeFrameBuilders(const HomeFrameBuilders& builders);
HomeFrameBuilders DefaultHomeFrameBuilders();

struct HomeFrame : Sheet {
  HomeFrame();
  ~HomeFrame() override;
  // 1 normally; the device sheet stores 3 when the controls must be assigned again.
  std::uint8_t deviceSetup = DEVICE_SETUP_DONE;
  std::uint8_t state = FLOW_HOME;
  // How much of the tab shows: 0 hidden, up to the switcher's height while it
  // slides in; negative while it slides out, counting up to 0.
  std::int32_t slideCounter = 0;
  Sheet* tab = nullptr;
  Sheet* page = nullptr;
  // The tab that replaces the current one once it has slid out and closed.
  SheetBuilder pendingTabBuilder = nullptr;
  // The window the slide last made for the tab; the frame owns it.
  WindowNode tabWindow{};
  SheetItem* switcher = nullptr;
  // The builder and position of the current column page, built again when
  // a state's screen is not there.
  HomePageBuilder pageBuilder = nullptr;
  ScreenXY pagePosition{HOME_PAGE_X, HOME_PAGE_Y};
};

// The frame's builder (none when memory is exhausted).
Sheet* MakeHomeFrame();
// The frame's child-closed handler: turns the state a closing page left into
// the next page, dialog or root screen, and attaches a pending tab once the
// old one has gone.
void FrontEndFlow(Sheet* frame, Sheet* closing);
// Draw callback of the invisible switcher item, run every frame: a tab code
// in the state byte slides the current tab out and its own tab in.
void SwitchHomeTab(Sheet* frame, SheetItem* item);
// The tab builder of a tab code, or none for a state that changes no tab.
SheetBuilder HomeTabBuilder(std::uint8_t state);
