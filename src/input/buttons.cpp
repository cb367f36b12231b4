/*
 * Compares the new button word with the stored one and sends a key event for each bit that
 * changed.
 */
#include "input/keytests.h"
#include "input/plugdevice.h"

Bool ReportButtons(DeviceSlot& dev, ULong word, keytests* keys, const KeyVal3D* block) {
  const ULong changed = word ^ DeviceWord(dev, 0);
  if (keys != nullptr && changed != 0 && keys->ModeIs3D && keys->KeyFake3dThru != nullptr) {
    for (int bit = 0; bit < 32; ++bit) {
      if (((changed >> bit) & 1) == 0) continue;
      const bool on = ((word >> bit) & 1) != 0;
      keys->KeyFake3dThru(*keys, block[bit], on, on);
    }
  }
  // Stored even when nothing was sent, so those changes aren't reported later.
  SetDeviceWord(dev, 0, word);
  return (word & 0x0F) != 0 ? BOOL_TRUE : BOOL_FALSE;
}
