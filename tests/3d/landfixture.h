// A data set with the eight landscape block files at full size, sparse:
// only the blocks a test writes hold data, the rest read as zeros. Patterns
// and the blend table are small generated files.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../files/filefixture.h"
#include "3d/landscap.h"
#include "3d/lstream.h"
#include "general/gameclock.h"
#include "landscape/landenc.h"

// Pattern file n's colour at a byte index: never a low code, never 0xFE.
inline std::uint8_t PatternColour(int n, int i) {
  return static_cast<std::uint8_t>(16 + (n * 37 + i * 7 + (i >> 8) * 3) % 200);
}

class LandTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    Put("ROOTS.DIR", "140 0 BLOCKS\n150 0 LAND\n151 0 IMAGES\n");
    PutDirDir("", {"DIR.DIR", "ROOTS.DIR"});
    std::vector<std::string> blocks = {"DIR.DIR"};
    for (int f = 1; f <= 8; f++) blocks.push_back("B" + std::to_string(f) + ".DAT");
    PutDirDir("BLOCKS", blocks);
    for (int f = 1; f <= 8; f++) {
      const std::string path = data_ + "/BLOCKS/B" + std::to_string(f) + ".DAT";
      { std::ofstream(path, std::ios::binary); }
      std::filesystem::resize_file(path, 0x3100000);
    }
    std::vector<std::string> land = {"DIR.DIR", "UNUSED", "BLEND.TAB"};
    for (int n = 3; n <= 23; n++) land.push_back("P" + std::to_string(n) + ".PAT");
    PutDirDir("LAND", land);
    std::string blend(65537, '\0');
    blend[0] = static_cast<char>(0x88);
    for (int a = 0; a < 256; a++)
      for (int b = 0; b < 256; b++) blend[1 + a * 256 + b] = static_cast<char>((a + b) / 2);
    Put("LAND/BLEND.TAB", blend);
    for (int n = 3; n <= 23; n++) Put("LAND/P" + std::to_string(n) + ".PAT", Pattern(n, n <= 5 ? 9 : 8));
    // Image maps of the sky: cloud textures 9 and 173, the haze band 10 and
    // the cloud top's heights 171 (all samples CLOUD_BUMP).
    std::vector<std::string> images = {"DIR.DIR"};
    for (int n = 1; n <= 173; n++) images.push_back("I" + std::to_string(n));
    PutDirDir("IMAGES", images);
    Put("IMAGES/I9", Image(0x55, 0x91));
    Put("IMAGES/I173", Image(0x55, 0x92));
    Put("IMAGES/I10", Image(0x87, 0x93));
    Put("IMAGES/I171", Image(0x55, CLOUD_BUMP));
    FILEMAN.FileManStart();
    Settings.displayDepth = 8;
    ClockReset(Clock);
    LandStreamInit(LANDSTREAM);
    LandLive = 0;
  }

  void TearDown() override {
    CloseLandStream(LANDSTREAM);
    std::free(LANDSCAP.altData);
    LANDSCAP.altData = nullptr;
    LandLive = 0;
    SetLandPollHook(nullptr);
    FilesTest::TearDown();
  }

  static std::string Pattern(int n, int log2) {
    const int side = 1 << log2;
    std::string p(1 + side * side, '\0');
    p[0] = static_cast<char>(log2 << 4 | log2);
    for (int i = 0; i < side * side; i++) p[1 + i] = static_cast<char>(PatternColour(n, i));
    return p;
  }

  // An image map of one colour (size byte (log2 w) << 4 | log2 h).
  static std::string Image(int size, int colour) {
    std::string m(1 + (std::size_t{1} << (size >> 4)) * (std::size_t{1} << (size & 15)), static_cast<char>(colour));
    m[0] = static_cast<char>(size);
    return m;
  }
  static constexpr int CLOUD_BUMP = 8;  // x 128: the cloud top 1024 over its base

  // Writes one block into a block file (f = 1..8) at a file index.
  void PutBlock(int f, std::int32_t index, const std::string& bytes) {
    std::fstream out(data_ + "/BLOCKS/B" + std::to_string(f) + ".DAT", std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(static_cast<std::streamoff>(index) * 4096);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  // Region B's block (bx, bz) in all four of its files.
  void PutRegionB(std::int32_t bx, std::int32_t bz, const std::string& bytes) {
    static constexpr int FILES[4] = {4, 1, 2, 3};
    for (int d = 0; d < 4; d++) PutBlock(FILES[d], BlockFileIndex(d, bx, bz, 112), bytes);
  }

  static constexpr std::int32_t BX0 = 0x2100000, BZ0 = 0x800000;  // region B's origin
};

#include <algorithm>

#include "3d/3dcom.h"
#include "3d/drawtree.h"
#include "geom3d/imagemap.h"
#include "3d/landdraw.h"
#include "3d/simlink.h"
#include "3d/sky.h"
#include "general/gamestate.h"
#include "graphics/polygon.h"
#include "graphics/span.h"
#include "../graphics/drawfixture.h"

// What the landscape asked of the 3-D renderer, in order.
struct RendererCall {
  std::string what;
  std::int32_t a = 0, b = 0, c = 0, d = 0;
};
struct LandRecorder {
  std::vector<RendererCall> calls;
  std::vector<std::vector<LandVertex>> grids;  // copies of the grids drawn
  std::int32_t answerX = 0, answerZ = 0;       // what the eye exchange answers
  bool answer = false;
  int Count(const std::string& what) const {
    return static_cast<int>(
        std::count_if(calls.begin(), calls.end(), [&](const RendererCall& c) { return c.what == what; }));
  }
  const RendererCall* Last(const std::string& what) const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if (it->what == what) return &*it;
    return nullptr;
  }
};
inline LandRecorder* Recording = nullptr;

inline LandRenderHooks RecordingHooks() {
  LandRenderHooks h{};
  h.hasRenderer = [] { return true; };
  h.uploadLandTextures = [](std::int32_t x, std::int32_t z) { Recording->calls.push_back({"upload", x, z}); };
  h.clearBackground = [](std::uint8_t f) { Recording->calls.push_back({"clear", f}); };
  h.eyePosition = [](std::int32_t* x, std::int32_t* z) {
    Recording->calls.push_back({"eye", *x, *z});
    if (Recording->answer) {
      *x = Recording->answerX;
      *z = Recording->answerZ;
    }
  };
  h.initRenderStates = [] { Recording->calls.push_back({"init"}); };
  h.drawLandPolygons = [](int level, int columns, int rows, const LandVertex* v) {
    Recording->calls.push_back({"grid", level, columns, rows});
    Recording->grids.emplace_back(v, v + columns * rows);
  };
  h.setViewDepth = [](std::int32_t d, std::uint16_t value) {
    Recording->calls.push_back({"depth", d, value});
    return true;
  };
  h.setFlatColour = [](std::uint8_t c, std::int32_t a, std::int32_t b) {
    Recording->calls.push_back({"fog", c, a, b});
  };
  h.setFogColour = [](std::uint8_t c, int level) { Recording->calls.push_back({"tint", c, level}); };
  h.setRenderMode = [](std::uint8_t m) {
    Recording->calls.push_back({"mode", m});
    return std::uint8_t{1};
  };
  h.setRenderOption = [](std::uint8_t o) {
    Recording->calls.push_back({"option", o});
    return std::uint8_t{1};
  };
  h.setRenderGlobalFlag = [](std::uint8_t v) { Recording->calls.push_back({"global", v}); };
  return h;
}

// The landscape's frame stages in a small 8-bit window in memory: the draw
// tree, the work buffer and the polygon object set up as the 3-D frame does.
class LandDrawTest : public LandTest {
 protected:
  void SetUp() override {
    LandTest::SetUp();
    ImageMapCacheInit(ImageMaps());
    NewDrawTree(tree_, DRAW_POOL_SIZE, DRAW_POOL_SIZE);
    SetLandDrawTree(LANDSCAP, &tree_);
    work_.assign(67584, 0);
    SetLandWorkBuffer(LANDSCAP, work_.data(), work_.data() + work_.size());
    // Window coordinates from the centre, as the frame's view window has them.
    m_.w.origin = m_.pixels.data() + (H / 2) * m_.w.pitch + W / 2;
    m_.Clip(-W / 2, -H / 2, W, H);
    SetPolyWindow(PolyObj, m_.w);
    Trans3D.SetProjectionScale(W);
    for (int c = 0; c < 256; ++c)
      for (int s = 0; s < 16; ++s) {
        Shades.a[c * 16 + s] = static_cast<std::uint8_t>(c);
        Shades.b[c * 16 + s] = static_cast<std::uint8_t>(c);
        Shades.c[c * 16 + s] = static_cast<std::uint8_t>(c);
      }
    Settings.optionFlags = 0;
    Settings.optionBits16 = 0;
    Settings.optionValue51 = 1;
    MissionRec.Set16(MR_WEATHER, 1);  // the cloud base at 333332
    Clock.paused = 0;
    Spans.shadeLevel = 0;
    for (auto& t : LANDSCAP.tint) t = 0;
    ShapeInterp.centreInView = 0;
    Transform3D::MakeRotationMatrix(0, 0, 0, view_);
  }
  void TearDown() override {
    SetLandRenderHooks(nullptr);
    Recording = nullptr;
    SetLandDrawTree(LANDSCAP, nullptr);
    DeleteDrawTree(tree_);
    SetLandWorkBuffer(LANDSCAP, nullptr, nullptr);
    LandScap& sc = LANDSCAP;
    sc.rings = sc.softwareRings;
    for (auto& t : sc.tint) t = 0;
    sc.fogRangeFar = 0;
    sc.window = nullptr;
    sc.inCloud = 0;
    Spans.shadeLevel = 0;
    PolyObj.target = nullptr;  // the window goes with the test
    SetSimLinkHooks(DefaultSimLinkHooks());
    ImageMapCacheClose(ImageMaps());
    LandTest::TearDown();
  }

  void Record() {
    static const LandRenderHooks hooks = RecordingHooks();
    Recording = &rec_;
    SetLandRenderHooks(&hooks);
    Settings.displayDepth = 16;
  }

  // The frame's landscape stages: the pass with the tiles in use, the
  // pending tiles, the tree drawn, the buffer emptied, and the in-cloud
  // prefetch at the end of the frame.
  void Frame(std::int32_t x, std::int32_t y, std::int32_t z, std::uint16_t heading = 0, std::uint16_t pitch = 0) {
    Transform3D::MakeRotationMatrix(heading, pitch, 0, view_);
    ResetDrawTree(tree_);
    SetTilesInUse(LANDSTREAM, true);
    DrawLandscape(LANDSCAP, m_.w, view_, x, y, z, heading, pitch);
    DecodePendingTiles(LANDSTREAM);
    ShapeInterp.centreInView = 0;  // the sky-shape stage clears it for the next frame
    std::int16_t one = 1;
    SwapSpanDepth(m_.w, &one);
    WalkDrawTree(tree_, m_.w);
    SetTilesInUse(LANDSTREAM, false);
    ResetLandWorkBuffer(LANDSCAP);
    if (LANDSCAP.inCloud) {
      PrefetchTiles(LANDSCAP, LANDSTREAM, x, z, true);
      DecodePendingTiles(LANDSTREAM);
    }
  }

  // The landscape nodes of the tree's pool of this frame, by type.
  std::vector<DrawNode*> Nodes(int type) {
    std::vector<DrawNode*> out;
    for (int i = 0; i < tree_.usedB; i++)
      if (tree_.poolB[i]->type == type && NodeQuad(*tree_.poolB[i])) out.push_back(tree_.poolB[i]);
    return out;
  }
  int Pixels(std::uint8_t colour) const {
    return static_cast<int>(std::count(m_.pixels.begin(), m_.pixels.end(), colour));
  }
  std::uint8_t At(int x, int y) const { return m_.pixels[static_cast<std::size_t>(y * m_.w.pitch + x)]; }

  static constexpr int W = 64, H = 48;
  MemoryWindow m_{W, H};
  DrawTree tree_;
  std::vector<std::uint8_t> work_;
  Matrix3 view_{};
  LandRecorder rec_;
};

// The decoder on the fixture's stream: a block (padded to its 4096 bytes)
// decoded into out_, which starts filled with 0xAA.
class LandDecodeTest : public LandTest {
 protected:
  void SetUp() override {
    LandTest::SetUp();
    PrepareLandStream(LANDSTREAM);
    LANDSTREAM.needsPreparation = 0;
    out_.assign(DECODED_BYTES, 0xAA);
  }

  void Decode(const std::string& bytes) {
    std::string block = bytes;
    block.resize(4096, '\0');
    DecodeBlock(LANDSTREAM, reinterpret_cast<const std::uint8_t*>(block.data()), out_.data());
  }

  std::vector<std::uint8_t> out_;
};
