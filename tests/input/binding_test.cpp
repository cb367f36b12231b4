// Binding plug-ins: the hook's identity and layout checks, and the loader's
// fatal messages for plug-ins that do not load, lack the hook or refuse.
#include <dlfcn.h>

#include <functional>
#include <vector>

#include "files/fileman.h"
#include "files/plugin.h"
#include "input/devices.h"
#include "input/devicefixture.h"
#include "platform/osfile.h"
#include "writers.h"
#include "common/fataltext.h"

namespace {

// A caller's stub: the program's head bytes, `entryBytes` of entries, then
// the real-code marker.
struct CallerStub {
  explicit CallerStub(std::size_t entryBytes) : bytes(offsetof(StubBlock, entries) + entryBytes + 18, 0) {
    std::memcpy(bytes.data(), &ProgramStub, offsetof(StubBlock, entries));
    std::memcpy(bytes.data() + offsetof(StubBlock, entries) + entryBytes, STUB_REALCODE, sizeof STUB_REALCODE);
  }
  const DeviceOps* Entries() const {
    return reinterpret_cast<const DeviceOps*>(bytes.data() + offsetof(StubBlock, entries));
  }
  std::vector<UByte, std::allocator<UByte>> bytes;
};

TEST_F(DeviceTest, HookBindsOnlyAMatchingIdentityAndStubLayout) {
  library_ = dlopen(PluginPath("digstick").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library_, nullptr) << dlerror();
  DeviceHookFn hook = HookOf(library_);
  ASSERT_NE(hook, nullptr);
  // Only the hook is exported.
  EXPECT_EQ(dlsym(library_, "PluginDeviceOps"), nullptr);

  std::string otherDate = stubstart2();
  otherDate.replace(otherDate.size() - 11, 11, "Oct 03 1997");
  const char* refused = hook(&slot_, otherDate.c_str());
  ASSERT_NE(refused, nullptr);
  EXPECT_STREQ(refused, stubstart2());
  EXPECT_EQ(slot_.operations, StubTable());

  struct Case {
    std::size_t entryBytes;
    bool binds;
  } cases[] = {{56, false}, {64, true}, {72, false}};  // six, seven, eight entries
  for (const Case& c : cases) {
    CallerStub caller(c.entryBytes);
    slot_.operations = caller.Entries();
    const char* r = hook(&slot_, stubstart2());
    EXPECT_EQ(r == nullptr, c.binds) << c.entryBytes;
    EXPECT_EQ(slot_.operations != caller.Entries(), c.binds) << c.entryBytes;
  }

  // A different head marker tail is refused too.
  CallerStub tail(64);
  tail.bytes[offsetof(StubBlock, entries) - 3] = 0x90;  // the return byte
  slot_.operations = tail.Entries();
  EXPECT_NE(hook(&slot_, stubstart2()), nullptr);
  slot_.operations = StubTable();
}

TEST_F(DeviceTest, EveryPluginBindsToTheProgramStub) {
  for (const char* name : {"ffstick", "anastick", "digstick"}) {
    void* lib = dlopen(PluginPath(name).c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    DeviceSlot s{};
    s.operations = StubTable();
    EXPECT_EQ(HookOf(lib)(&s, stubstart2()), nullptr) << name;
    EXPECT_TRUE(DeviceBound(s)) << name;
    dlclose(lib);
  }
}

// The loader on a small data set: directory 0xC9 holds plug-in files.
class LoaderTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    data_ = root_ + "/data";
    std::filesystem::create_directories(data_ + "/DEVICES");
    os::SetFileRoots(data_, root_ + "/user");
    FILEMAN.Reset();
    Put("ROOTS.DIR", "201 0 DEVICES\n");
    Put("DIR.DIR", mkdata::DirDirBinary({"DIR.DIR", "ROOTS.DIR"}));
    Put("DEVICES/DIR.DIR", mkdata::DirDirBinary({"DIR.DIR", "GOOD.SO", "BADDATE.SO", "NOEXPORT.SO", "MISSING.SO"}));
    std::filesystem::copy_file(PluginPath("ffstick"), data_ + "/DEVICES/GOOD.SO");
    std::filesystem::copy_file(TestPluginPath("baddate"), data_ + "/DEVICES/BADDATE.SO");
    std::filesystem::copy_file(TestPluginPath("noexport"), data_ + "/DEVICES/NOEXPORT.SO");
    FILEMAN.FileManStart();
  }
  void TearDown() override {
    FreePluginLibrary(slot_.lock);
    FILEMAN.Reset();
    os::SetFileRoots("", "");
    DeviceTest::TearDown();
  }
  void Put(const std::string& rel, const std::string& bytes) {
    std::string why;
    ASSERT_TRUE(mkdata::WriteFileAtomic(data_ + "/" + rel, bytes, &why)) << why;
  }
  static std::string FatalText(const std::function<void()>& fn) { return FatalTextOf(fn); }
  std::string Load(FileNum file) {
    return FatalText([&] { LoadPluginLibrary(slot_.lock, 7, stubstart2(), file, stubstart(), slot_); });
  }
  std::string data_;
};

TEST_F(LoaderTest, LoadsAndBindsAPluginByFileNumber) {
  EXPECT_EQ(LoadPluginLibrary(slot_.lock, 7, stubstart2(), 0xC901, stubstart(), slot_), 7);
  EXPECT_NE(slot_.lock.lockstart, nullptr);
  EXPECT_EQ(slot_.lock.locksize, 1);
  EXPECT_TRUE(DeviceBound(slot_));
  // The reserved number loads nothing.
  DeviceSlot other{};
  other.operations = StubTable();
  EXPECT_EQ(LoadPluginLibrary(other.lock, 7, stubstart2(), PLUGIN_NONE, stubstart(), other), 0);
  EXPECT_EQ(other.lock.lockstart, nullptr);
}

TEST_F(LoaderTest, RefusedMissingAndHooklessPluginsAreFatal) {
  const std::string theirs = std::string("TOVAKLIB") + "C:input\\analpub" + "Oct 03 1997";
  EXPECT_EQ(Load(0xC902),
            std::string("Incompatible function from dll. File c902\n") + stubstart2() + "!=" + theirs + "?\n");
  EXPECT_EQ(slot_.operations, StubTable());
  FreePluginLibrary(slot_.lock);
  EXPECT_EQ(Load(0xC903), "Couldn't get function from dll. File c903");
  FreePluginLibrary(slot_.lock);
  // A file that does not load is not looked up in the program's own scope.
  EXPECT_EQ(Load(0xC904), "Couldn't get function from dll. File c904");
  EXPECT_EQ(slot_.lock.lockstart, nullptr);
}

TEST_F(LoaderTest, UnloadingKeepsALibraryWhoseLocksizeIsMinusOne) {
  LoadPluginLibrary(slot_.lock, 0, stubstart2(), 0xC901, stubstart(), slot_);
  const std::string path = os::MapPath(FILEMAN.FileNameFromNumber(0xC901));
  void* held = slot_.lock.lockstart;
  slot_.lock.locksize = -1;
  FreePluginLibrary(slot_.lock);
  EXPECT_EQ(slot_.lock.lockstart, nullptr);
  void* still = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_EQ(still, held);
  if (still != nullptr) {
    dlclose(still);  // the probe's reference
    dlclose(held);   // the one the slot let go of
  }
  EXPECT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST_F(LoaderTest, ClosedSlotsHoldNoDeviceAndAreNotPolled) {
  joy::headless::Plug(joy::headless::Stick{});
  ControlRecord c{};
  ControlRecordInit(c);
  InitDeviceSlots(c);
  c.slots[2].devfile = 0xC901;
  c.slots[2].activeaxes = Uses({0, 1});
  ASSERT_TRUE(LoadInputDevices(c));
  EXPECT_TRUE(DeviceBound(c.slots[2]));
  EXPECT_EQ(c.slots[2].devicekind, 35);
  EXPECT_TRUE(LoadGameDevices(c));
  ASSERT_TRUE(CloseInputDevices(c));
  EXPECT_EQ(c.slots[2].lock.lockstart, nullptr);
  EXPECT_EQ(c.slots[2].lock.locksize, 0);
  EXPECT_EQ(c.slots[2].operations, &NoDeviceOps);
  // The library is gone; nothing may call into it.
  const std::string path = os::MapPath(FILEMAN.FileNameFromNumber(0xC901));
  EXPECT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
  SWord out[2];
  PollDevices(c, Uses({0, 1}), out);
  EXPECT_EQ(out[0], AXIS_NOVALUE);
  EXPECT_EQ(out[1], AXIS_NOVALUE);
  // Loading again binds it afresh.
  ASSERT_TRUE(LoadInputDevices(c));
  EXPECT_TRUE(DeviceBound(c.slots[2]));
  EXPECT_TRUE(CloseInputDevices(c));
}

}  // namespace
