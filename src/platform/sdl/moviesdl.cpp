// The sdl movie backend: movies keep real time.
#include <chrono>

#include "platform/moviebackend.h"

namespace smk::internal {

namespace {
class SdlMovie final : public Backend {
 public:
  const char* Name() const override { return "sdl"; }
  std::uint64_t NowMillis() override {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  }
};
}  // namespace

Backend* SdlMovieBackend() {
  static SdlMovie backend;
  return &backend;
}

}  // namespace smk::internal
