// Inside the movie service: what a backend provides (its clock).
#pragma once

#include <cstdint>

namespace smk::internal {

class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* Name() const = 0;
  virtual std::uint64_t NowMillis() = 0;
};

Backend* SdlMovieBackend();
Backend* HeadlessMovieBackend();

}  // namespace smk::internal
