// The plug-in's stub block and its hook: the hook binds a device object to
// this plug-in's operations once the caller's identity text and stub layout
// agree with its own.
#include <cstring>

#include "input/plugdevice.h"

const StubBlock PluginStub = MakeStubBlock(PluginDeviceOps);

namespace {
constexpr char kRealMark[4] = {'T', 'O', 'V', 'A'};
// The distance from entry 0 to the real-code marker in our own block; the
// search in the caller's block goes no further.
constexpr std::size_t kRealDistance = offsetof(StubBlock, realcode) - offsetof(StubBlock, entries);
}  // namespace

extern "C" __attribute__((visibility("default"))) const char* skyduel_DEVICEHOOK_8(DeviceSlot* dev,
                                                                                   const char* identity) {
  if (dev == nullptr || identity == nullptr) return STUBNAME_TEXT;
  // strncmp stops at the caller's terminator or one past the length of ours.
  if (std::strncmp(identity, STUBNAME_TEXT, sizeof STUBNAME_TEXT) != 0) return STUBNAME_TEXT;
  const UByte* theirs = reinterpret_cast<const UByte*>(dev->operations);
  const UByte* ours = reinterpret_cast<const UByte*>(&PluginStub.entries);
  if (theirs == nullptr) return STUBNAME_TEXT;
  for (std::size_t k = STUB_COMPARED; k > 0; --k)
    if (theirs[-static_cast<std::ptrdiff_t>(k)] != ours[-static_cast<std::ptrdiff_t>(k)]) return STUBNAME_TEXT;
  std::size_t at = 0;
  while (at <= kRealDistance && std::memcmp(theirs + at, kRealMark, 4) != 0) ++at;
  if (at > kRealDistance || std::memcmp(ours + at, kRealMark, 4) != 0) return STUBNAME_TEXT;
  dev->operations = &PluginDeviceOps;
  return nullptr;
}
