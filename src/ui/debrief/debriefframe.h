// The frames shown after a flight (the combat report, the outcome, the next
// mission and the end of a career) are built alike: a full-screen frame with
// a page of buttons in its right-hand column and a tab in its main area.
//
// The frame keeps a state byte that its page writes before it closes (6 when
// the frame is built: "show the page"). An invisible switcher item, drawn on
// every frame, builds the tab on the first draw and slides it in over the
// area it covers; a tab asked for again slides out first and the new one
// replaces it. When the page closes, the frame acts on the code it left:
// 6 builds the page again, the frame's own continue action takes the others.
#pragma once

#include <cstdint>

#include "graphics/wrapper.h"
#include "ui/forms/forms.h"
#include "ui/career/hotspotpage.h"

// The state byte: the page is to be (re)built, and the code of a frame whose
// tab has been built and is idle.
inline constexpr std::uint8_t FRAME_SHOW_PAGE = 6;
inline constexpr std::uint8_t FRAME_IDLE = 0;
// The code the continue buttons store.
inline constexpr std::uint8_t FRAME_CONTINUE = 5;

// Where every frame's page stands in its window, and the area its tabs slide
// into (their items count from the area's top-left corner).
inline constexpr ScreenXY DEBRIEF_PAGE_POSITION{20680, 0};
inline constexpr std::int16_t DEBRIEF_TAB_AREA[4] = {560, 5440, 16480, 11360};
// The button face the outcome and career-end frames draw under their page's
// one button.
inline constexpr std::int16_t DEBRIEF_BUTTON_FACE[4] = {21240, 400, 4080, 4000};
// The player's name box of the combat report and the next-mission frame.
inline constexpr std::int16_t DEBRIEF_NAME_BOX[4] = {17920, 16720, 7880, 2320};

using PageBuilder = Sheet* (*)(ScreenXY position, WindowNode* parent, std::uint8_t* state);

struct DebriefFrame;
// What a frame does with the code its closing page left, for every code but
// FRAME_SHOW_PAGE (which builds the page again). Launching the next screen
// replaces the frame: the action then returns false and the frame is gone.
using FrameCodeAction = bool (*)(DebriefFrame* frame, std::uint8_t code);

struct DebriefFrame : Sheet {
  // The frame's window is the screen's root window.
  DebriefFrame();
  // The children go first (their closing starts nothing new), then the
  // window the slide kept for the tab.
  ~DebriefFrame() override;

  std::uint8_t state = FRAME_SHOW_PAGE;
  // How much of the tab shows: 0 for a tab to slide in from the start, up to
  // the area's height; negative while it slides out.
  std::int32_t slideCounter = 0;
  Sheet* tab = nullptr;
  Sheet* page = nullptr;
  // The tab that replaces the current one once it has slid out and closed,
  // and what built the current one.
  SheetBuilder pendingTabBuilder = nullptr;
  SheetBuilder tabBuilder = nullptr;
  // The window the slide last made for the tab; the frame owns it.
  WindowNode slideWindow{};

  // What this kind of frame builds and does.
  SheetBuilder tabFactory = nullptr;
  PageBuilder pageBuilder = nullptr;
  FrameCodeAction codeAction = nullptr;
  // A page that could not be attached yet (the frame's one pending child was
  // taken in the same frame): the switcher attaches it on a later frame.
  Sheet* waitingPage = nullptr;
};

// Gives a frame its kind: the tab factory, the page builder, the action on
// the page's codes, and the background picture. The child-closed notice is
// DebriefFrameChildClosed.
void SetUpDebriefFrame(DebriefFrame* frame, std::uint16_t background, SheetBuilder tabFactory, PageBuilder pageBuilder,
                       FrameCodeAction codeAction);
// Builds a page with the frame's page builder at the page position and
// attaches it: beside the tab when there is one, else as the first child.
// A page that cannot be attached in this frame waits for the switcher.
void OpenDebriefPage(DebriefFrame* frame);
// Adds the invisible switcher item (drawn every frame, no redraw counting)
// with its draw callback; DrawDebriefSwitcher unless another is given.
SheetItem* AddDebriefSwitcher(DebriefFrame* frame, ItemCallback draw = nullptr);
// Adds the button face drawn under the page's one button.
SheetItem* AddDebriefButtonFace(DebriefFrame* frame);
// Adds the player's name box, drawn by DrawPilotNameBox.
SheetItem* AddDebriefNameBox(DebriefFrame* frame, const std::int16_t rect[4] = DEBRIEF_NAME_BOX);

// The switcher's step, every frame: with the state byte at FRAME_SHOW_PAGE
// the frame's tab is built and attached beside the page (or the current one
// asked to slide out, to be replaced), and the state becomes FRAME_IDLE; then
// the tab slides one step.
void DrawDebriefSwitcher(Sheet* frame, SheetItem* item);
// The frame's child-closed notice: a closing page is forgotten and its code
// acted on (FRAME_SHOW_PAGE: a new page; any other: the frame's action); a
// closing tab with a replacement waiting is replaced.
void DebriefFrameChildClosed(Sheet* frame, Sheet* closing);
// The handling of a closing tab alone (for frames whose page handling is
// their own): the replacement built and attached when one waits.
void ReplaceClosedTab(DebriefFrame* frame, Sheet* closing);
// Attaches a new child of the frame: beside its children, or as the first.
// False when the frame's one pending child is taken this frame.
bool AttachToDebriefFrame(DebriefFrame* frame, Sheet* child);
// Builds a tab and attaches it as the frame's tab. False when the frame's one
// pending child is taken this frame (the caller asks again on a later frame);
// a builder that returns none leaves the frame without a tab.
bool AttachDebriefTab(DebriefFrame* frame, SheetBuilder builder);
// Closes the current tab at once (close code 7) and forgets it first, so that
// its closing starts nothing: a waiting tab is attached by the next step.
void CloseDebriefTabNow(DebriefFrame* frame);
// Attaches a new page of the frame now or, when the frame's pending child is
// taken, keeps it until the switcher can attach it.
void AttachDebriefPage(DebriefFrame* frame, Sheet* page);
// Attaches a page that waited for the frame's pending child, when it can.
void AttachWaitingPage(DebriefFrame* frame);

// A page of the frame's right-hand column: its own window at the position,
// the frame's state byte, a background picture, and it closes with its
// frame. Buttons are hot-spots (AddHotSpot) that store a code and close it.
HotSpotPage* NewDebriefPage(ScreenXY position, WindowNode* parent, std::uint8_t* state, std::uint16_t picture);
// A tab with its background picture that closes with its frame.
Sheet* NewDebriefTab(std::uint16_t picture);

// The player's name from the mission record, in the mode's colours, into the
// item's rectangle of the frame's window.
void DrawPilotNameBox(Sheet* frame, SheetItem* item);

// The record's picture word at `offset`, or no picture when the data set
// lacks the file (the frames then show their texts without it).
std::uint16_t RecordPicture(int offset);
