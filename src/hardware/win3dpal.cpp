// The renderer's colours: the palette as the device sees it (colour-
// corrected), the colour table of flat vertices, the background material,
// the texture palettes and texel tables, the landscape palette of the time of
// day, the tint and the fog colour and range.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "hardware/hardpub.h"
#include "hardware/screenrec.h"
#include "hardware/win3d.h"
#include "hardware/win3dint.h"

using namespace d3d;

namespace {

bool forceFog = false;

// The four landscape palettes, three bytes a colour in the order blue, red,
// green, one after the other. Colours 0 to 15 are the grey ramp common to
// all four; each further ramp of 16 is one kind of ground, dark to light,
// toned for the time of day; a few colours that the sky, the fog and the
// mixing rely on are set exactly.
struct StoredPalettes {
  std::uint8_t bytes[4][768];
  StoredPalettes();
};

StoredPalettes::StoredPalettes() {
  // Full-light red, green, blue of ramps 1 to 15: the last colours of the
  // screen palette's ramps (reds, oranges, yellows, olive, fields, woods,
  // earth, parchment, khaki, steel, water, haze, sky, skin, markings), so
  // that a landscape pattern, which names its colours by ramp at either
  // depth, shows the same kinds of ground at 16 bits as at 8.
  static constexpr std::uint8_t kRamps[15][3] = {{255, 150, 140}, {255, 190, 90},  {255, 244, 150}, {190, 200, 120},
                                                 {150, 220, 120}, {90, 150, 90},   {200, 150, 100}, {250, 238, 205},
                                                 {200, 190, 140}, {190, 200, 215}, {110, 160, 220}, {235, 238, 242},
                                                 {200, 225, 250}, {250, 210, 180}, {220, 160, 230}};
  // Red, green, blue of the light of each palette, out of 255.
  static constexpr int kTone[4][3] = {{255, 255, 255}, {119, 131, 136}, {119, 108, 84}, {40, 40, 43}};
  // Set exactly: colour, then blue, red, green of each palette.
  static constexpr std::uint8_t kPinned[4][1 + 4 * 3] = {{16, 7, 10, 13, 55, 39, 51, 24, 60, 50, 11, 8, 8},
                                                         {201, 43, 92, 58, 67, 67, 66, 33, 80, 61, 16, 18, 14},
                                                         {223, 99, 70, 96, 85, 59, 78, 46, 75, 70, 23, 15, 19},
                                                         {255, 255, 255, 255, 136, 119, 131, 84, 119, 108, 43, 40, 40}};
  for (int p = 0; p < 4; ++p) {
    std::uint8_t* out = bytes[p];
    for (int i = 0; i < 256; ++i) {
      int red, green, blue;
      if (i < 16) {
        red = green = blue = i * 17;
      } else {
        const std::uint8_t* full = kRamps[(i >> 4) - 1];
        const int step = (i & 15) + 4;  // 4/19 of full light at the dark end
        red = full[0] * step / 19 * kTone[p][0] / 255;
        green = full[1] * step / 19 * kTone[p][1] / 255;
        blue = full[2] * step / 19 * kTone[p][2] / 255;
      }
      out[i * 3] = static_cast<std::uint8_t>(blue);
      out[i * 3 + 1] = static_cast<std::uint8_t>(red);
      out[i * 3 + 2] = static_cast<std::uint8_t>(green);
    }
    for (const auto& row : kPinned) std::memcpy(out + row[0] * 3, row + 1 + p * 3, 3);
  }
}

const StoredPalettes& Stored() {
  static const StoredPalettes palettes;
  return palettes;
}

std::uint32_t Part(std::uint32_t channel, std::int32_t width, std::int32_t shift) {
  if (width <= 0) return 0;
  return ((channel >> (8 - width)) & ((1u << width) - 1)) << shift;
}

void SetOrCreatePalette(DisplayContext& dc, dd::DirectDrawPalette*& object, const dd::PALETTEENTRY entries[256]) {
  if (object != nullptr)
    object->SetEntries(0, 0, 256, entries);
  else if (dc.directDraw != nullptr)
    dc.directDraw->CreatePalette(dd::DDPCAPS_8BIT | dd::DDPCAPS_ALLOW256, entries, &object, nullptr);
}

std::uint8_t Mix(int from, int to, int level) { return static_cast<std::uint8_t>(from + (to - from) * level / 32); }

}  // namespace

std::uint16_t PackTexel(const Renderer3D& r, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                        std::uint8_t alpha) {
  if (r.chosenFormat < 0 || r.chosenFormat >= r.formatCount) return 0;
  const TextureFormat& f = r.formats[r.chosenFormat];
  return static_cast<std::uint16_t>(Part(red, f.redBits, f.redShift) | Part(green, f.greenBits, f.greenShift) |
                                    Part(blue, f.blueBits, f.blueShift) | Part(alpha, f.alphaBits, f.alphaShift));
}

const std::uint8_t* StoredLandPalette(int n) { return Stored().bytes[n >= 0 && n < 4 ? n : 0]; }

void ReserveBlack(std::uint8_t rgb[768]) {
  for (int i = 0; i < 256; ++i) {
    std::uint8_t* c = rgb + i * 3;
    if (c[0] < 8 && c[1] < 8 && c[2] < 8) c[0] = c[1] = c[2] = 8;
  }
  std::memset(rgb + 254 * 3, 8, 3);
  std::memset(rgb, 0, 3);
}

void GammaColour(std::uint8_t triple[3], double p) {
  const double r = triple[0] / 255.0, g = triple[1] / 255.0, b = triple[2] / 255.0;
  const double V = std::fmax(r, std::fmax(g, b)), m = std::fmin(r, std::fmin(g, b));
  double out[3];
  if (V == m) {
    out[0] = out[1] = out[2] = std::pow(V, p);
  } else {
    const double S = (V - m) / V;
    double H;
    if (b == m)
      H = 120 * (g - m) / ((r - m) + (g - m));
    else if (r == m)
      H = 120 + 120 * (b - m) / ((g - m) + (b - m));
    else
      H = 240 + 120 * (r - m) / ((b - m) + (r - m));
    const double Vp = std::pow(V, p), mp = Vp * (1 - S), d = Vp - mp;
    double& red = out[0];
    double& green = out[1];
    double& blue = out[2];
    if (H <= 120) {
      blue = mp;
      if (H > 60) {
        green = Vp;
        red = mp + d * (120 - H) / H;
      } else {
        red = Vp;
        green = mp + d * H / (120 - H);
      }
    } else if (H <= 240) {
      red = mp;
      if (H > 180) {
        blue = Vp;
        green = mp + d * (240 - H) / (H - 120);
      } else {
        green = Vp;
        blue = mp + d * (H - 120) / (240 - H);
      }
    } else {
      green = mp;
      if (H > 300) {
        red = Vp;
        blue = mp + d * (360 - H) / (H - 240);
      } else {
        blue = Vp;
        red = mp + d * (H - 240) / (360 - H);
      }
    }
  }
  for (int i = 0; i < 3; ++i) triple[i] = static_cast<std::uint8_t>(std::clamp(255.0 * out[i], 0.0, 255.0));
}

void UploadPalette3D(Renderer3D& r, DisplayContext& dc, const Palette& palette) {
  r.fogColour = 254;  // the next fog range sends its states again
  // The correction works on a copy: the caller's palette is the screen's,
  // shared with the 8-bit modes and the hi-colour table, and is uploaded
  // again unchanged after a restore.
  std::uint8_t rgb[768];
  std::memcpy(rgb, palette.rgb, sizeof rgb);
  std::memset(rgb + 255 * 3, 0, 3);
  ReserveBlack(rgb);
  for (int i = 0; i < 256; ++i) {
    std::uint8_t* c = rgb + i * 3;
    GammaColour(c, 1.125);
    r.palette[i] = {c[0], c[1], c[2], 0};
    ColourEntry& e = r.colours[i];
    e.colour = static_cast<D3DCOLOR>(r.vertexAlpha) << 24 | static_cast<D3DCOLOR>(c[0]) << 16 |
               static_cast<D3DCOLOR>(c[1]) << 8 | c[2];
    e.value = static_cast<std::uint16_t>((c[0] & 0xF8) << 8 | (c[1] & 0xF8) << 3 | (c[2] & 0xF8) >> 3);
  }

  if (r.material != nullptr) r.material->Release();
  r.material = nullptr;
  r.materialHandle = 0;
  if (r.direct3D != nullptr) r.direct3D->CreateMaterial(&r.material, nullptr);
  D3DMATERIAL& m = r.materialData;
  m = {};
  m.dwSize = sizeof(D3DMATERIAL);
  const dd::PALETTEENTRY& background = r.palette[223];
  m.diffuse = {background.peRed / 255.0f, background.peGreen / 255.0f, background.peBlue / 255.0f, 1.0f};
  m.ambient = {m.diffuse.r, m.diffuse.g, m.diffuse.b, 0.0f};
  m.power = 20.0f;
  m.hTexture = 0;
  m.dwRampSize = 16;
  if (r.material != nullptr) {
    r.material->SetMaterial(&m);
    if (r.device != nullptr) r.material->GetHandle(r.device, &r.materialHandle);
  }

  SetTexturePalette(r, dc, r.palette);
  if (!FormatPalettized(r)) ReleaseAllTextures(r);  // converted again with the new table on next use
  BuildLandPalette(r, dc);
  if (FormatPalettized(r)) AttachLandPalette(r);
}

void SetTexturePalette(Renderer3D& r, DisplayContext& dc, const dd::PALETTEENTRY entries[256]) {
  SetOrCreatePalette(dc, r.texturePalette, entries);
  delete[] r.texelTable;
  r.texelTable = new std::uint16_t[256]();
  if (TexelBytes(r) != 2) return;
  for (int i = 0; i < 256; ++i)
    r.texelTable[i] = PackTexel(r, entries[i].peRed, entries[i].peGreen, entries[i].peBlue, i == 254 ? 0 : 255);
}

void SelectLandPalette(Renderer3D& r, DisplayContext& dc, std::uint16_t choice) {
  r.landMix = choice >= 1000 ? 1 : 0;
  if (choice >= 1000) choice = static_cast<std::uint16_t>(choice - 1000);
  r.landPaletteChoice = choice;
  BuildLandPalette(r, dc);
}

void BuildLandPalette(Renderer3D& r, DisplayContext& dc) {
  static constexpr int kStoredOfChoice[4] = {0, 2, 3, 1};
  const std::uint8_t* stored = StoredLandPalette(r.landPaletteChoice < 4 ? kStoredOfChoice[r.landPaletteChoice] : 0);
  const dd::PALETTEENTRY& with = r.palette[201];
  for (int i = 0; i < 256; ++i) {
    int blue = stored[i * 3], red = stored[i * 3 + 1], green = stored[i * 3 + 2];
    if (r.landMix != 0) {
      blue = (12 * with.peBlue + 4 * blue) >> 4;
      red = (12 * with.peRed + 4 * red) >> 4;
      green = (12 * with.peGreen + 4 * green) >> 4;
    }
    r.landPalette[i] = {static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                        static_cast<std::uint8_t>(blue), 0};
  }
  SetOrCreatePalette(dc, r.landPaletteObject, r.landPalette);
  if (TexelBytes(r) > 1) r.forceLandUpload = 1;
  if (r.landTexelTable == nullptr) r.landTexelTable = new std::uint16_t[256]();
  if (TexelBytes(r) != 2) return;
  for (int i = 0; i < 256; ++i) {
    const dd::PALETTEENTRY& c = r.landPalette[i];
    r.landTexelTable[i] = PackTexel(r, c.peRed, c.peGreen, c.peBlue, 255);
  }
}

void SetTint(Renderer3D& r, DisplayContext&, std::uint8_t colour, int level) {
  r.tintColour = colour;
  r.tintLevel = std::clamp(level, 0, 31);
  const dd::PALETTEENTRY& t = r.palette[colour];
  r.tintRed = t.peRed;
  r.tintGreen = t.peGreen;
  r.tintBlue = t.peBlue;
  const int tint[3] = {t.peRed, t.peGreen, t.peBlue};
  for (int c = 0; c < 3; ++c) r.vertexTint[c] = Mix(255, tint[c], r.tintLevel);
  for (int i = 0; i < 256; ++i) {
    const dd::PALETTEENTRY& p = r.palette[i];
    r.tintedPalette[i][0] = Mix(p.peRed, tint[0], r.tintLevel);
    r.tintedPalette[i][1] = Mix(p.peGreen, tint[1], r.tintLevel);
    r.tintedPalette[i][2] = Mix(p.peBlue, tint[2], r.tintLevel);
  }
  if (!FormatPalettized(r)) return;
  dd::PALETTEENTRY entries[256];
  entries[0] = {0, 0, 0, 0};
  for (int i = 1; i < 256; ++i) entries[i] = {r.tintedPalette[i][0], r.tintedPalette[i][1], r.tintedPalette[i][2], 0};
  if (r.texturePalette != nullptr) r.texturePalette->SetEntries(0, 0, 256, entries);
  for (int i = 0; i < 256; ++i) {
    const dd::PALETTEENTRY& p = r.landPalette[i];
    entries[i] = {Mix(p.peRed, tint[0], r.tintLevel), Mix(p.peGreen, tint[1], r.tintLevel),
                  Mix(p.peBlue, tint[2], r.tintLevel), 0};
  }
  if (r.landPaletteObject != nullptr) r.landPaletteObject->SetEntries(0, 0, 256, entries);
}

void SetFogColourRange(Renderer3D& r, DisplayContext& dc, std::uint8_t colour, std::int32_t start, std::int32_t end) {
  r.fogStart = start;
  r.fogEnd = end;
  RendererView.fogStart = static_cast<float>(start);
  RendererView.fogEnd = static_cast<float>(end);
  if (r.tintLevel != 0) forceFog = true;
  if (colour == r.fogColour && r.tintLevel == 0 && !forceFog) return;
  if (r.tintLevel == 0) forceFog = false;

  r.fogColour = colour;
  std::uint8_t red, green, blue;
  if (r.tintLevel != 0) {
    red = r.tintedPalette[colour][0], green = r.tintedPalette[colour][1], blue = r.tintedPalette[colour][2];
  } else {
    red = r.palette[colour].peRed, green = r.palette[colour].peGreen, blue = r.palette[colour].peBlue;
  }
  r.fogColourValue = static_cast<std::uint32_t>(red) << 16 | static_cast<std::uint32_t>(green) << 8 | blue;
  r.fogRed = red;
  r.fogGreen = green;
  r.fogBlue = blue;

  ExecuteBuffer3D buffer(r, 1024);
  ExecuteWriter& w = buffer.writer;
  if (r.currentDevice.fogVertex != 0) {
    w.Instruction(D3DOP_STATELIGHT, sizeof(D3DSTATE), 1);
    w.State(D3DLIGHTSTATE_FOGMODE, D3DFOG_NONE);
    w.Instruction(D3DOP_STATERENDER, sizeof(D3DSTATE), 3);
    w.State(D3DRENDERSTATE_FOGENABLE, 1);
    w.State(D3DRENDERSTATE_FOGCOLOR, r.fogColourValue);
    w.State(D3DRENDERSTATE_FOGTABLEMODE, D3DFOG_NONE);
  } else {
    w.Instruction(D3DOP_STATERENDER, sizeof(D3DSTATE), 6);
    w.State(D3DRENDERSTATE_FOGENABLE, 0);
    w.State(D3DRENDERSTATE_FOGCOLOR, 0xFF0000);
    w.State(D3DRENDERSTATE_FOGTABLEMODE, D3DFOG_LINEAR);
    w.State(D3DRENDERSTATE_FOGTABLESTART, 1);
    w.State(D3DRENDERSTATE_FOGTABLEEND, 0);
    w.State(D3DRENDERSTATE_FOGTABLEDENSITY, 0);
  }
  w.Exit();
  buffer.Run(dc, 0, 0, RunKind::Plain);
}

void SetNearFogByte(std::uint8_t value) { NearFogByte = value; }

// ---------------------------------------------------------------------------
// The hardware module's palette, tint and fog calls

namespace {

void UploadHook(DisplayContext& dc, const Palette& palette) {
  if (dc.renderer != nullptr) UploadPalette3D(*dc.renderer, dc, palette);
}
void FogLevelHook(Renderer3D& r, DisplayContext& dc, std::uint16_t level) { SelectLandPalette(r, dc, level); }
void NearFogHook(Renderer3D&, DisplayContext&, std::uint8_t value) { SetNearFogByte(value); }

}  // namespace

void AddPaletteHooks(Renderer3DHooks& h) {
  h.uploadPalette = &UploadHook;
  h.setFogLevel = &FogLevelHook;
  h.setRenderGlobalFlag = &NearFogHook;
  h.setFogColour = &SetTint;
  h.setFlatColour = &SetFogColourRange;
}
