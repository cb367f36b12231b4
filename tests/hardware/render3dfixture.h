// The 3-D renderer on the headless display for the submission and clipping
// tests: a 640 x 480 x 16 screen with its renderer, the view constants of a
// full-screen 3-D window, polygons built straight into a polygon object, and
// the execute buffers the renderer runs.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "displayfixture.h"
#include "graphics/polygon.h"
#include "hardware/win3d.h"
#include "hardware/win3dint.h"

class Render3DFixture : public DisplayFixture {
 protected:
  void SetUp() override {
    DisplayFixture::SetUp();
    Executed().clear();
    SetExecuteObserver(nullptr);
    SetLandTextureHooks({});
    RegisterRenderer3D();
    BindRendererScene(nullptr, nullptr, nullptr);
    RendererView = ViewConstants{};
    NearFogByte = 255;
  }
  void TearDown() override {
    SetExecuteObserver(nullptr);
    BindRendererScene(nullptr, nullptr, nullptr);
    RendererView = ViewConstants{};
    NearFogByte = 255;
    polygon.reset();
    DisplayFixture::TearDown();
  }

  // The screen in 640 x 480 x 16, the view constants of a full-screen window
  // (centre 320, 240, scales 320 and 320.5, clamp 0, 0, 640, 480), a far
  // distance of 1000, palette colour i = (i, 255 - i, i / 2) with alpha 0x80.
  Renderer3D& Open16() {
    ScreenRecord& s = Open();
    SetDisplayMode(s, {640, 16, -1});
    EXPECT_NE(s.display.renderer, nullptr);
    Renderer3D& r = *s.display.renderer;
    for (int i = 0; i < 256; ++i) {
      const auto red = static_cast<std::uint8_t>(i), green = static_cast<std::uint8_t>(255 - i),
                 blue = static_cast<std::uint8_t>(i / 2);
      r.palette[i] = {red, green, blue, 0};
      r.colours[i].colour =
          0x80000000u | static_cast<std::uint32_t>(red) << 16 | static_cast<std::uint32_t>(green) << 8 | blue;
    }
    window.logical = {0, 25600, 0, 19200};
    window.unitsX = window.unitsY = 40;
    SetProjection(s, window);
    EXPECT_TRUE(SetViewDepth(s, 1000, 0));
    polygon = std::make_unique<PolygonObject>();
    return r;
  }
  DisplayContext& dc() { return screen->display; }

  // A vertex at a view-space point, stored with 8 fraction bits (exponent 8).
  static PolyVertex At(float x, float y, float z, std::int32_t u = 0, std::int32_t v = 0, std::int32_t shade = 0) {
    auto fixed = [](float f) { return static_cast<std::int32_t>(std::lround(f * 256.0f)); };
    return PolyVertex{fixed(x), fixed(y), fixed(z), 0, 0, u, v, shade, 8};
  }

  // Hands `vertices` to the polygon object's hand-over fields.
  PolygonObject& Polygon(std::int16_t kind, std::vector<PolyVertex>& vertices, std::int16_t colourOrImage = 0,
                         const std::uint8_t* image = nullptr) {
    pointers.clear();
    for (PolyVertex& v : vertices) pointers.push_back(&v);
    pointers.push_back(nullptr);
    polygon->primitiveKind = kind;
    polygon->handOverCount = static_cast<std::int16_t>(vertices.size());
    polygon->handOverList = pointers.data();
    polygon->colourOrImage = colourOrImage;
    polygon->imageData = image;
    return *polygon;
  }

  // An image of 2^w x 2^h texels of one index.
  static std::vector<std::uint8_t> Image(int logW, int logH, std::uint8_t texel) {
    std::vector<std::uint8_t> image(1 + (std::size_t{1} << logW) * (std::size_t{1} << logH), texel);
    image[0] = static_cast<std::uint8_t>(logW << 4 | logH);
    return image;
  }

  static std::vector<std::vector<std::uint8_t>>& Executed() {
    static std::vector<std::vector<std::uint8_t>> buffers;
    return buffers;
  }
  static void Capture(const std::uint8_t* bytes, std::size_t length, const d3d::D3DEXECUTEDATA&) {
    Executed().emplace_back(bytes, bytes + length);
  }

  std::uint16_t BackPixel(int x, int y) {
    dd::DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    EXPECT_EQ(dc().back->Lock(nullptr, &d, dd::DDLOCK_WAIT, nullptr), dd::DD_OK);
    std::uint16_t v;
    std::memcpy(&v, static_cast<std::uint8_t*>(d.lpSurface) + y * d.lPitch + 2 * x, 2);
    dc().back->Unlock(nullptr);
    return v;
  }

  WindowNode window;
  std::unique_ptr<PolygonObject> polygon;
  std::vector<PolyVertex*> pointers;
};
