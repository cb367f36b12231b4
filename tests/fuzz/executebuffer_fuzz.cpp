// The 3-D device's execute-buffer interpreter on hostile buffers. A fresh
// device on a 32 x 24 surface (three textures bound: handles 1 to 3) runs the
// input's buffer once or twice, optionally with a texture released between
// the runs. The first byte chooses:
//   bit 0  a Z buffer attached
//   bit 1  the execute data as four raw 32-bit words after the choices
//          (vertex offset, vertex count, instruction offset and length);
//          otherwise a 16-bit vertex count, the vertices at 0 and the
//          instructions after them to the end
//   bit 2  a viewport rectangle of four bytes (x, y, width, height)
//   bit 3  run twice, releasing texture (byte after the choices) % 4 between
// and the rest is the buffer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/device3dscene.h"
#include "fuzz/fuzzbytes.h"
#include "fuzz/fuzzgame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)fuzz::Game();
  fuzz::ByteReader in{data, size};
  const std::uint32_t choices = in.Take(1);
  d3d::D3DEXECUTEDATA exec{};
  exec.dwSize = sizeof exec;
  std::uint32_t vertices = 0;
  if ((choices & 2) != 0) {
    exec.dwVertexOffset = in.Take(4);
    exec.dwVertexCount = in.Take(4);
    exec.dwInstructionOffset = in.Take(4);
    exec.dwInstructionLength = in.Take(4);
  } else {
    vertices = in.Take(2);
  }
  d3d::D3DVIEWPORT view{};
  view.dwSize = sizeof view;
  if ((choices & 4) != 0) {
    view.dwX = in.Take(1);
    view.dwY = in.Take(1);
    view.dwWidth = in.Take(1);
    view.dwHeight = in.Take(1);
  }
  const std::uint32_t dropped = (choices & 8) != 0 ? in.Take(1) % 4 : 0;
  const std::vector<std::uint8_t> bytes(in.p, in.p + in.n);
  if ((choices & 2) == 0) {
    const std::size_t fit = bytes.size() / sizeof(d3d::D3DTLVERTEX);
    if (vertices > fit) vertices = static_cast<std::uint32_t>(fit);
    exec.dwVertexCount = vertices;
    exec.dwInstructionOffset = vertices * static_cast<std::uint32_t>(sizeof(d3d::D3DTLVERTEX));
    exec.dwInstructionLength = static_cast<std::uint32_t>(bytes.size()) - exec.dwInstructionOffset;
  }

  Device3DScene scene;
  if (!scene.Open(32, 24, (choices & 1) != 0)) std::abort();
  if ((choices & 4) != 0) scene.viewport->SetViewport(&view);
  dd::HRESULT result = scene.Execute(bytes, exec);
  if ((choices & 8) != 0) {
    if (dropped != 0) scene.DropTexture(dropped);
    result = scene.Execute(bytes, exec);
  }
  if (std::getenv("SKYDUEL_FUZZ_VERBOSE") != nullptr) {
    int drawn = 0;
    for (int y = 0; y < scene.height; ++y)
      for (int x = 0; x < scene.width; ++x) drawn += scene.Pixel(x, y) != 0;
    std::fprintf(stderr, "execute: result %#x, %d pixels drawn\n", static_cast<unsigned>(result), drawn);
  }
  return 0;
}
