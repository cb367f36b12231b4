#include "general/settingsquit.h"

#include "general/settingsfile.h"
#include "ui/forms.h"

void SaveSettingsAndQuit(Sheet* sheet) {
  // The player asked to leave: a settings file that cannot be written keeps
  // its previous contents, and the program ends all the same.
  SaveSettingsFile();
  LaunchSheet(sheet, NoSheet);
}
