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

// The landscape textures are made by the landscape's own code, which plugs
// in here: `create` makes the level textures and returns the bytes they cost,
// `release` lets them go. Without it the landscape costs nothing.
struct LandTextureHooks {
  std::uint32_t (*create)(Renderer3D& r, DisplayContext& dc, std::uint32_t reserve) = nullptr;
  void (*release)(Renderer3D& r) = nullptr;
};
void SetLandTextureHooks(const LandTextureHooks& hooks);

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

// Registers the renderer with the hardware module's forwarders.
void RegisterRenderer3D();
