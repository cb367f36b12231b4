// Key tables: the input is read as the key-event table, the key-code table
// and the flight's key map, and events are matched against them.
#include <cstdint>

#include "fuzz/fuzzdata.h"
#include "input/keytests.h"
#include "ui/forms/forms.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool once = [] {
    fuzz::PutDataSet({{0x75, "KEYS", {"DIR.DIR", "FLIGHT.MAP"}}});
    return true;
  }();
  (void)once;
  fuzz::PutFile(fuzz::Game().data + "/KEYS/FLIGHT.MAP", data, size);
  fuzz::Refused([&] {
    const KeyEventTable events = ReadKeyEventTable(data, size);
    SetSharedKeyTables(events, ReadKeyCodeTable(data, size));
    for (int code = 0; code < 256; code += 3)
      for (int shifts : {0x00, 0x01, 0xC0, 0x3C, 0xFF}) {
        UIKeyEvent e{};
        e.keycode = static_cast<std::uint8_t>(code);
        e.keyshifts = static_cast<std::uint8_t>(shifts);
        e.keyhit = static_cast<std::uint8_t>(code % 5);
        MatchKeyEvent(events, e);
        KeyCodeEvent(e);
      }
    FILEMAN.FileManStart();
    LoadKeyMap(KeyTests, MakeFileNum(0x75, 1));
    for (int action = 0; action < keyVal3D_MAX; action += 2) KeyPressedOrHeld(KeyTests, static_cast<KeyVal3D>(action));
  });
  return 0;
}
