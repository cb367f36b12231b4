// The headless movie backend: movies keep the os service's manual clock, so
// a test decides when each frame is due.
#include "platform/headless.h"
#include "platform/moviebackend.h"

namespace smk::internal {

namespace {
class HeadlessMovie final : public Backend {
 public:
  const char* Name() const override { return "headless"; }
  std::uint64_t NowMillis() override { return os::headless::Now(); }
};
}  // namespace

Backend* HeadlessMovieBackend() {
  static HeadlessMovie backend;
  return &backend;
}

}  // namespace smk::internal
