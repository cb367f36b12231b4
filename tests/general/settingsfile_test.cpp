// The settings file: the record, the device part of the control record, the
// locale numbers, and what a damaged or foreign file leaves.
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "general/gamestatefixture.h"
#include "general/recordio.h"
#include "general/settingsquit.h"
#include "ui/forms/forms.h"

namespace {

// A record and a control record with something other than the defaults in every field.
void Unusual(SettingsRecord& s, ControlRecord& c) {
  // Byte i becomes i * 7 + 3 modulo 256: byte 0 is 3, byte 36 is 255, byte 37 wraps to 6. As 7 is
  // odd, no value repeats within 256 bytes, so a byte that is lost, moved or swapped shows in a
  // memcmp.
  auto* b = reinterpret_cast<std::uint8_t*>(&s);
  for (std::size_t i = 0; i < sizeof s; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 3);
  // The reader checks the ranges of the fields from here to optionValue51, so they need values it
  // accepts. The bare pattern would not do: at offset 46 it gives 325 - 256 = 69, outside 0 to 2,
  // and the round trip would come back with a default there.
  s.streamTuning[0] = 0x4000;
  s.streamTuning[1] = 4096;
  s.streamTuning[2] = 20;
  s.streamTuning[3] = 150;
  s.sampleVolume = 10;
  s.engineVolume = 20;
  s.movieVolume = 30;
  s.musicVolume = 127;
  s.timeLimit = 3;
  s.optionValue46 = 0;
  s.optionValue49 = 2;
  s.optionValue51 = 0;
  s.barRows = 2;
  for (int i = 0; i < DEVICE_SLOTS; ++i) {
    DeviceSlot& d = c.slots[i];
    // The reader takes a slot from the file only if DeviceFileAccepted passes its number, so each
    // slot gets a number from the accepted ones.
    d.devfile = i == 0 ? 0xC905 : i == 1 ? DEVFILE_BUILTIN : DEVFILE_FREE;
    d.devicekind = static_cast<std::uint16_t>(0x100 + i);
    // Even slots get 0x80000001. For odd ones the unsigned shift drops the top bit and leaves
    // 0x00000002, so neighbouring slots differ.
    d.activeaxes = 0x80000001u << (i % 2);
    // The value tells slot and position as long as k stays below 16: slot 3, button 5 holds 53.
    for (int k = 0; k < DEVICE_STATE_SIZE; ++k) d.LastButtons[k] = static_cast<std::uint8_t>(i * 16 + k);
  }
  // The axes are filled as raw bytes, whatever their fields mean: byte 20 is 261 - 256 = 5. Tests
  // must therefore compare them with memcmp and not by value.
  auto* a = reinterpret_cast<std::uint8_t*>(c.axes);
  for (std::size_t i = 0; i < sizeof c.axes; ++i) a[i] = static_cast<std::uint8_t>(i * 13 + 1);
}

// Compares field by field, so bytes of the struct outside these four fields cannot make two slots
// differ.
bool SameSlot(const DeviceSlot& a, const DeviceSlot& b) {
  return a.devfile == b.devfile && a.devicekind == b.devicekind && a.activeaxes == b.activeaxes &&
         std::memcmp(a.LastButtons, b.LastButtons, DEVICE_STATE_SIZE) == 0;
}

// The log of the hooks in the device order test. Their lambdas capture nothing and reach it
// through this function. It lives as long as the process, so a test has to clear it before use.
std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

}  // namespace

using SettingsFileTest = GameStateTest;

TEST_F(SettingsFileTest, ARecordAndItsDevicesRoundTripByteForByte) {
  SettingsRecord s;
  ControlRecord c;
  ControlRecordInit(c);
  Unusual(s, c);
  const std::vector<std::uint8_t> bytes = WriteSettingsBody(s, c);
  // 27 bytes of header, 77 of record, 8 slots of 24 and 992 of axes: 27 + 77 + 192 + 992 = 1288.
  ASSERT_EQ(bytes.size(), 1288u);
  // The header is the 27 characters without a terminating zero, so the record starts at offset 27.
  EXPECT_EQ(std::memcmp(bytes.data(), "Tovak Savegame: Oct 03 1997", 27), 0);
  EXPECT_EQ(std::memcmp(bytes.data() + 27, &s, 77), 0);  // the record's own layout, little-endian
  EXPECT_EQ(Get16At(bytes.data(), 104), 0xC905);         // slot 0's file number
  EXPECT_EQ(std::memcmp(bytes.data() + 104 + 8 * 24, c.axes, 992), 0);

  // The targets start from defaults, which differ from what Unusual wrote, so equality below can
  // only come from the reader.
  SettingsRecord r;
  SettingsDefaults(r);
  ControlRecord rc;
  ControlRecordInit(rc);
  ASSERT_TRUE(ReadSettingsBody(bytes.data(), bytes.size(), r, rc));
  EXPECT_EQ(std::memcmp(&r, &s, sizeof s), 0);
  for (int i = 0; i < DEVICE_SLOTS; ++i) EXPECT_TRUE(SameSlot(rc.slots[i], c.slots[i])) << i;
  EXPECT_EQ(std::memcmp(rc.axes, c.axes, sizeof c.axes), 0);
  // Writing the result again also covers file bytes that the comparisons above do not look at.
  EXPECT_EQ(WriteSettingsBody(r, rc), bytes);
}

TEST_F(SettingsFileTest, AFirstStartUsesTheDefaultsAndTheLocaleFile) {
  // A value other than the default, so that the 64 below proves LoadSettings set it.
  Settings.sampleVolume = 0;
  LoadSettings();
  // The unary plus passes a promoted copy. gtest takes its arguments by reference, which a packed
  // member does not allow, and the record has 16-bit fields at odd offsets such as 49.
  EXPECT_EQ(+Settings.sampleVolume, 64);
  EXPECT_EQ(+Settings.musicVolume, 64);
  EXPECT_EQ(+Settings.displayWidth, -640);
  EXPECT_EQ(+Settings.displayDepth, 8);
  EXPECT_EQ(+Settings.displayDriver, -1);
  EXPECT_EQ(+Settings.streamTuning[0], 0x3800);
  EXPECT_EQ(+Settings.optionBits16, 0xC4);
  EXPECT_EQ(Settings.optionBits32 & (1u << 21), 0u);
  EXPECT_EQ(+Settings.optionBits32, 0x7E45E8EBu);
  // Both divisors are the first two locale numbers, locale[0] and locale[1].
  EXPECT_EQ(AltitudeDivisor(Settings), 3048);
  EXPECT_EQ(SpeedDivisor(Settings), 161);
  EXPECT_EQ(+Settings.locale[2], 0);
}

TEST_F(SettingsFileTest, SavedSettingsComeBackAndTheLocaleAlwaysFromItsFile) {
  ControlRecordInit(Controls);
  Unusual(Settings, Controls);
  ASSERT_TRUE(SaveSettingsFile());
  const std::string path = user_ + "/SAVES/settings.cfg";
  const std::vector<std::uint8_t> first = ReadUserFile(path);
  ASSERT_EQ(first.size(), 1288u);
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  // A copy is needed because Settings is reset before the load, to show that the values return
  // from the file.
  const SettingsRecord saved = Settings;
  SettingsDefaults(Settings);
  ControlRecordInit(Controls);
  LoadSettings();
  // 71 is 77 less the three 16-bit locale numbers at the record's end. Those are left out because
  // LoadSettings replaces them from the locale file.
  EXPECT_EQ(std::memcmp(&Settings, &saved, 71), 0);
  // Unusual left the bytes 0xF4 and 0xFB at offsets 71 and 72, so the saved file says 64500 here.
  EXPECT_EQ(+Settings.locale[0], 3048);  // not what the file held
  EXPECT_EQ(+Settings.locale[1], 161);
  EXPECT_EQ(Controls.slots[0].devfile, 0xC905);

  // A failed save leaves the old file whole.
  std::filesystem::create_directories(path + ".tmp");
  // The save goes through the .tmp name, where a directory now stands and cannot be opened for
  // writing. The changed volume makes the new bytes differ from the old ones, so a write to the
  // real file would show.
  Settings.musicVolume = 1;
  EXPECT_FALSE(SaveSettingsFile());
  EXPECT_EQ(ReadUserFile(path), first);
}

TEST_F(SettingsFileTest, AForeignOrShortFileIsIgnoredWhole) {
  SettingsRecord s;
  ControlRecord c;
  ControlRecordInit(c);
  Unusual(s, c);
  std::vector<std::uint8_t> bytes = WriteSettingsBody(s, c);
  // Index 21 is the second digit of the day. Length and contents stay valid, so the header alone
  // decides the refusal.
  bytes[21] = '4';  // "Oct 04 1997"
  std::filesystem::create_directories(user_ + "/SAVES");
  WriteUserFile(user_ + "/SAVES/settings.cfg", bytes);
  LoadSettings();
  SettingsRecord d;
  SettingsDefaults(d);
  EXPECT_EQ(std::memcmp(&Settings, &d, 71), 0);
  EXPECT_EQ(Controls.slots[0].devfile, DEVFILE_FREE);

  bytes = WriteSettingsBody(s, c);
  // An empty file, then one byte short of the header, of the record (103 of 104) and of the whole
  // body. In the last case only a byte of the axes is missing, yet neither the record nor the
  // slots may have changed.
  for (std::size_t n : {std::size_t{0}, std::size_t{26}, std::size_t{27 + 76}, std::size_t{1287}}) {
    SCOPED_TRACE(n);
    SettingsRecord r = d;
    ControlRecord rc;
    ControlRecordInit(rc);
    EXPECT_FALSE(ReadSettingsBody(bytes.data(), n, r, rc));
    EXPECT_EQ(std::memcmp(&r, &d, sizeof d), 0);
    EXPECT_EQ(rc.slots[0].devfile, DEVFILE_FREE);
  }
}

TEST_F(SettingsFileTest, ValuesOutsideTheirRangesTakeTheirDefaults) {
  SettingsRecord s;
  SettingsDefaults(s);
  // Each bad value is replaced by its own field's default, and the rest of the record is still
  // taken. Volumes run from 0 to 127: 128 and 1000 become 64, while the edges 127 and 0 stay.
  s.streamTuning[0] = 0;  // would stall every streamed read
  s.streamTuning[1] = 0;
  s.streamTuning[2] = 60000;
  s.streamTuning[3] = 65535;
  s.sampleVolume = 128;
  s.engineVolume = 127;
  s.movieVolume = 1000;
  s.musicVolume = 0;
  s.timeLimit = 4;
  s.optionValue46 = 5;
  s.optionValue49 = 3;
  s.optionValue51 = 9;
  ControlRecord c;
  ControlRecordInit(c);
  std::vector<std::uint8_t> bytes = WriteSettingsBody(s, c);
  SettingsRecord r;
  ASSERT_TRUE(ReadSettingsBody(bytes.data(), bytes.size(), r, c));
  EXPECT_EQ(+r.streamTuning[0], 0x3800);
  EXPECT_EQ(+r.streamTuning[1], 2048);
  EXPECT_EQ(+r.streamTuning[2], 13);
  EXPECT_EQ(+r.streamTuning[3], 300);
  EXPECT_EQ(+r.sampleVolume, 64);
  EXPECT_EQ(+r.engineVolume, 127);
  EXPECT_EQ(+r.movieVolume, 64);
  EXPECT_EQ(+r.musicVolume, 0);
  EXPECT_EQ(+r.timeLimit, 0);
  EXPECT_EQ(+r.optionValue46, 2);
  EXPECT_EQ(+r.optionValue49, 1);
  EXPECT_EQ(+r.optionValue51, 1);

  // The three choices at the edges of 0 to 2, as the file holds them.
  struct Choice {
    // The offset counts from the start of the record and the width is in bytes. What is stored
    // goes into the file, and read is the value expected after loading.
    std::size_t offset, width;
    std::uint16_t stored, read;
  } choices[] = {
      {46, 1, 0, 0}, {46, 1, 2, 2}, {46, 1, 3, 2}, {46, 1, 0xFF, 2},   // a signed byte: -1
      {49, 2, 0, 0}, {49, 2, 2, 2}, {49, 2, 3, 1}, {49, 2, 0x100, 1},  // the high byte counts
      {51, 2, 0, 0}, {51, 2, 2, 2}, {51, 2, 9, 1}, {51, 2, 0xFFFF, 1},
  };
  SettingsDefaults(s);
  for (const Choice& k : choices) {
    SCOPED_TRACE(testing::Message() << "+" << k.offset << " = " << k.stored);
    bytes = WriteSettingsBody(s, c);
    // Low byte first, behind the 27 header bytes. For 0x100 the low byte is 0, which alone would
    // pass as a valid choice; with the high byte it is 256 and becomes 1. A one-byte field must
    // not touch the next byte, which belongs to something else.
    bytes[27 + k.offset] = static_cast<std::uint8_t>(k.stored);
    if (k.width == 2) bytes[27 + k.offset + 1] = static_cast<std::uint8_t>(k.stored >> 8);
    ASSERT_TRUE(ReadSettingsBody(bytes.data(), bytes.size(), r, c));
    // Writing the record back lets the table check the result by offset, with no need to name the
    // fields.
    std::vector<std::uint8_t> again = WriteSettingsBody(r, c);
    const unsigned read = k.width == 1 ? again[27 + k.offset] : Get16At(again.data(), 27 + k.offset);
    EXPECT_EQ(read, k.read);
  }
}

TEST_F(SettingsFileTest, ASettingsFileThatIsNoRegularFileIsIgnored) {
  std::filesystem::create_directories(user_ + "/SAVES");
  const std::string path = user_ + "/SAVES/settings.cfg";
  for (const char* kind : {"fifo", "directory"}) {
    SCOPED_TRACE(kind);
    // Clears what the previous round left, as the fifo would block the directory of the same name.
    std::filesystem::remove_all(path);
    if (std::string(kind) == "fifo")
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);  // no writer: an open to read would wait for ever
    else
      std::filesystem::create_directories(path);
    // Neither value is a default, so the checks can tell a reset record (64) from a control record
    // that was left alone.
    Settings.musicVolume = 5;
    Controls.slots[0].devfile = 0xC905;
    LoadSettings();
    EXPECT_EQ(+Settings.musicVolume, 64);
    EXPECT_EQ(Controls.slots[0].devfile, 0xC905);  // the devices were not read again
  }
  std::filesystem::remove_all(path);
}

// The high byte 0xC9 stands for the plug-in directory and the low byte is the index in its list:
// 0xC905 is entry 5, and entry 0 is the list.
TEST_F(SettingsFileTest, OnlyListedPlugInsAreTakenFromTheFile) {
  struct Case {
    std::uint16_t devfile;
    bool accepted;
  } cases[] = {
      {DEVFILE_FREE, true}, {DEVFILE_BUILTIN, true}, {0xC905, true},
      {0xC913, true},       {0xC906, false},  // listed, but the file is not there
      {0xC914, false},                        // past the directory's list
      {0xC9FF, false},      {0xC900, false},  // the list itself
      {0x7131, false},                        // a file of another directory
      {0xC800, false},
  };
  for (const Case& c : cases) EXPECT_EQ(DeviceFileAccepted(c.devfile), c.accepted) << std::hex << c.devfile;

  // A corrupt file number in the file: the slot starts with its current device.
  SettingsRecord s;
  SettingsDefaults(s);
  ControlRecord saved;
  ControlRecordInit(saved);
  // Slot 0 is refused and slot 1 is valid, which shows that refusal works per slot. The refused
  // slot keeps its whole current state, so its kind stays 1 and does not become the file's 9.
  saved.slots[0].devfile = 0xC9FF;
  saved.slots[0].devicekind = 9;
  saved.slots[1].devfile = 0xC905;
  saved.slots[1].devicekind = 8;
  const std::vector<std::uint8_t> bytes = WriteSettingsBody(s, saved);
  ControlRecord now;
  ControlRecordInit(now);
  now.slots[0].devfile = DEVFILE_STANDARD;
  now.slots[0].devicekind = 1;
  ASSERT_TRUE(ReadSettingsBody(bytes.data(), bytes.size(), s, now));
  EXPECT_EQ(now.slots[0].devfile, DEVFILE_STANDARD);
  EXPECT_EQ(now.slots[0].devicekind, 1);
  EXPECT_EQ(now.slots[1].devfile, 0xC905);
  EXPECT_EQ(now.slots[1].devicekind, 8);
}

TEST_F(SettingsFileTest, ListedFilesOfThePlugInDirectoryThatAreNoPlugInsAreRefused) {
  // The data set's own layout: the preload list beside the device files.
  std::vector<std::string> names = {"DIR.DIR"};
  // The position in names is the low byte of the file number, so DEV12.DAT is 0xC90C. Entries 5
  // and 9 are renamed below.
  for (int i = 1; i <= 0x13; ++i) names.push_back("DEV" + std::to_string(i) + ".DAT");
  names[0x05] = "EXTRA.so";  // a further plug-in, marked by its name
  names[0x09] = "PRELOAD.LST";
  PutDirDir("PLUGINS", names);
  // Every listed file exists here, so a refusal cannot come from a missing file. 0xC90B and 0xC90C
  // also share the .DAT ending, so only their numbers set them apart.
  for (int i = 1; i <= 0x13; ++i) Put("PLUGINS/" + names[i], "bytes");
  // The file manager has to start again after the list and files are written, so that it works
  // from the new directory.
  FILEMAN.Reset();
  FILEMAN.FileManStart();
  struct Case {
    std::uint16_t devfile;
    bool accepted;
  } cases[] = {
      {0xC909, false}, {0xC908, false}, {0xC90B, false}, {0xC90F, false},  // data files
      {0xC90C, true},  {0xC90D, true},  {0xC90E, true},  {0xC913, true},   // the device files
      {0xC905, true},
  };
  for (const Case& c : cases) EXPECT_EQ(DeviceFileAccepted(c.devfile), c.accepted) << std::hex << c.devfile;

  // A slot naming the preload list starts with the default device instead.
  SettingsRecord s;
  SettingsDefaults(s);
  ControlRecord saved;
  ControlRecordInit(saved);
  saved.slots[0].devfile = 0xC909;
  const std::vector<std::uint8_t> bytes = WriteSettingsBody(s, saved);
  ControlRecord now;
  ControlRecordInit(now);
  now.slots[0].devfile = DEVFILE_STANDARD;
  ASSERT_TRUE(ReadSettingsBody(bytes.data(), bytes.size(), s, now));
  EXPECT_EQ(now.slots[0].devfile, DEVFILE_STANDARD);
}

TEST_F(SettingsFileTest, SlotsOfTheKeptDeviceKeepTheirValues) {
  SettingsRecord s;
  SettingsDefaults(s);
  ControlRecord saved;
  ControlRecordInit(saved);
  // Slot 0 has the kept device in the file, slot 1 will have it in the current record, and slot 2
  // has it in neither. Either side is enough to protect a slot, so only slot 2 takes the file's
  // values.
  for (int i = 0; i < 3; ++i) {
    saved.slots[i].devfile = i == 0 ? DEVFILE_KEEPCURRENT : 0xC913;
    saved.slots[i].devicekind = 50;
    saved.slots[i].activeaxes = 0xFF;
    saved.slots[i].LastButtons[0] = 50;
  }
  const std::vector<std::uint8_t> bytes = WriteSettingsBody(s, saved);
  ControlRecord now;
  ControlRecordInit(now);
  now.slots[0].devfile = 0xC913;               // the file has 0xC90A here
  now.slots[1].devfile = DEVFILE_KEEPCURRENT;  // the slot holds it now
  // 7 and 3 mark the current values against the file's 50 and 0xFF, so each check shows which side
  // won.
  for (DeviceSlot& d : now.slots) d.devicekind = 7, d.activeaxes = 3;
  ASSERT_TRUE(ReadSettingsBody(bytes.data(), bytes.size(), s, now));
  EXPECT_EQ(now.slots[0].devfile, 0xC913);
  EXPECT_EQ(now.slots[0].devicekind, 7);
  EXPECT_EQ(now.slots[1].devfile, DEVFILE_KEEPCURRENT);
  EXPECT_EQ(now.slots[1].activeaxes, 3u);
  EXPECT_EQ(now.slots[2].devfile, 0xC913);
  EXPECT_EQ(now.slots[2].devicekind, 50);
  EXPECT_EQ(now.slots[2].LastButtons[0], 50);
}

TEST_F(SettingsFileTest, DevicesAreClosedReloadedAndGivenTheirAxesInOrder) {
  Calls().clear();
  ControlDeviceHooks h;
  // The comma operator logs the call first and then returns true as the hook's result.
  h.closeInputDevices = [](ControlRecord&) { return Calls().push_back("close"), true; };
  h.loadInputDevices = [](ControlRecord& c) {
    return Calls().push_back("load " + std::to_string(c.slots[0].devfile) + " axis " +
                             std::to_string(c.axes[3].position)),
           true;
  };
  h.loadGameDevices = [](ControlRecord& c) {
    return Calls().push_back("game axis " + std::to_string(c.axes[3].position)), true;
  };
  SetControlDeviceHooks(h);
  SetSettingsVolumeHook([](int sample, int music, int engine, int movie, int keep) {
    Calls().push_back("volumes " + std::to_string(sample) + " " + std::to_string(music) + " " + std::to_string(engine) +
                      " " + std::to_string(movie) + " " + std::to_string(keep));
  });
  SettingsRecord s;
  SettingsDefaults(s);
  // Four different volumes, because the hook takes them as sample, music, engine, movie, and a
  // swapped pair would otherwise go unseen.
  s.sampleVolume = 1, s.musicVolume = 2, s.engineVolume = 3, s.movieVolume = 4;
  ControlRecord c;
  ControlRecordInit(c);
  c.slots[0].devfile = 0xC905;
  c.axes[3].position = 77;
  const std::vector<std::uint8_t> bytes = WriteSettingsBody(s, c);
  // Sets the axes back, so that axis 3 reads 0 until the file's 77 is stored.
  ControlRecordInit(Controls);
  ASSERT_TRUE(ReadSettingsBody(bytes.data(), bytes.size(), Settings, Controls));
  // 51461 is 0xC905. The input devices load while axis 3 is still 0, and the game devices load
  // once it is 77, so the axes are stored between the two. The volumes follow last.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"close", "load 51461 axis 0", "game axis 77", "volumes 1 2 3 4 1"}));
}

TEST_F(SettingsFileTest, LocaleNumbersAreReadWithinTheirFile) {
  struct Case {
    std::string text;
    std::uint16_t n[3];
  } cases[] = {
      {"3048 161 0", {3048, 161, 0}},
      {"\r\n  10000\t6\n\n2\n", {10000, 6, 2}},
      {"12", {12, 0, 0}},
      {"", {0, 0, 0}},
      {"7 8", {7, 8, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SettingsRecord s;
    SettingsDefaults(s);
    // Only the text's own bytes: a digit past them must not be read.
    std::vector<std::uint8_t> bytes(c.text.begin(), c.text.end());
    // The length passed on leaves this digit out. A reader that ran past the end would turn "7 8"
    // into 7 and 89, and "12" into 129. Numbers the text lacks become 0.
    bytes.push_back('9');
    ReadLocaleNumbers(bytes.data(), c.text.size(), s);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(+s.locale[i], c.n[i]) << i;
  }
}

TEST_F(SettingsFileTest, TheExitWritesTheSettingsAndLaunchesNoSheet) {
  Settings.musicVolume = 99;
  // Cleared first, so that NoSheet below must come from the call. It is cleared again afterwards
  // because Launch is global and outlives the test.
  Launch.builder = nullptr;
  SaveSettingsAndQuit(nullptr);
  EXPECT_EQ(Launch.builder, &NoSheet);
  Launch.builder = nullptr;
  const std::vector<std::uint8_t> bytes = ReadUserFile(user_ + "/SAVES/settings.cfg");
  ASSERT_EQ(bytes.size(), 1288u);
  // musicVolume is at offset 59 of the record, so at 27 + 59 = 86 in the file.
  EXPECT_EQ(Get16At(bytes.data(), 27 + 59), 99);
}
