// A small data directory of shapes (directory 0x6F) and image maps (0x97),
// with shapes made by the data kit's assembler from sources in the test or
// from raw bytes, and the one shape table made fresh for each test.
#pragma once

#include <string>
#include <vector>

#include "geom3d/imagemap.h"
#include "3d/shapes.h"
#include "common/samplescene.h"
#include "general/getset.h"
#include "graphics/wrapper.h"
#include "hardware/hardpub.h"
#include "hardware/screenrec.h"
#include "platform/displayheadless.h"
#include "../files/filefixture.h"
#include "shapeasm.h"

class ShapeTest : public FilesTest {
 protected:
  static constexpr int SLOTS = 256;

  void SetUp() override {
    FilesTest::SetUp();
    Put("ROOTS.DIR", "111 0 SHAPES\n151 0 IMAGES\n");
    PutDirDir("", {"DIR.DIR", "ROOTS.DIR"});
    std::vector<std::string> names = {"DIR.DIR"};
    for (int n = 1; n < SLOTS; ++n) names.push_back("S" + std::to_string(n));
    PutDirDir("SHAPES", names);
    names = {"DIR.DIR"};
    for (int n = 1; n < 16; ++n) names.push_back("I" + std::to_string(n));
    PutDirDir("IMAGES", names);
    Start();
  }
  void TearDown() override {
    ShapeTableClose(Shapes());
    ImageMapCacheClose(ImageMaps());
    FilesTest::TearDown();
  }
  void Start() {
    FILEMAN.FileManStart();
    ShapeTableInit(Shapes());
    ImageMapCacheInit(ImageMaps());
  }
  // A fatal leaves the file manager reset: start it again for the next case.
  std::string Refused(const std::function<void()>& fn) {
    const std::string text = FatalText(fn);
    if (!text.empty()) Start();
    return text;
  }

  static std::string Assembled(const std::string& source) {
    mkshape::Assembled out;
    mkshape::Diagnostic why;
    EXPECT_TRUE(mkshape::AssembleText(source, "test.shp", out, why)) << why.Format() << "\n" << source;
    return out.bytes;
  }
  // A shape of raw instructions: main and alternative program at the first.
  static std::string Raw(const std::string& code, std::uint8_t flags = 0, std::uint16_t type = 0,
                         std::uint16_t launchers = 0) {
    std::string s(22, '\0');
    s += code;
    const std::size_t n = s.size();
    s[0] = static_cast<char>(n & 0xFF);
    s[1] = static_cast<char>(n >> 8);
    s[3] = static_cast<char>(flags);
    s[6] = static_cast<char>(launchers & 0xFF);
    s[7] = static_cast<char>(launchers >> 8);
    s[8] = static_cast<char>(type);
    s[16] = 20;  // main program: header offset 20 = file offset 22
    s[18] = 20;
    return s;
  }
  void PutShape(int n, const std::string& bytes) { Put("SHAPES/S" + std::to_string(n), bytes); }
  void PutShapeSource(int n, const std::string& source) { PutShape(n, Assembled(source)); }

  static const std::uint8_t* Bytes(ShapeHeader* h) { return HeaderBytes(h) - SHAPE_HEADER_AT; }
  static int Word(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
};

// The sample data set's shapes and image maps, read through the file
// manager as the program reads them.
class SampleDataTest : public ShapeTest {
 protected:
  void SetUp() override {
    ShapeTest::SetUp();
    os::SetFileRoots(SKYDUEL_SAMPLE_DATA_DIR, user_);
    FILEMAN.Reset();
    GetSet gs;
    ASSERT_EQ(FatalText([&] { ASSERT_TRUE(FileSystemStart(gs)); }), "");
    ShapeTableInit(Shapes());
    ImageMapCacheInit(ImageMaps());
  }
};

// The sample scene opened on the sample data set in the headless display,
// with no renderer or present hooks left over from another test.
class SampleSceneTest : public SampleDataTest {
 protected:
  void SetUp() override {
    SampleDataTest::SetUp();
    dd::headless::Reset();
    SetRenderer3DHooks({});
    SetPresentHooks({});
    std::string why;
    ASSERT_TRUE(scene.Open(&why)) << why;
  }
  void TearDown() override {
    scene.Close();
    dd::headless::Reset();
    SampleDataTest::TearDown();
  }
  // The scene opened afresh, so that nothing cached by the frames before
  // shows in the next one.
  void Reopen() {
    std::string why;
    scene.Close();
    EXPECT_TRUE(scene.Open(&why)) << why;
  }

  sample::Scene scene;
};

// A 3-D renderer that only records what the shape code hands it ("mode 1",
// "option 0", "batch 1", "bytes 1 2 3 4 5 6", "line 7", "dot 9"). A window
// attached to it reaches it through its screen; lines and dots are taken
// (drawn by the renderer, not in software) while `take` is set.
struct RecordingRenderer {
  std::vector<std::string> calls;
  std::uint8_t mode = 1, option = 1, batch = 0;
  bool take = true;
  ScreenRecord screen;

  RecordingRenderer() : saved(Renderer3DCalls()) {
    active = this;
    Renderer3DHooks h;
    h.setRenderMode = [](Renderer3D&, DisplayContext&, std::uint8_t m) {
      return active->Swap("mode", active->mode, m);
    };
    h.setRenderOption = [](Renderer3D&, DisplayContext&, std::uint8_t o) {
      return active->Swap("option", active->option, o);
    };
    h.setBatchMode = [](Renderer3D&, DisplayContext&, std::uint8_t b) {
      return active->Swap("batch", active->batch, b);
    };
    h.setRenderBytes = [](Renderer3D&, DisplayContext&, const std::uint8_t b[6]) {
      std::string c = "bytes";
      for (int i = 0; i < 6; ++i) c += " " + std::to_string(b[i]);
      active->calls.push_back(c);
    };
    h.submitShapePolygon = [](Renderer3D&, DisplayContext&, const ShapePrimitive& l) {
      active->calls.push_back("line " + std::to_string(l.colour));
      return active->take;
    };
    h.submitShapePrimitive = [](Renderer3D&, DisplayContext&, const ShapePrimitive& d) {
      active->calls.push_back("dot " + std::to_string(d.colour));
      return active->take;
    };
    SetRenderer3DHooks(h);
    screen.display.renderer = reinterpret_cast<Renderer3D*>(this);  // never read through
  }
  ~RecordingRenderer() {
    screen.display.renderer = nullptr;
    SetRenderer3DHooks(saved);
    active = nullptr;
  }
  RecordingRenderer(const RecordingRenderer&) = delete;
  RecordingRenderer& operator=(const RecordingRenderer&) = delete;

  void Attach(WindowNode& w) { w.head = &screen; }
  // The calls whose text starts with the prefix.
  std::vector<std::string> Calls(const std::string& prefix = "") const {
    std::vector<std::string> out;
    for (const std::string& c : calls)
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
  }

 private:
  std::uint8_t Swap(const char* what, std::uint8_t& field, std::uint8_t value) {
    calls.push_back(std::string(what) + " " + std::to_string(value));
    const std::uint8_t old = field;
    field = value;
    return old;
  }
  Renderer3DHooks saved;
  static inline RecordingRenderer* active = nullptr;
};
