// What the preference screens share: the working copy of the settings that
// every panel edits, the settings fields by the names the panels know them
// by, the base of a panel with a window of its own, and the look of a button
// painted into a panel's picture.
#pragma once

#include <cstdint>

#include "H/analpub.h"
#include "general/recordio.h"
#include "general/settings.h"
#include "hardware/ddrwinit.h"
#include "ui/forms/forms.h"

// Whoever opens a preference panel first copies the whole settings record
// into this; the panels edit the copy and commit it on acceptance.
inline SettingsRecord& SettingsWorkCopy = SettingsCopy;
inline void FillSettingsWorkCopy() { SettingsWorkCopy = Settings; }
// All 77 bytes, the eight device option words among them.
inline void CommitSettingsWorkCopy() { Settings = SettingsWorkCopy; }

// The option set of device slot 0 (the first of the eight option words).
inline AxisUsesField DeviceOptionSet(const SettingsRecord& s) { return Get32At(s.screenBytes, 0); }
inline void SetDeviceOptionSet(SettingsRecord& s, AxisUsesField v) { Put32At(s.screenBytes, 0, v); }

// The flight option bits (+40), the 24 difficulty bits (+42 to +44) and the
// eight 3-D detail bits (+45), which share the 32-bit word at +42.
inline std::uint16_t FlightParams(const SettingsRecord& s) { return s.optionBits16; }
inline void FlipFlightParam(SettingsRecord& s, int bit) {
  s.optionBits16 = static_cast<std::uint16_t>(s.optionBits16 ^ (1u << bit));
}
inline std::uint32_t GameDifficulty(const SettingsRecord& s) { return s.optionBits32 & 0x00FFFFFFu; }
inline void FlipGameDifficulty(SettingsRecord& s, int bit) { s.optionBits32 ^= (1u << bit) & 0x00FFFFFFu; }
inline std::uint8_t Detail3D(const SettingsRecord& s) { return static_cast<std::uint8_t>(s.optionBits32 >> 24); }
inline void FlipDetail3D(SettingsRecord& s, int bit) { s.optionBits32 ^= (1u << (24 + bit)) & 0xFF000000u; }
// Copies the flight and difficulty bits, leaving the detail byte.
inline void CopyOptionBits(SettingsRecord& to, const SettingsRecord& from) {
  to.optionBits16 = from.optionBits16;
  to.optionBits32 = (to.optionBits32 & 0xFF000000u) | (from.optionBits32 & 0x00FFFFFFu);
}
// The two small numbers of the difficulty panel and the pixel size, 0 to 2.
// (By value: the record is packed, so its 16-bit fields may not be aligned.)
inline std::int8_t TargetSize(const SettingsRecord& s) { return s.optionValue46; }
inline void SetTargetSize(SettingsRecord& s, std::int8_t v) { s.optionValue46 = v; }
inline std::uint16_t AutopilotSkill(const SettingsRecord& s) { return s.optionValue49; }
inline void SetAutopilotSkill(SettingsRecord& s, std::uint16_t v) { s.optionValue49 = v; }
inline std::int16_t PixelSize(const SettingsRecord& s) { return static_cast<std::int16_t>(s.optionValue51); }
inline void SetPixelSize(SettingsRecord& s, std::int16_t v) { s.optionValue51 = static_cast<std::uint16_t>(v); }

// The display mode the settings name.
inline ScreenMode SettingsScreenMode(const SettingsRecord& s) {
  return ScreenMode{s.displayWidth, static_cast<std::int16_t>(s.displayDepth), s.displayDriver};
}
inline void SetSettingsScreenMode(SettingsRecord& s, ScreenMode m) {
  s.displayWidth = m.width;
  s.displayDepth = static_cast<std::uint16_t>(m.bits);
  s.displayDriver = m.driver;
}

// A preference screen with a window of its own over (position, size) of the
// parent window, its origin at the top-left corner. Without a parent window
// it has none (and is never drawn).
class PrefsSheet : public Sheet {
 public:
  PrefsSheet(ScreenXY position, ScreenXY size, WindowNode* parent, std::uint16_t picture);
  ~PrefsSheet() override;

  WindowNode ownWindow{};
  bool hasOwnWindow = false;
};

// A button whose art is in the sheet's picture: while the sheet takes the
// input the picture is restored under it; while a child of the sheet has it,
// the box is filled with colour 48 (greyed); selected, filled with colour 16.
void DrawPictureButton(Sheet* sheet, SheetItem* item);
void DrawPictureButtonSelected(Sheet* sheet, SheetItem* item);

// Prints a text in a box of the sheet's window (nothing without a window or
// a printer).
void PrintInBox(Sheet* sheet, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint16_t flags,
                UITextRef text, FileNum font, std::uint8_t colour);
