#include "general/settingsquit.h"

#include <string>

#include "general/settingsfile.h"
#include "platform/os.h"
#include "ui/forms/forms.h"

namespace {

bool saveFailed = false;

}  // namespace

void SaveSettingsAndQuit(Sheet* sheet) {
  // The player asked to leave: a settings file that cannot be written keeps
  // its previous contents, the player is told where and why, and the program
  // ends all the same (with a failure status).
  std::string why;
  if (!SaveSettingsFile(&why)) {
    saveFailed = true;
    const std::string text = "The settings could not be written to " + why;
    os::MessageBox(nullptr, text.c_str(), "Settings not saved", os::MB_OK);
  }
  LaunchSheet(sheet, NoSheet);
}

bool SettingsSaveFailed() { return saveFailed; }

void ResetSettingsSaveFailed() { saveFailed = false; }
