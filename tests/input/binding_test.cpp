// Binding plug-ins: the hook's identity and layout checks, and the loader's
// fatal messages for plug-ins that do not load, lack the hook or refuse.
#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "files/elfcheck.h"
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

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file offset of a dynamic table of a library of this machine, read
// with the system's own ELF declarations (independent of the check).
// A dynamic entry's value, its pointer or its size (0 without the entry).
std::uint64_t DynamicValue(const std::vector<std::uint8_t>& b, std::int64_t tag) {
  ElfW(Ehdr) eh;
  std::memcpy(&eh, b.data(), sizeof eh);
  std::vector<ElfW(Phdr)> ph(eh.e_phnum);
  std::memcpy(ph.data(), b.data() + eh.e_phoff, ph.size() * sizeof(ElfW(Phdr)));
  for (const ElfW(Phdr) & p : ph) {
    if (p.p_type != PT_DYNAMIC) continue;
    for (std::size_t at = p.p_offset; at + sizeof(ElfW(Dyn)) <= p.p_offset + p.p_filesz; at += sizeof(ElfW(Dyn))) {
      ElfW(Dyn) d;
      std::memcpy(&d, b.data() + at, sizeof d);
      if (d.d_tag == tag) return d.d_un.d_val;
    }
  }
  return 0;
}

std::size_t DynamicTableOffset(const std::vector<std::uint8_t>& b, std::int64_t tag) {
  ElfW(Ehdr) eh;
  std::memcpy(&eh, b.data(), sizeof eh);
  std::vector<ElfW(Phdr)> ph(eh.e_phnum);
  std::memcpy(ph.data(), b.data() + eh.e_phoff, ph.size() * sizeof(ElfW(Phdr)));
  const ElfW(Addr) vaddr = DynamicValue(b, tag);
  for (const ElfW(Phdr) & p : ph)
    if (vaddr != 0 && p.p_type == PT_LOAD && vaddr >= p.p_vaddr && vaddr < p.p_vaddr + p.p_filesz)
      return p.p_offset + (vaddr - p.p_vaddr);
  return 0;
}

// The file offset of relocation `index` of the table, or of the last but one
// where the table is shorter (its length depends on how the library was
// built): the damage that starts there reaches into the next one.
// Where the file's last loadable segment ends. A build with debug information
// puts its sections after that, so a cut made relative to the file's size can
// fall in bytes the loader never maps.
std::size_t LoadableEnd(const std::vector<std::uint8_t>& b) {
  ElfW(Ehdr) eh;
  std::memcpy(&eh, b.data(), sizeof eh);
  std::vector<ElfW(Phdr)> ph(eh.e_phnum);
  std::memcpy(ph.data(), b.data() + eh.e_phoff, ph.size() * sizeof(ElfW(Phdr)));
  std::size_t end = 0;
  for (const ElfW(Phdr) & p : ph)
    if (p.p_type == PT_LOAD) end = std::max<std::size_t>(end, p.p_offset + p.p_filesz);
  return end;
}

std::size_t RelocationOffset(const std::vector<std::uint8_t>& b, std::size_t index) {
  const std::size_t count = DynamicValue(b, DT_RELASZ) / sizeof(ElfW(Rela));
  if (count >= 2 && index > count - 2) index = count - 2;
  return DynamicTableOffset(b, DT_RELA) + index * sizeof(ElfW(Rela));
}

void Damage(std::vector<std::uint8_t>& b, std::size_t at) {
  ASSERT_GT(at, 0u);
  for (std::size_t i = 0; i < 15; ++i) b[at + i] = 0xA5;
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
  EXPECT_EQ(Load(0xC903),
            std::string("Couldn't get function from dll. File c903\n") + FILEMAN.FileNameFromNumber(0xC903));
  FreePluginLibrary(slot_.lock);
  // A file that does not load is not looked up in the program's own scope.
  EXPECT_EQ(Load(0xC904),
            std::string("Couldn't get function from dll. File c904\n") + FILEMAN.FileNameFromNumber(0xC904));
  EXPECT_EQ(slot_.lock.lockstart, nullptr);
}

TEST_F(DeviceTest, EveryBuiltPluginPassesTheFileCheck) {
  for (const std::string& path : {PluginPath("ffstick"), PluginPath("anastick"), PluginPath("digstick"),
                                  TestPluginPath("baddate"), TestPluginPath("noexport")}) {
    const std::vector<std::uint8_t> b = ReadBytes(path);
    ASSERT_FALSE(b.empty()) << path;
    const char* why = SharedLibraryDamage(b.data(), b.size());
    EXPECT_EQ(why, nullptr) << path << ": " << why;
  }
}

// A damaged plug-in file must end in the loader's fatal text, never in a
// signal inside the system loader: each case runs in a child process, which
// reports the text it ended with.
TEST_F(LoaderTest, DamagedPluginFilesAreFatalWithoutASignal) {
  const std::vector<std::uint8_t> good = ReadBytes(PluginPath("ffstick"));
  ASSERT_GT(good.size(), 4096u);
  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    const char* why;  // the check's reason, nullptr for a file that loads
  } cases[] = {
      {"intact", [](std::vector<std::uint8_t>&) {}, nullptr},
      {"cut at 64 bytes", [](std::vector<std::uint8_t>& b) { b.resize(64); },
       "the program headers run past the end of the file"},
      {"cut at 3000 bytes", [](std::vector<std::uint8_t>& b) { b.resize(3000); },
       "a loadable segment runs past the end of the file"},
      {"cut at half its loadable bytes", [](std::vector<std::uint8_t>& b) { b.resize(LoadableEnd(b) / 2); },
       "a loadable segment runs past the end of the file"},
      {"15 bytes damaged over the first relocations",
       [](std::vector<std::uint8_t>& b) { Damage(b, DynamicTableOffset(b, DT_RELA)); },
       "a relocation names an unknown symbol"},
      {"15 bytes damaged over an addend and the next relocation's place",
       [](std::vector<std::uint8_t>& b) { Damage(b, RelocationOffset(b, 100) + 17); },
       "a relocation lies outside the writable segments"},
      {"15 bytes damaged over a relocation's symbol and addend",
       [](std::vector<std::uint8_t>& b) { Damage(b, RelocationOffset(b, 40) + 8); },
       "a relocation names an unknown symbol"},
      {"15 bytes damaged in the procedure relocations",
       [](std::vector<std::uint8_t>& b) { Damage(b, DynamicTableOffset(b, DT_JMPREL) + 24 + 17); },
       "a relocation lies outside the writable segments"},
      {"15 bytes damaged in the symbol table",
       [](std::vector<std::uint8_t>& b) { Damage(b, DynamicTableOffset(b, DT_SYMTAB) + 24); },
       "a symbol name lies outside the string table"},
      {"a program header past the end",
       [](std::vector<std::uint8_t>& b) {
         const std::uint64_t phoff = b.size() - 20;
         std::memcpy(b.data() + offsetof(ElfW(Ehdr), e_phoff), &phoff, sizeof(ElfW(Off)));
       },
       "the program headers run past the end of the file"},
      {"a foreign machine",
       [](std::vector<std::uint8_t>& b) {
         const std::uint16_t machine = EM_SPARCV9;
         std::memcpy(b.data() + offsetof(ElfW(Ehdr), e_machine), &machine, 2);
       },
       "a library of another machine"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> bytes = good;
    c.damage(bytes);
    const char* why = SharedLibraryDamage(bytes.data(), bytes.size());
    EXPECT_STREQ(why, c.why);
    Put("DEVICES/MISSING.SO", std::string(bytes.begin(), bytes.end()));

    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(pipeFds[0]);
      const std::string text = Load(0xC904);
      const bool bound = DeviceBound(slot_);
      const std::string report = text.empty() && bound ? "bound" : text;
      ssize_t written = write(pipeFds[1], report.data(), report.size());
      _exit(written == static_cast<ssize_t>(report.size()) ? 0 : 3);
    }
    close(pipeFds[1]);
    std::string report;
    char buffer[256];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, n);
    close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(report, c.why == nullptr ? "bound"
                                       : std::string("Couldn't get function from dll. File c904\n") +
                                             FILEMAN.FileNameFromNumber(0xC904));
  }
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
