// The memory reference for bench/memory.sh: a minimal SDL program that opens
// the window and renderer the game's sdl backend opens (full screen at the
// desktop's size, or 640 x 480 with --windowed; SDL's first renderer, else
// its software one; nearest scaling; the software renderer's window surface
// shown as it is, not through an OpenGL texture) and shows a 640 x 480 streaming picture
// about 30 times a second until it is closed or --seconds N have passed.
#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  bool windowed = false;
  long seconds = 0;  // 0: until closed
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--windowed") == 0) {
      windowed = true;
    } else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      seconds = std::strtol(argv[++i], nullptr, 10);
    } else {
      SDL_Log("usage: sdlbare [--windowed] [--seconds N]");
      return 2;
    }
  }
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    SDL_Log("SDL_Init: %s", SDL_GetError());
    return 1;
  }
  Uint32 flags = windowed ? SDL_WINDOW_RESIZABLE : SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
  int w = 640, h = 480;
  SDL_DisplayMode desktop;
  if (!windowed && SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
    w = desktop.w;
    h = desktop.h;
  }
  const int at = windowed ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : 0;
  SDL_Window* window = SDL_CreateWindow("sdlbare", at, at, w, h, flags);
  if (window == nullptr) {
    SDL_Log("SDL_CreateWindow: %s", SDL_GetError());
    return 1;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  const char* video = SDL_GetCurrentVideoDriver();
  if (video != nullptr && std::strcmp(video, "x11") == 0) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
  if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (renderer == nullptr) {
    SDL_Log("SDL_CreateRenderer: %s", SDL_GetError());
    return 1;
  }
  SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 640, 480);
  if (texture == nullptr) {
    SDL_Log("SDL_CreateTexture: %s", SDL_GetError());
    return 1;
  }
  const Uint64 end = seconds > 0 ? SDL_GetTicks64() + static_cast<Uint64>(seconds) * 1000 : 0;
  bool running = true;
  for (Uint32 frame = 0; running; ++frame) {
    SDL_Event e;
    while (SDL_PollEvent(&e))
      if (e.type == SDL_QUIT) running = false;
    if (end != 0 && SDL_GetTicks64() >= end) break;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
      for (int y = 0; y < 480; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) + y * pitch);
        for (int x = 0; x < 640; ++x) row[x] = 0xFF000000u | ((x + frame) & 0xFF) << 16 | (y & 0xFF) << 8;
      }
      SDL_UnlockTexture(texture);
    }
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    SDL_Delay(30);
  }
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
