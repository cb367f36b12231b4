// The main menu's exit: the settings are written and the program ends after this frame.
#pragma once

struct Sheet;

// Writes the settings file (a failure leaves the old file whole) and launches
// the empty builder, so that no root sheet follows.
void SaveSettingsAndQuit(Sheet* sheet);
