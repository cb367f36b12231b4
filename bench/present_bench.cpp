// The present of a 640 x 480 x 8 frame on the sdl backend, beside the same
// upload, scale and flip done with SDL alone, in windows of 640 x 480 (no
// scaling), 1024 x 768 (scaled, no bars) and 1920 x 1080 (scaled, with bars).
// SDL's dummy video driver and its software renderer unless SDL_VIDEODRIVER
// and SDL_RENDER_DRIVER say otherwise (x11 and opengl under xvfb-run, say).
//
//   BM_PresentFrame        one flip of the game's flip chain (DirectDraw on the sdl backend)
//   BM_SdlBlitLocked       SDL alone: an 8-bit surface with the palette blitted by
//                          SDL_BlitSurface straight into the locked streaming texture
//   BM_SdlBlitUpdate       SDL alone: the blit into a 32-bit surface, then SDL_UpdateTexture
//   BM_ConvertFrame        the backend's palette conversion of one frame into memory
//   BM_SdlBlitFrame        its reference: SDL_BlitSurface of the same frame into memory
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/displaysdl.h"
#include "platform/os.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

void DefaultDrivers() {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_RENDER_DRIVER", "software", 0);
}

// A frame of every palette index in a pattern, rows `pitch` bytes apart, and
// a palette of distinct colours.
void DrawFrame(void* into, int pitch) {
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      static_cast<std::uint8_t*>(into)[y * pitch + x] = static_cast<std::uint8_t>(x * 7 + y);
}

SDL_Color Colour(int i) { return {static_cast<Uint8>(i), static_cast<Uint8>(255 - i), 7, 255}; }

// The frame as SDL's 8-bit surface with the palette.
SDL_Surface* IndexedFrame() {
  SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 8, SDL_PIXELFORMAT_INDEX8);
  if (frame == nullptr) return nullptr;
  SDL_Color colours[256];
  for (int i = 0; i < 256; ++i) colours[i] = Colour(i);
  SDL_SetPaletteColors(frame->format->palette, colours, 0, 256);
  DrawFrame(frame->pixels, frame->pitch);
  return frame;
}

void WindowSize(benchmark::State& state, int* w, int* h) {
  *w = static_cast<int>(state.range(0));
  *h = static_cast<int>(state.range(1));
  state.SetLabel(std::string(SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "?") + " " +
                 (getenv("SDL_RENDER_DRIVER") != nullptr ? getenv("SDL_RENDER_DRIVER") : "default"));
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({640, 480})->Args({1024, 768})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);
}

// The game's path -----------------------------------------------------------

os::LRESULT BenchProc(os::HWND w, os::UINT m, os::WPARAM wp, os::LPARAM lp) { return os::DefWindowProc(w, m, wp, lp); }

void Pump() {
  os::MSG msg;
  while (os::PeekMessage(&msg, os::PM_REMOVE)) os::DispatchMessage(&msg);
}

// One flip of a 640 x 480 x 8 flip chain: the palette conversion of the
// frame, its upload into the window's texture and the window's present.
// The game's platform started on a private data and runtime directory, both
// stopped and removed at the end, however the benchmark ends.
struct Platform {
  char dir[24] = "/tmp/skyduelBenchXXXXXX";
  bool made = mkdtemp(dir) != nullptr;
  bool started = false;
  std::string why = "no temporary directory";

  Platform() {
    if (!made) return;
    setenv("XDG_RUNTIME_DIR", dir, 1);
    setenv("XDG_DATA_HOME", dir, 1);
    os::ResetPathsForTests();
    os::Options options;
    options.windowed = true;
    started = os::Start(options, &why);
  }
  ~Platform() {
    if (started) os::Stop();
    if (made) std::filesystem::remove_all(dir);
  }
};

void BM_PresentFrame(benchmark::State& state) {
  DefaultDrivers();
  Platform platform;
  if (!platform.started) {
    state.SkipWithError(platform.why.c_str());
    return;
  }
  os::WNDCLASS wc;
  wc.lpfnWndProc = BenchProc;
  wc.lpszClassName = "Bench";
  os::RegisterClass(wc);
  os::HWND window = os::CreateWindowEx(0, "Bench", "Bench", os::WS_POPUP, 0, 0, kWidth, kHeight);
  os::ShowWindow(window, os::SW_SHOWNORMAL);
  int w = 0, h = 0;
  WindowSize(state, &w, &h);
  SDL_SetWindowSize(static_cast<SDL_Window*>(os::NativeWindow(window)), w, h);
  Pump();
  dd::DirectDraw* d = nullptr;
  dd::DirectDrawCreate(nullptr, &d, nullptr);
  d->SetCooperativeLevel(window, dd::DDSCL_EXCLUSIVE | dd::DDSCL_FULLSCREEN);
  d->SetDisplayMode(kWidth, kHeight, 8, 0, 0);
  dd::DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = dd::DDSD_CAPS | dd::DDSD_BACKBUFFERCOUNT;
  desc.ddsCaps.dwCaps = dd::DDSCAPS_PRIMARYSURFACE | dd::DDSCAPS_FLIP | dd::DDSCAPS_COMPLEX;
  desc.dwBackBufferCount = 1;
  dd::DirectDrawSurface* primary = nullptr;
  if (dd::FAILED(d->CreateSurface(&desc, &primary, nullptr))) {
    state.SkipWithError("no flip chain");
    d->Release();
    os::DestroyWindow(window);
    return;
  }
  // Both buffers hold the frame.
  for (int i = 0; i < 2; ++i) {
    dd::DDSURFACEDESC locked{};
    locked.dwSize = sizeof locked;
    if (primary->Lock(nullptr, &locked, dd::DDLOCK_WAIT, nullptr) == dd::DD_OK) {
      DrawFrame(locked.lpSurface, locked.lPitch);
      primary->Unlock(nullptr);
    }
    primary->Flip(nullptr, dd::DDFLIP_WAIT);
  }
  dd::PALETTEENTRY entries[256];
  for (int i = 0; i < 256; ++i) {
    const SDL_Color c = Colour(i);
    entries[i] = {c.r, c.g, c.b, 0};
  }
  dd::DirectDrawPalette* palette = nullptr;
  d->CreatePalette(dd::DDPCAPS_8BIT | dd::DDPCAPS_ALLOW256, entries, &palette, nullptr);
  primary->SetPalette(palette);
  for (auto _ : state) primary->Flip(nullptr, dd::DDFLIP_WAIT);
  state.SetItemsProcessed(state.iterations());
  palette->Release();
  primary->Release();
  d->Release();
  os::DestroyWindow(window);
}
BENCHMARK(BM_PresentFrame)->Apply(Sizes);

// SDL alone -----------------------------------------------------------------

// A window of the benchmark's size with SDL's renderer set up as the backend
// sets it up (nearest scaling, the software renderer's window surface shown as
// it is), a streaming texture and the 8-bit frame as a surface.
struct BareSdl {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  SDL_Surface* frame = nullptr;
  SDL_Surface* converted = nullptr;
  SDL_Rect dest{};
  std::vector<SDL_Rect> bars;

  bool Open(benchmark::State& state) {
    DefaultDrivers();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Fail(state);
    int w = 0, h = 0;
    WindowSize(state, &w, &h);
    window = SDL_CreateWindow("bare", 0, 0, w, h, SDL_WINDOW_SHOWN);
    if (window == nullptr) return Fail(state);
    dd::sdl::RendererHints();
    renderer = SDL_CreateRenderer(window, -1, 0);
    if (renderer == nullptr) return Fail(state);
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight);
    frame = IndexedFrame();
    converted = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    if (texture == nullptr || frame == nullptr || converted == nullptr) return Fail(state);
    // The same placement and bars as the backend's.
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer, &ow, &oh);
    const dd::sdl::Placement at = dd::sdl::PlacePicture(kWidth, kHeight, ow, oh, false);
    dest = {at.x, at.y, at.w, at.h};
    dd::sdl::Placement b[4];
    const int n = dd::sdl::Bars(at, ow, oh, b);
    for (int i = 0; i < n; ++i) bars.push_back({b[i].x, b[i].y, b[i].w, b[i].h});
    return true;
  }
  bool Fail(benchmark::State& state) {
    state.SkipWithError(SDL_GetError());
    return false;
  }
  void Flip() {
    if (!bars.empty()) {
      SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
      SDL_RenderFillRects(renderer, bars.data(), static_cast<int>(bars.size()));
    }
    SDL_RenderCopy(renderer, texture, nullptr, &dest);
    SDL_RenderPresent(renderer);
  }
  ~BareSdl() {
    if (converted != nullptr) SDL_FreeSurface(converted);
    if (frame != nullptr) SDL_FreeSurface(frame);
    if (texture != nullptr) SDL_DestroyTexture(texture);
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    if (window != nullptr) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
};

void BM_SdlBlitLocked(benchmark::State& state) {
  BareSdl sdl;
  if (!sdl.Open(state)) return;
  for (auto _ : state) {
    void* pixels = nullptr;
    int pitch = 0;
    SDL_LockTexture(sdl.texture, nullptr, &pixels, &pitch);
    SDL_Surface* into =
        SDL_CreateRGBSurfaceWithFormatFrom(pixels, kWidth, kHeight, 32, pitch, SDL_PIXELFORMAT_ARGB8888);
    SDL_BlitSurface(sdl.frame, nullptr, into, nullptr);
    SDL_FreeSurface(into);
    SDL_UnlockTexture(sdl.texture);
    sdl.Flip();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SdlBlitLocked)->Apply(Sizes);

void BM_SdlBlitUpdate(benchmark::State& state) {
  BareSdl sdl;
  if (!sdl.Open(state)) return;
  for (auto _ : state) {
    SDL_BlitSurface(sdl.frame, nullptr, sdl.converted, nullptr);
    SDL_UpdateTexture(sdl.texture, nullptr, sdl.converted->pixels, sdl.converted->pitch);
    sdl.Flip();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SdlBlitUpdate)->Apply(Sizes);

// The conversion alone --------------------------------------------------------

void BM_ConvertFrame(benchmark::State& state) {
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(kWidth) * kHeight);
  DrawFrame(frame.data(), kWidth);
  std::uint32_t colours[256];
  for (int i = 0; i < 256; ++i) {
    const SDL_Color c = Colour(i);
    colours[i] = 0xFF000000u | static_cast<std::uint32_t>(c.r) << 16 | static_cast<std::uint32_t>(c.g) << 8 | c.b;
  }
  std::vector<std::uint32_t> to(frame.size());
  for (auto _ : state) {
    dd::sdl::IndexedToArgb(frame.data(), kWidth, kWidth, kHeight, colours, to.data(), kWidth * 4);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 4);
}
BENCHMARK(BM_ConvertFrame)->Unit(benchmark::kMicrosecond);

void BM_SdlBlitFrame(benchmark::State& state) {
  SDL_Surface* frame = IndexedFrame();
  SDL_Surface* to = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
  for (auto _ : state) {
    SDL_BlitSurface(frame, nullptr, to, nullptr);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 4);
  SDL_FreeSurface(to);
  SDL_FreeSurface(frame);
}
BENCHMARK(BM_SdlBlitFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
