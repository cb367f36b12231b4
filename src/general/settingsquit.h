// The main menu's exit: the settings are written and the program ends after this frame.
#pragma once

struct Sheet;

// Writes the settings file (a failure leaves the old file whole, and is
// shown in a message box naming the file and the reason) and launches the
// empty builder, so that no root sheet follows.
void SaveSettingsAndQuit(Sheet* sheet);
// True once the exit could not write the settings: the program's run then
// ends with a failure status.
bool SettingsSaveFailed();
// For tests.
void ResetSettingsSaveFailed();
