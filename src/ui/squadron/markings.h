// The markings screen: the six paint choices of each pilot of the squadron,
// shown on a turning model of the squadron's aircraft type.
//
// The screen edits the working roster: the choices on the screen are stored
// into a pilot's working entry when the player switches pilots and says yes,
// applies them to a group, or accepts; only an accepted exit copies the
// working roster into the squadron roster.
#pragma once

#include <cstdint>

#include "files/fileman.h"
#include "text/textformat.h"
#include "ui/forms/forms.h"

struct CommsSession;
struct MissionRecord;

Sheet* MakeMarkingsSheet();
// The multiplayer session's sheet, launched when the markings screen is left
// in a session (game mode 6); none until the session screens register it.
void SetSessionSheetBuilder(SheetBuilder builder);

// The key-event block and the question boxes' pictures (the markings
// pictures are the mission record's MR_PICTURE_MARKINGS and
// MARKINGS_SESSION_PICTURE).
inline constexpr FileNum MARKINGS_KEY_EVENTS = 29954;
inline constexpr FileNum MARKINGS_BOX_STAFFEL = 25970;
inline constexpr FileNum MARKINGS_BOX_FLIGHT = 25971;
inline constexpr FileNum MARKINGS_BOX_SQUADRON = 25972;

// The six choices in the screen's order, as bytes of a pilot record.
inline constexpr int PAINT_CHOICES = 6;
inline constexpr int PAINT_CHOICE_BYTE[PAINT_CHOICES] = {15, 16, 17, 18, 14, 19};
// The group that is the whole squadron; 0 to 2 are the flights.
inline constexpr std::int16_t MARKINGS_SQUADRON_GROUP = 3;

// The question a message box of the screen is asking.
enum class MarkingsQuestion : std::uint8_t { None, SwitchPilot, ApplyToGroup, Accept };

struct MarkingsSheet : Sheet {
  ~MarkingsSheet() override;
  std::uint8_t answer = 0;       // the open box's answer: 1 yes
  std::uint8_t previewType = 0;  // the aircraft type the model shows
  std::int16_t questionGroup = 0;
  TextRef questionText = 0;  // the pilot-switch question, a permanent text
  std::int32_t choices[PAINT_CHOICES] = {};
  Sheet* preview = nullptr;
  Sheet* box = nullptr;  // the open question's box
  MarkingsQuestion question = MarkingsQuestion::None;
};

// The screen's pilots: the current one (a roster index), the one a switch
// goes to, and the group (0 to 2 a flight, 3 the whole squadron).
struct MarkingsPilots {
  std::int16_t current = 0;
  std::int16_t next = 0;
  std::int16_t group = 0;
};
MarkingsPilots& MarkingsPilotState();

// Pilots per flight as the record holds it, within what the roster holds.
int MarkingsFlightStride(const MissionRecord& record);

// Navigation with n pilots a flight: the whole squadron steps through 0 to
// 2n, a flight wraps within its own n pilots.
int NextMarkingsPilot(int current, int group, int n);
int PreviousMarkingsPilot(int current, int group, int n);
int NextMarkingsGroup(int group);
int PreviousMarkingsGroup(int group);
// The pilot a group starts at.
int FirstPilotOfGroup(int group, int n);

// The aircraft type that follows `type` in a game mode; types above 7 stay.
std::uint8_t NextPreviewType(std::uint8_t type, std::uint8_t mode);

// Pilot `pilot`'s six paint bytes of the working roster, in the screen's order,
// and the same stored back.
void LoadPaintChoices(const MissionRecord& record, int pilot, std::int32_t* choices);
void StorePaintChoices(MissionRecord& record, int pilot, const std::int32_t* choices);
bool PaintChoicesMatch(const MissionRecord& record, int pilot, const std::int32_t* choices);
// Copies the paint bytes of the group's first working pilot to the group's
// other pilots: flight g from g x n to g x n + 1 .. g x n + n - 1, the whole
// squadron from pilot 0 to pilots 1 .. 3n - 1.
void ApplyPaintToGroup(MissionRecord& record, int group, int n);
// Whether any working pilot's paint differs from the squadron roster's.
bool WorkingPaintChanged(const MissionRecord& record);

// The announcement that this player has left the markings screen (state 0).
// It goes to the other players through the sender the session registers,
// and only while a session runs; without one nothing is sent.
using MarkingsStateSender = void (*)(CommsSession& session, int state);
void SetMarkingsStateSender(MarkingsStateSender sender);
void SendMarkingsState(CommsSession& session, int state);
