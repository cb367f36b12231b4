// The sdl display backend: one primary driver with a 3-D device, and the
// primary's picture scaled into the window (aspect-correct by default;
// --scale integer keeps whole multiples). --video-memory gives the driver's
// video memory in MiB. Both come checked from the os service's options.
#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/displaybackend.h"
#include "platform/displaysdl.h"
#include "platform/os.h"

namespace dd {

namespace {

DWORD VideoMemoryOption() {
  const unsigned mib = os::StartedOptions().videoMemoryMiB;
  return mib == 0 ? internal::kStandardVideoMemory : static_cast<DWORD>(mib) << 20;
}

bool IntegerScaling() { return os::StartedOptions().scale == "integer"; }

class SdlDisplay final : public internal::Backend {
 public:
  const char* Name() const override { return "sdl"; }

  std::vector<internal::DriverInfo> Drivers() override {
    return {internal::StandardPrimaryDriver(VideoMemoryOption())};
  }

  internal::DesktopMode Desktop() override {
    SDL_DisplayMode m;
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GetDesktopDisplayMode(0, &m) == 0)
      return {static_cast<DWORD>(m.w), static_cast<DWORD>(m.h), 32};
    return {1024, 768, 32};
  }

  std::uint64_t NowMillis() override { return SDL_GetTicks64(); }

  // The window keeps its size: the picture is scaled into it.
  void ModeSet(os::HWND, const internal::ModeInfo*) override {}

  void Present(os::HWND hwnd, const internal::Picture& p, internal::PresentKind) override {
    SDL_Window* window = static_cast<SDL_Window*>(os::NativeWindow(hwnd));
    if (window == nullptr || (p.bits != 8 && p.bits != 16)) return;
    if (!Bind(window)) return;
    if (!Upload(p)) return;
    Show();
  }

  // The texture on the window, placed for its size now.
  void Show() {
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    const sdl::Placement at = sdl::PlacePicture(texWidth_, texHeight_, ow, oh, integer_);
    // Every output pixel is written each time, so what a back buffer held
    // before (undefined after a present) never shows. SDL's software renderer
    // fills only the bars around the picture, if any, black (a clear is a
    // fill of the whole window there); an OpenGL one clears, which costs it
    // less than drawing the bars.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    if (software_) {
      sdl::Placement bars[4];
      const int n = sdl::Bars(at, ow, oh, bars);
      SDL_Rect rects[4];
      for (int i = 0; i < n; ++i) rects[i] = {bars[i].x, bars[i].y, bars[i].w, bars[i].h};
      if (n > 0) SDL_RenderFillRects(renderer_, rects, n);
    } else {
      SDL_RenderClear(renderer_);
    }
    const SDL_Rect dest{at.x, at.y, at.w, at.h};
    SDL_RenderCopy(renderer_, texture_, nullptr, &dest);
    SDL_RenderPresent(renderer_);
  }

  // True with the renderer and the picture of this window.
  bool Showing(SDL_Window* window) const {
    return window != nullptr && window == window_ && renderer_ != nullptr && texture_ != nullptr &&
           SDL_GetWindowID(window) == windowId_ && SDL_GetRenderer(window) == renderer_;
  }

  void Repaint(SDL_Window* window) {
    if (Showing(window)) Show();
  }

  void Release(SDL_Window* window) {
    if (window == nullptr || window != window_ || SDL_GetWindowID(window) != windowId_) return;
    if (renderer_ != nullptr && SDL_GetRenderer(window) == renderer_)
      SDL_DestroyRenderer(renderer_);  // and its textures
    window_ = nullptr;
    windowId_ = 0;
    renderer_ = nullptr;
    texture_ = nullptr;
    texWidth_ = texHeight_ = 0;
    texFormat_ = 0;
  }

  bool ToModePixel(SDL_Window* window, int wx, int wy, int* px, int* py) {
    if (!Showing(window)) return false;
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    if (SDL_GetRendererOutputSize(renderer_, &ow, &oh) != 0 || ww <= 0 || wh <= 0) return false;
    // Window points to output pixels (they differ on a high-density screen).
    const int ox = static_cast<int>(static_cast<long long>(wx) * ow / ww);
    const int oy = static_cast<int>(static_cast<long long>(wy) * oh / wh);
    const sdl::Placement at = sdl::PlacePicture(texWidth_, texHeight_, ow, oh, integer_);
    sdl::OutputToPicture(at, texWidth_, texHeight_, ox, oy, px, py);
    return true;
  }

  bool ReadBack(std::vector<std::uint32_t>* pixels, int* width, int* height) {
    SDL_Window* window = windowId_ != 0 ? SDL_GetWindowFromID(windowId_) : nullptr;
    if (renderer_ == nullptr || window == nullptr || SDL_GetRenderer(window) != renderer_) return false;
    int ow = 0, oh = 0;
    if (SDL_GetRendererOutputSize(renderer_, &ow, &oh) != 0 || ow <= 0 || oh <= 0) return false;
    pixels->assign(static_cast<std::size_t>(ow) * static_cast<std::size_t>(oh), 0);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels->data(), ow * 4) != 0) return false;
    *width = ow;
    *height = oh;
    return true;
  }

 private:
  // The renderer belongs to the window: a new window (or one made after SDL
  // was restarted) has none, and then a new one is made for it.
  bool Bind(SDL_Window* window) {
    SDL_Renderer* attached = SDL_GetRenderer(window);
    if (attached != nullptr && attached == renderer_ && window == window_) return true;
    texture_ = nullptr;
    window_ = window;
    windowId_ = SDL_GetWindowID(window);
    renderer_ = attached;
    if (renderer_ == nullptr) {
      sdl::RendererHints();
      renderer_ = SDL_CreateRenderer(window, -1, 0);
      if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    integer_ = IntegerScaling();
    SDL_RendererInfo info{};
    software_ =
        renderer_ != nullptr && SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    return renderer_ != nullptr;
  }

  bool Upload(const internal::Picture& p) {
    const Uint32 format = p.bits == 8 ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGB565;
    if (texture_ == nullptr || p.width != texWidth_ || p.height != texHeight_ || format != texFormat_) {
      if (texture_ != nullptr) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, p.width, p.height);
      if (texture_ == nullptr) return false;
      texWidth_ = p.width;
      texHeight_ = p.height;
      texFormat_ = format;
    }
    if (p.bits == 16) return SDL_UpdateTexture(texture_, nullptr, p.pixels, p.pitch) == 0;
    // 8 bits: through the palette (black without one).
    Uint32 colours[256] = {};
    if (p.palette != nullptr)
      for (int i = 0; i < 256; ++i)
        colours[i] = 0xFF000000u | static_cast<Uint32>(p.palette[i].peRed) << 16 |
                     static_cast<Uint32>(p.palette[i].peGreen) << 8 | p.palette[i].peBlue;
    else
      for (Uint32& c : colours) c = 0xFF000000u;
    // Converted straight into the texture's memory (or the renderer's own
    // staging copy of it): no buffer of ours in between.
    void* to = nullptr;
    int toPitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &to, &toPitch) != 0) return false;
    sdl::IndexedToArgb(p.pixels, p.pitch, p.width, p.height, colours, static_cast<std::uint32_t*>(to), toPitch);
    SDL_UnlockTexture(texture_);
    return true;
  }

  SDL_Window* window_ = nullptr;  // compared, never used: it may be gone
  Uint32 windowId_ = 0;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texWidth_ = 0, texHeight_ = 0;
  Uint32 texFormat_ = 0;
  bool integer_ = false;
  bool software_ = false;  // SDL's software renderer
};

SdlDisplay& Instance() {
  static SdlDisplay backend;
  return backend;
}

}  // namespace

namespace internal {
Backend* SdlDisplayBackend() { return &Instance(); }
}  // namespace internal

namespace sdl {

Placement PlacePicture(int w, int h, int ow, int oh, bool integer) {
  Placement r{0, 0, ow, oh};
  if (w <= 0 || h <= 0 || ow <= 0 || oh <= 0) return r;
  const int whole = std::min(ow / w, oh / h);
  if (integer && whole >= 1) {
    r.w = w * whole;
    r.h = h * whole;
  } else if (static_cast<long long>(ow) * h <= static_cast<long long>(oh) * w) {
    r.w = ow;
    r.h = static_cast<int>(static_cast<long long>(ow) * h / w);
  } else {
    r.h = oh;
    r.w = static_cast<int>(static_cast<long long>(oh) * w / h);
  }
  r.x = (ow - r.w) / 2;
  r.y = (oh - r.h) / 2;
  return r;
}

void OutputToPicture(const Placement& p, int w, int h, int ox, int oy, int* px, int* py) {
  const auto axis = [](int o, int at, int size, int pixels) {
    if (size <= 0 || pixels <= 0) return 0;
    const long long v = (static_cast<long long>(o) - at) * pixels;
    // Floor, so that a position left of the picture never rounds onto it.
    const long long q = v >= 0 ? v / size : -((-v + size - 1) / size);
    return static_cast<int>(std::clamp<long long>(q, 0, pixels - 1));
  };
  *px = axis(ox, p.x, p.w, w);
  *py = axis(oy, p.y, p.h, h);
}

void RendererHints() {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  // On X11 SDL's software renderer draws into the window's own surface, which
  // goes to the screen as it is: not through an OpenGL texture, whose driver
  // would stay loaded (tens of megabytes) for nothing. Other video drivers
  // may have no such surface: they keep SDL's way.
  const char* video = SDL_GetCurrentVideoDriver();
  if (video != nullptr && std::strcmp(video, "x11") == 0) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

int Bars(const Placement& p, int ow, int oh, Placement bars[4]) {
  const int left = std::clamp(p.x, 0, ow), right = std::clamp(p.x + p.w, left, ow);
  const int top = std::clamp(p.y, 0, oh), bottom = std::clamp(p.y + p.h, top, oh);
  const Placement all[4] = {{0, 0, ow, top},
                            {0, bottom, ow, oh - bottom},
                            {0, top, left, bottom - top},
                            {right, top, ow - right, bottom - top}};
  int n = 0;
  for (const Placement& b : all)
    if (b.w > 0 && b.h > 0) bars[n++] = b;
  return n;
}

void IndexedToArgb(const std::uint8_t* from, int fromPitch, int width, int height, const std::uint32_t colours[256],
                   std::uint32_t* to, int toPitch) {
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* s = from + static_cast<std::ptrdiff_t>(y) * fromPitch;
    std::uint32_t* d = reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(to) +
                                                        static_cast<std::ptrdiff_t>(y) * toPitch);
    int x = 0;
    // Eight at a time, unrolled: the table lookups are the work.
    for (; x + 8 <= width; x += 8)
      for (int i = 0; i < 8; ++i) d[x + i] = colours[s[x + i]];
    for (; x < width; ++x) d[x] = colours[s[x]];
  }
}

bool WindowToModePixel(void* window, int wx, int wy, int* px, int* py) {
  if (px == nullptr || py == nullptr) return false;
  return Instance().ToModePixel(static_cast<SDL_Window*>(window), wx, wy, px, py);
}

void Repaint(void* window) { Instance().Repaint(static_cast<SDL_Window*>(window)); }

void WindowGoing(void* window) { Instance().Release(static_cast<SDL_Window*>(window)); }

bool ReadWindowPixels(std::vector<std::uint32_t>* pixels, int* width, int* height) {
  if (pixels == nullptr || width == nullptr || height == nullptr) return false;
  return Instance().ReadBack(pixels, width, height);
}
}  // namespace sdl

}  // namespace dd
