// The 3-D renderer: everything the device3d service needs in 16-bit modes on
// a driver with a 3-D device. The display set-up creates it when such a mode
// is set and destroys it with the surfaces; the rest of the game reaches it
// only through the forwarders of hardpub.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hardware/ddrwinit.h"
#include "platform/device3d.h"

inline constexpr int MAX_DEVICES_3D = 5;
inline constexpr int MAX_TEXTURE_FORMATS = 51;
inline constexpr int TEXTURE_CACHE_SIZE = 1024;
inline constexpr int BATCH_VERTICES = 1890;
inline constexpr int BATCH_TRIANGLES = 630;
inline constexpr int BATCH_LINES = 963;
inline constexpr std::uint32_t EXECUTE_BUFFER_BYTES = 65536;

// Flush thresholds of the submission code.
inline constexpr std::uint32_t BATCH_SIZE_LIMIT = 49152;
inline constexpr std::uint32_t BATCH_VERTEX_LIMIT = 1886;
inline constexpr std::uint32_t BATCH_TRIANGLE_LIMIT = 626;

// Triangle kinds of a batch.
inline constexpr std::int16_t KIND_FLAT = 0;
inline constexpr std::int16_t KIND_WRAP = 2;
inline constexpr std::int16_t KIND_LAND = 4;
inline constexpr std::int16_t KIND_CLAMP = 5;

inline constexpr std::uint16_t TEXTURE_IN_USE = 2;

struct DeviceRecord3D {
  char name[30];
  char description[50];
  d3d::D3DDEVICEDESC desc;  // the hardware block when its colour model is non-zero, else the emulation one
  dd::GUID guid;
  std::int32_t hardware;
  std::int32_t perspective;
  std::int32_t zbuffer;
  std::int32_t spare;
  std::int32_t fogTable;
  std::int32_t fogVertex;
};

struct TextureFormat {
  dd::DDSURFACEDESC desc;
  std::int32_t palettized;
  std::int32_t redBits, blueBits, greenBits, alphaBits;
  std::int32_t paletteBits;
  std::int32_t redShift, blueShift, greenShift, alphaShift;
};

struct ColourEntry {
  std::uint32_t spare;
  d3d::D3DCOLOR colour;  // vertex alpha << 24 | red << 16 | green << 8 | blue
  std::uint16_t value;   // 5:6:5 of the colour
};

struct TextureCacheEntry {
  TextureCacheEntry* older;
  TextureCacheEntry* newer;
  std::int16_t number;           // -1: an image given only by its address
  const std::uint8_t* address;   // the image's header byte
  std::uint32_t identity;        // the four bytes after the header when the entry was made
  std::uint16_t flags;           // TEXTURE_IN_USE: referenced by a batch not yet flushed
  std::uint16_t fullResolution;  // loaded in batch mode 1
  std::uint16_t height, width;
  float uScale, vScale;
  dd::DirectDrawSurface* surface;
  d3d::Direct3DTexture* texture;
  d3d::D3DTEXTUREHANDLE handle;
};

struct BatchTriangle {
  std::int16_t kind;
  std::uint16_t key;                 // kind 0: palette index; 2 and 5: image number
  d3d::D3DTEXTUREHANDLE landHandle;  // kind 4: the landscape level's handle
  const std::uint8_t* imageAddress;  // kinds 2 and 5
  TextureCacheEntry* texture;        // kinds 2 and 5
  std::uint32_t index1, index2, index3;
  std::uint32_t flags;  // D3DTRIFLAG_START for a polygon's first triangle, EVEN after
};

struct PrimitiveBatch {
  std::uint32_t vertexCount;
  std::uint32_t triangleCount;
  std::uint32_t sizeEstimate;  // non-zero while the batch holds anything
  d3d::D3DTLVERTEX vertices[BATCH_VERTICES];
  BatchTriangle triangles[BATCH_TRIANGLES];
};

struct BatchLine {
  std::int16_t kind;
  std::uint8_t colour;
  std::uint32_t index1, index2;
};

struct LineBatch {
  std::uint32_t vertexCount;
  std::uint32_t lineCount;
  std::uint32_t sizeEstimate;
  d3d::D3DTLVERTEX vertices[BATCH_VERTICES];
  BatchLine lines[BATCH_LINES];
};

struct DotBatch {
  std::uint32_t vertexCount;
  std::uint32_t spare;
  std::uint32_t dotCount;
  d3d::D3DTLVERTEX vertices[BATCH_VERTICES];
};

struct Renderer3D {
  float farDistance;
  float depthScale;
  std::uint32_t textureBudget;
  dd::PALETTEENTRY palette[256];
  dd::PALETTEENTRY landPalette[256];
  PrimitiveBatch generalBatch;
  PrimitiveBatch landBatch;
  PrimitiveBatch flatBatch;
  PrimitiveBatch wrapBatch;
  PrimitiveBatch clampBatch;
  LineBatch lineBatch;
  DotBatch dotBatch;
  std::int32_t textureCount;
  TextureCacheEntry textures[TEXTURE_CACHE_SIZE];
  TextureCacheEntry* oldest;
  TextureCacheEntry* newest;
  std::int32_t deviceCount;
  std::int32_t chosenDevice;
  DeviceRecord3D devices[MAX_DEVICES_3D];
  DeviceRecord3D currentDevice;
  std::int32_t formatCount;
  std::int32_t chosenFormat;
  TextureFormat formats[MAX_TEXTURE_FORMATS];
  ColourEntry colours[256];
  d3d::D3DMATERIALHANDLE materialHandle;
  d3d::Direct3DMaterial* material;
  d3d::D3DMATERIAL materialData;
  std::int32_t fogStart, fogEnd;
  std::uint8_t fogColour;  // 254: no fog colour sent yet
  std::int32_t substitutes[6];
  std::uint8_t depthMode;
  std::uint8_t batchMode;
  std::uint8_t RestrictedDevice;
  d3d::Direct3D* direct3D;
  d3d::Direct3DDevice* device;
  d3d::Direct3DViewport* viewport;
  dd::DirectDrawPalette* texturePalette;
  std::uint16_t* texelTable;
  dd::DirectDrawPalette* landPaletteObject;
  std::uint16_t* landTexelTable;
  void* light;  // never made
  dd::DirectDrawSurface* zbuffer;
  std::int32_t tintLevel;
  std::uint8_t tintColour;
  std::uint16_t tintRed, tintGreen, tintBlue;
  std::uint8_t vertexTint[3];
  std::uint8_t tintedPalette[256][3];
  std::uint16_t landPaletteChoice;
  std::uint32_t fogColourValue;
  float fogRed, fogGreen, fogBlue;
  std::uint8_t landMix;
  std::uint8_t forceLandUpload;
  std::uint8_t farClip;
  std::uint8_t renderFlag;
  std::uint8_t vertexAlpha;
};

// The near fog byte of the submission code; 255 after every Create3DRenderer.
extern std::uint8_t NearFogByte;

// Record, device and tear-down.
Renderer3D* Create3DRenderer(Renderer3D* storage, DisplayContext& dc);
bool Init3DRenderer(Renderer3D& r, DisplayContext& dc);
void Destroy3DRenderer(Renderer3D& r);
bool FindDevices3D(Renderer3D& r);
bool CreateDevice3D(Renderer3D& r, int index, DisplayContext& dc);
bool ChooseTextureFormat(Renderer3D& r);
std::uint32_t QueryTextureMemory(Renderer3D& r, dd::DirectDraw* directDraw);
bool IsHardwareDevice(Renderer3D& r, int index);
bool SetupDeviceStates(Renderer3D& r, DisplayContext& dc);
void ResetColourTable(Renderer3D& r);
// Bytes per texel of the chosen texture format (1 or 2).
int TexelBytes(const Renderer3D& r);
bool FormatPalettized(const Renderer3D& r);

// The landscape level textures (win3dland.cpp): made by Init3DRenderer,
// which takes the bytes they cost off the texture budget, and let go by
// Destroy3DRenderer.
std::uint32_t CreateLandTextures(Renderer3D& r, DisplayContext& dc, std::uint32_t reserve);
void ReleaseLandTextures(Renderer3D& r);
// How the renderer makes and lets go of them; a test may put its own in.
struct LandTextureHooks {
  std::uint32_t (*create)(Renderer3D& r, DisplayContext& dc, std::uint32_t reserve) = &CreateLandTextures;
  void (*release)(Renderer3D& r) = &ReleaseLandTextures;
};
void SetLandTextureHooks(const LandTextureHooks& hooks);

// Where the level textures take their texels: the landscape registers its
// stream's block test (true while the block under a world position has not
// arrived) and its tiles (status byte, size byte, texels; x and z are world
// >> 9). Without a source every block counts as missing.
struct LandTileSource {
  bool (*blockMissing)(std::int32_t x, std::int32_t z) = nullptr;
  const std::uint8_t* (*getTile)(std::int32_t x, std::int32_t z, int level) = nullptr;
};
void SetLandTileSource(const LandTileSource& source);

// Batches and execute buffers.
void BeginScene3D(Renderer3D& r, DisplayContext& dc);
void EndScene3D(Renderer3D& r, DisplayContext& dc);
std::uint8_t SwitchBatchMode(Renderer3D& r, DisplayContext& dc, std::uint8_t mode);
std::uint8_t SwitchDepthMode(Renderer3D& r, DisplayContext& dc, std::uint8_t on);
void FlushBatch(Renderer3D& r, PrimitiveBatch& batch, DisplayContext& dc);
void FlushLines(Renderer3D& r, LineBatch& batch, DisplayContext& dc);
void FlushDots(Renderer3D& r, DotBatch& batch, DisplayContext& dc);
void FlushLandBatch(Renderer3D& r, PrimitiveBatch& batch, DisplayContext& dc);
void SendLandStates(Renderer3D& r, DisplayContext& dc, d3d::D3DTEXTUREHANDLE levelTwo);
// The view rectangle of ClearViewport3D and DrawSight3D (the view constants).
struct ViewRect3D {
  float centreX, centreY, scaleX, scaleY;
  std::int32_t clampLeft, clampTop, clampRight, clampBottom;
};
void SetViewRect3D(const ViewRect3D& view);
const ViewRect3D& ViewRect3DNow();

// The view constants, one set for the program (they outlive any renderer):
// how view space (x right, y up, z forward) maps to the screen and to depth.
// The clears and the sight read `rect`; the submission and the clippers read
// the rest. The fog range is the palette code's (SetFogColourRange), and the
// landscape pass lends the fog end out while it draws.
struct ViewConstants {
  ViewRect3D rect{320.0f, 240.0f, 320.0f, 240.0f, 0, 0, 640, 480};
  float nearZ = 1.0f;  // the near clip plane
  float farZ = 100000.0f;
  float depthScale = 1.0f;
  float depthFactor = 100000.0f / (100000.0f - 2.0f);  // far / (far - 2)
  float depthNear = 4.0f;
  float fogStart = 100000.0f, fogEnd = 100000.0f;
  std::uint16_t depthValue = 0;  // handed over with the far distance; nothing reads it
};
extern ViewConstants RendererView;

// View constants (win3dclip.cpp): the view centre and scales from the 3-D
// window, the far distance with the depth constants and the viewport, the
// far-clip switch (-> the previous one) and the projection of one point.
void SetViewCentre(Renderer3D& r, DisplayContext& dc, WindowNode& window);
bool SetFarDistance(Renderer3D& r, DisplayContext& dc, std::int32_t distance, std::uint16_t value);
std::uint8_t SwapFarClip(Renderer3D& r, DisplayContext& dc, std::uint8_t on);
struct ProjectedPoint;
void ProjectPoint3D(Renderer3D& r, DisplayContext& dc, std::int16_t scaleX, std::int16_t scaleY, ProjectedPoint& point);

// Submission (win3dpoly.cpp): polygons of the polygon object, shape lines
// and dots become vertices and primitives in the batches. DrawPolygon3D
// answers true for the kinds it takes (also when it drops the polygon
// outside the view), false for any other kind.
struct PolygonObject;
struct ShapePrimitive;
bool DrawPolygon3D(Renderer3D& r, DisplayContext& dc, const PolygonObject& polygon);
void SubmitTexturedPolygon(Renderer3D& r, DisplayContext& dc, const PolygonObject& polygon);
void SubmitFlatPolygon(Renderer3D& r, DisplayContext& dc, const PolygonObject& polygon);
bool SubmitLine(Renderer3D& r, DisplayContext& dc, const ShapePrimitive& line);
bool SubmitDot(Renderer3D& r, DisplayContext& dc, const ShapePrimitive& dot);

// What the submission reads of the 3-D frame: the shape interpreter's light
// flag, the View's hidden-mode flag and the scene tint (three bytes, red,
// green, blue). Each may be null (light off, hidden mode off, tint 0, 0, 0).
void BindRendererScene(const std::uint8_t* lightFlag, const std::uint8_t* hiddenMode, const std::uint8_t* sceneTint);
// The renderer's own generator (hidden-mode colours), never the shared one.
void SeedRendererRandom(std::uint32_t seed);
void ClearViewport3D(Renderer3D& r, DisplayContext& dc, std::uint8_t fill);
void DrawSight3D(Renderer3D& r, DisplayContext& dc, std::uint8_t colour);

// Adds a polygon of `n` vertices as a fan (the submission code's last steps):
// the vertices after the batch's own, triangles from `kind`/`key`/texture,
// counts and size estimate (`perVertex` x n + `fixed`). Returns true when the
// batch has passed a flush threshold. A polygon that does not fit is refused.
bool AddFan(PrimitiveBatch& batch, const d3d::D3DTLVERTEX* vertices, int n, std::int16_t kind, std::uint16_t key,
            const std::uint8_t* image, TextureCacheEntry* texture, std::uint32_t perVertex, std::uint32_t fixed);
bool BatchFull(const PrimitiveBatch& batch);

// Every execute buffer the renderer runs passes here first when set (the
// tests read the bytes the renderer built).
using ExecuteObserver = void (*)(const std::uint8_t* bytes, std::size_t length, const d3d::D3DEXECUTEDATA& data);
void SetExecuteObserver(ExecuteObserver observer);

// Texture cache.
TextureCacheEntry* LoadTexture(Renderer3D& r, std::int16_t number, const std::uint8_t* address, DisplayContext& dc);
std::int32_t SubstituteImage(const Renderer3D& r, std::int16_t number);
void SetSubstituteImages(Renderer3D& r, const std::uint8_t bytes[6]);
std::uint8_t TextureBlendFlag(const Renderer3D& r, std::int16_t key);
void SetTextureColourKey(Renderer3D& r, std::uint32_t value, TextureCacheEntry& entry);
void ReleaseAllTextures(Renderer3D& r);
void ClearTextureMarks(Renderer3D& r);
// The 8-bit palette as the textures see it: the palette object shared by
// every palettised texture, and the table of 16-bit texels (index 254 with
// alpha 0) for the other formats.
void SetTexturePalette(Renderer3D& r, DisplayContext& dc, const dd::PALETTEENTRY entries[256]);

// Palettes, tint and fog (win3dpal.cpp). The upload corrects a copy of the
// screen palette (colour 255 black, black kept for colour 0 alone, gamma)
// into the renderer's palette, colour table, material and texture palettes.
struct Palette;
void UploadPalette3D(Renderer3D& r, DisplayContext& dc, const Palette& palette);
// Every colour darker than 8 in all channels becomes (8, 8, 8), as does 254;
// colour 0 becomes black.
void ReserveBlack(std::uint8_t rgb[768]);
// The brightest channel raised to the power `p`, hue and saturation kept.
void GammaColour(std::uint8_t triple[3], double p);
// A 16-bit texel of the chosen texture format.
std::uint16_t PackTexel(const Renderer3D& r, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                        std::uint8_t alpha);
// Stored landscape palette n (0 to 3): 256 colours of blue, red, green.
const std::uint8_t* StoredLandPalette(int n);
// 0 to 3 choose a landscape palette; 1000 more mixes it with colour 201.
void SelectLandPalette(Renderer3D& r, DisplayContext& dc, std::uint16_t choice);
void BuildLandPalette(Renderer3D& r, DisplayContext& dc);
// Level 0 to 31 (clamped) of the palette colour mixed into the picture.
void SetTint(Renderer3D& r, DisplayContext& dc, std::uint8_t colour, int level);
// The fog colour and range; the fog states go to the device on a change of
// colour, and always while a tint is on and once after it.
void SetFogColourRange(Renderer3D& r, DisplayContext& dc, std::uint8_t colour, std::int32_t start, std::int32_t end);
void SetNearFogByte(std::uint8_t value);
struct Renderer3DHooks;
void AddPaletteHooks(Renderer3DHooks& h);  // upload, landscape palette, tint, fog

// Landscape textures and terrain grids (win3dland.cpp): eight 256 x 256
// level textures, level n covering 0x8000 << n world units round the eye in
// 8 x 8 tiles, and a staging surface for each; levels 2 to 5 follow the eye.
inline constexpr int LAND_LEVELS = 8;
struct LandLevel {
  std::int32_t cellX;  // eye X >> (n + 13) at the last rebuild
  std::int32_t spare;
  std::int32_t cellZ;
  dd::DDSURFACEDESC desc;  // as created; for a staging surface also the last lock
  dd::DirectDrawSurface* surface;
  dd::DirectDrawSurface* surface2;
  d3d::Direct3DTexture* texture;  // level textures only
  d3d::D3DTEXTUREHANDLE handle;   // level textures only
  std::int32_t spare2;
  std::int32_t dirty;  // the staging surface holds a rebuilt level not yet copied
};
const LandLevel& LandLevelTexture(int n);
const LandLevel& LandLevelStaging(int n);
// Rebuilds at most one moved level (5 down to 2) into its staging surface,
// or, in a frame without a rebuild, copies the rebuilt ones into their
// textures; after ForceLandUpload rebuilds and copies all four at once.
void UpdateLandTextures(Renderer3D& r, DisplayContext& dc, std::int32_t eyeX, std::int32_t eyeZ);
void BuildLandLevel(Renderer3D& r, std::int32_t eyeX, std::int32_t eyeZ, int n);
// While a rebuilt level waits for its copy, x and z receive the eye the
// textures in use were built for; otherwise they become it.
void ExchangeLandEye(Renderer3D& r, DisplayContext& dc, std::int32_t* x, std::int32_t* z);
void ForceLandUpload(Renderer3D& r, DisplayContext& dc);
// Palettised formats: the landscape palette object onto levels 2 to 7.
void AttachLandPalette(Renderer3D& r);
// A grid of columns x rows landscape vertices, row after row, as triangles
// with the texture of `level` (2 at least).
struct LandVertex;
void DrawLandGrid(Renderer3D& r, DisplayContext& dc, int level, int columns, int rows, const LandVertex* vertices);
// The landscape states, the eye exchange, the forced upload, the update and
// the grids.
void AddLandHooks(Renderer3DHooks& h);

// Registers the renderer with the hardware module's forwarders.
void RegisterRenderer3D();
