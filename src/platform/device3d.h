// The device3d service: Direct3D of the execute-buffer generation, on top of
// the display service's surfaces. Each call here stands for one call there.
//
// A device draws into a 16-bit display surface (normally the back surface of
// the flip chain) with our own software rasteriser. It interprets the bytes of
// execute buffers: STATERENDER, PROCESSVERTICES (copy of pre-transformed, lit
// vertices), TRIANGLE, LINE, POINT and EXIT; SETSTATUS, STATETRANSFORM and
// STATELIGHT are read and skipped, since every vertex arrives transformed.
//
// What the rasteriser does: a float Z buffer (a device made on a surface with
// a Z-buffer surface attached), perspective-correct texturing, nearest and
// bilinear filtering, wrap and clamp, the texture blends DECAL, DECALALPHA,
// MODULATE and MODULATEALPHA, alpha blending, the source colour key of a
// texture surface (keyed texels are holes), vertex fog (the specular alpha is
// the fog factor), flat and Gouraud shading, culling, lines and points.
// Textures are read straight from their surfaces at each execute, so a change
// of the palette attached to a palettised texture retints it at once.
//
// One rasteriser serves both display backends: it only reads and writes the
// surfaces' memory, which is the same CPU frame buffer in both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/display.h"

namespace d3d {

using dd::DWORD;
using dd::FAILED;
using dd::HRESULT;
using dd::SUCCEEDED;
using WORD = std::uint16_t;
using BYTE = std::uint8_t;
using D3DVALUE = float;
using D3DCOLOR = std::uint32_t;
using D3DTEXTUREHANDLE = DWORD;
using D3DMATERIALHANDLE = DWORD;
using D3DMATRIXHANDLE = DWORD;

inline constexpr HRESULT D3D_OK = 0;

// Z-buffer depths a device offers (dwDeviceZBufferBitDepth).
inline constexpr DWORD DDBD_8 = 0x800;
inline constexpr DWORD DDBD_16 = 0x400;
inline constexpr DWORD DDBD_24 = 0x200;
inline constexpr DWORD DDBD_32 = 0x100;

inline constexpr DWORD D3DDEVCAPS_SORTINCREASINGZ = 0x4;
inline constexpr DWORD D3DDEVCAPS_SORTDECREASINGZ = 0x8;
inline constexpr DWORD D3DDEVCAPS_SORTEXACT = 0x10;
inline constexpr DWORD D3DDEVCAPS_FLOATTLVERTEX = 0x1;

inline constexpr DWORD D3DPCMPCAPS_NEVER = 0x1, D3DPCMPCAPS_LESS = 0x2, D3DPCMPCAPS_EQUAL = 0x4,
                       D3DPCMPCAPS_LESSEQUAL = 0x8, D3DPCMPCAPS_GREATER = 0x10, D3DPCMPCAPS_NOTEQUAL = 0x20,
                       D3DPCMPCAPS_GREATEREQUAL = 0x40, D3DPCMPCAPS_ALWAYS = 0x80;
inline constexpr DWORD D3DPTEXTURECAPS_PERSPECTIVE = 0x1;
inline constexpr DWORD D3DPRASTERCAPS_DITHER = 0x1;
inline constexpr DWORD D3DPRASTERCAPS_FOGVERTEX = dd::D3DPRASTERCAPS_FOGVERTEX;
inline constexpr DWORD D3DPRASTERCAPS_FOGTABLE = dd::D3DPRASTERCAPS_FOGTABLE;
inline constexpr DWORD D3DPTBLENDCAPS_DECAL = 0x1, D3DPTBLENDCAPS_MODULATE = 0x2, D3DPTBLENDCAPS_DECALALPHA = 0x4,
                       D3DPTBLENDCAPS_MODULATEALPHA = dd::D3DPTBLENDCAPS_MODULATEALPHA;
inline constexpr DWORD D3DPTFILTERCAPS_NEAREST = 0x1, D3DPTFILTERCAPS_LINEAR = 0x2;
inline constexpr DWORD D3DPTADDRESSCAPS_WRAP = 0x1, D3DPTADDRESSCAPS_CLAMP = 0x4;
inline constexpr DWORD D3DPSHADECAPS_COLORGOURAUDRGB = 0x8;
inline constexpr DWORD D3DPBLENDCAPS_ZERO = 0x1, D3DPBLENDCAPS_ONE = 0x2, D3DPBLENDCAPS_SRCCOLOR = 0x4,
                       D3DPBLENDCAPS_INVSRCCOLOR = 0x8, D3DPBLENDCAPS_SRCALPHA = 0x10, D3DPBLENDCAPS_INVSRCALPHA = 0x20;

#pragma pack(push, 4)
struct D3DPRIMCAPS {
  DWORD dwSize;
  DWORD dwMiscCaps;
  DWORD dwRasterCaps;
  DWORD dwZCmpCaps;
  DWORD dwSrcBlendCaps;
  DWORD dwDestBlendCaps;
  DWORD dwAlphaCmpCaps;
  DWORD dwShadeCaps;
  DWORD dwTextureCaps;
  DWORD dwTextureFilterCaps;
  DWORD dwTextureBlendCaps;
  DWORD dwTextureAddressCaps;
  DWORD dwStippleWidth;
  DWORD dwStippleHeight;
};
static_assert(sizeof(D3DPRIMCAPS) == 56);

struct D3DTRANSFORMCAPS {
  DWORD dwSize, dwCaps;
};
struct D3DLIGHTINGCAPS {
  DWORD dwSize, dwCaps, dwLightingModel, dwNumLights;
};

struct D3DDEVICEDESC {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dcmColorModel;  // 0: no device of this kind
  DWORD dwDevCaps;
  D3DTRANSFORMCAPS dtcTransformCaps;
  std::int32_t bClipping;
  D3DLIGHTINGCAPS dlcLightingCaps;
  D3DPRIMCAPS dpcLineCaps;
  D3DPRIMCAPS dpcTriCaps;
  DWORD dwDeviceRenderBitDepth;
  DWORD dwDeviceZBufferBitDepth;  // DDBD_*
  DWORD dwMaxBufferSize;
  DWORD dwMaxVertexCount;
};
static_assert(sizeof(D3DDEVICEDESC) == 172);

// A pre-transformed, lit vertex.
struct D3DTLVERTEX {
  D3DVALUE sx, sy, sz, rhw;
  D3DCOLOR color;     // ARGB
  D3DCOLOR specular;  // alpha: the fog factor (255 no fog)
  D3DVALUE tu, tv;
};
static_assert(sizeof(D3DTLVERTEX) == 32);

struct D3DINSTRUCTION {
  BYTE bOpcode;
  BYTE bSize;  // bytes of one data item
  WORD wCount;
};
static_assert(sizeof(D3DINSTRUCTION) == 4);

struct D3DSTATE {
  DWORD dtstType;  // a render, transform or light state
  DWORD dwArg;     // the value (a float's bits where the state is a float)
};
static_assert(sizeof(D3DSTATE) == 8);

struct D3DPROCESSVERTICES {
  DWORD dwFlags;
  WORD wStart, wDest;
  DWORD dwCount;
  DWORD dwReserved;
};
static_assert(sizeof(D3DPROCESSVERTICES) == 16);

struct D3DTRIANGLE {
  WORD v1, v2, v3, wFlags;
};
static_assert(sizeof(D3DTRIANGLE) == 8);

struct D3DLINE {
  WORD v1, v2;
};
struct D3DPOINT {
  WORD wCount, wFirst;
};

struct D3DRECT {
  std::int32_t x1, y1, x2, y2;
};

struct D3DSTATUS {
  DWORD dwFlags;
  DWORD dwStatus;
  D3DRECT drExtent;
};

struct D3DEXECUTEDATA {
  DWORD dwSize;
  DWORD dwVertexOffset;
  DWORD dwVertexCount;
  DWORD dwInstructionOffset;
  DWORD dwInstructionLength;
  DWORD dwHVertexOffset;
  D3DSTATUS dsStatus;
};
static_assert(sizeof(D3DEXECUTEDATA) == 48);

struct D3DVIEWPORT {
  DWORD dwSize;
  DWORD dwX, dwY, dwWidth, dwHeight;
  D3DVALUE dvScaleX, dvScaleY, dvMaxX, dvMaxY, dvMinZ, dvMaxZ;
};
static_assert(sizeof(D3DVIEWPORT) == 44);

struct D3DCOLORVALUE {
  D3DVALUE r, g, b, a;
};

struct D3DMATERIAL {
  DWORD dwSize;
  D3DCOLORVALUE diffuse, ambient, specular, emissive;
  D3DVALUE power;
  D3DTEXTUREHANDLE hTexture;
  DWORD dwRampSize;
};
static_assert(sizeof(D3DMATERIAL) == 80);

struct D3DMATRIX {
  D3DVALUE m[4][4];
};
#pragma pack(pop)

// An execute buffer's description; lpData is filled by Lock.
struct D3DEXECUTEBUFFERDESC {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwCaps;
  DWORD dwBufferSize;
  void* lpData;
};
inline constexpr DWORD D3DDEB_BUFSIZE = 0x1, D3DDEB_CAPS = 0x2, D3DDEB_LPDATA = 0x4;

// Opcodes.
inline constexpr BYTE D3DOP_POINT = 1, D3DOP_LINE = 2, D3DOP_TRIANGLE = 3, D3DOP_MATRIXLOAD = 4,
                      D3DOP_MATRIXMULTIPLY = 5, D3DOP_STATETRANSFORM = 6, D3DOP_STATELIGHT = 7, D3DOP_STATERENDER = 8,
                      D3DOP_PROCESSVERTICES = 9, D3DOP_TEXTURELOAD = 10, D3DOP_EXIT = 11, D3DOP_BRANCHFORWARD = 12,
                      D3DOP_SPAN = 13, D3DOP_SETSTATUS = 14;

// Render states.
enum D3DRENDERSTATETYPE : DWORD {
  D3DRENDERSTATE_TEXTUREHANDLE = 1,
  D3DRENDERSTATE_ANTIALIAS = 2,
  D3DRENDERSTATE_TEXTUREADDRESS = 3,
  D3DRENDERSTATE_TEXTUREPERSPECTIVE = 4,
  D3DRENDERSTATE_WRAPU = 5,
  D3DRENDERSTATE_WRAPV = 6,
  D3DRENDERSTATE_ZENABLE = 7,
  D3DRENDERSTATE_FILLMODE = 8,
  D3DRENDERSTATE_SHADEMODE = 9,
  D3DRENDERSTATE_LINEPATTERN = 10,
  D3DRENDERSTATE_ZWRITEENABLE = 14,
  D3DRENDERSTATE_ALPHATESTENABLE = 15,
  D3DRENDERSTATE_LASTPIXEL = 16,
  D3DRENDERSTATE_TEXTUREMAG = 17,
  D3DRENDERSTATE_TEXTUREMIN = 18,
  D3DRENDERSTATE_SRCBLEND = 19,
  D3DRENDERSTATE_DESTBLEND = 20,
  D3DRENDERSTATE_TEXTUREMAPBLEND = 21,
  D3DRENDERSTATE_CULLMODE = 22,
  D3DRENDERSTATE_ZFUNC = 23,
  D3DRENDERSTATE_ALPHAREF = 24,
  D3DRENDERSTATE_ALPHAFUNC = 25,
  D3DRENDERSTATE_DITHERENABLE = 26,
  D3DRENDERSTATE_BLENDENABLE = 27,
  D3DRENDERSTATE_FOGENABLE = 28,
  D3DRENDERSTATE_SPECULARENABLE = 29,
  D3DRENDERSTATE_ZVISIBLE = 30,
  D3DRENDERSTATE_STIPPLEDALPHA = 33,
  D3DRENDERSTATE_FOGCOLOR = 34,
  D3DRENDERSTATE_FOGTABLEMODE = 35,
  D3DRENDERSTATE_FOGTABLESTART = 36,
  D3DRENDERSTATE_FOGTABLEEND = 37,
  D3DRENDERSTATE_FOGTABLEDENSITY = 38,
};
inline constexpr DWORD kRenderStateCount = 64;

inline constexpr DWORD D3DTRANSFORMSTATE_WORLD = 1, D3DTRANSFORMSTATE_VIEW = 2, D3DTRANSFORMSTATE_PROJECTION = 3;
inline constexpr DWORD D3DLIGHTSTATE_MATERIAL = 1, D3DLIGHTSTATE_AMBIENT = 2, D3DLIGHTSTATE_COLORMODEL = 3,
                       D3DLIGHTSTATE_FOGMODE = 4;

inline constexpr DWORD D3DBLEND_ZERO = 1, D3DBLEND_ONE = 2, D3DBLEND_SRCCOLOR = 3, D3DBLEND_INVSRCCOLOR = 4,
                       D3DBLEND_SRCALPHA = 5, D3DBLEND_INVSRCALPHA = 6, D3DBLEND_DESTALPHA = 7,
                       D3DBLEND_INVDESTALPHA = 8, D3DBLEND_DESTCOLOR = 9, D3DBLEND_INVDESTCOLOR = 10;
inline constexpr DWORD D3DTBLEND_DECAL = 1, D3DTBLEND_MODULATE = 2, D3DTBLEND_DECALALPHA = 3,
                       D3DTBLEND_MODULATEALPHA = 4, D3DTBLEND_COPY = 7;
inline constexpr DWORD D3DFILTER_NEAREST = 1, D3DFILTER_LINEAR = 2, D3DFILTER_MIPNEAREST = 3, D3DFILTER_MIPLINEAR = 4,
                       D3DFILTER_LINEARMIPNEAREST = 5, D3DFILTER_LINEARMIPLINEAR = 6;
inline constexpr DWORD D3DTADDRESS_WRAP = 1, D3DTADDRESS_MIRROR = 2, D3DTADDRESS_CLAMP = 3;
inline constexpr DWORD D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2, D3DSHADE_PHONG = 3;
inline constexpr DWORD D3DCMP_NEVER = 1, D3DCMP_LESS = 2, D3DCMP_EQUAL = 3, D3DCMP_LESSEQUAL = 4, D3DCMP_GREATER = 5,
                       D3DCMP_NOTEQUAL = 6, D3DCMP_GREATEREQUAL = 7, D3DCMP_ALWAYS = 8;
inline constexpr DWORD D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3;
inline constexpr DWORD D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3;
inline constexpr DWORD D3DFOG_NONE = 0, D3DFOG_EXP = 1, D3DFOG_EXP2 = 2, D3DFOG_LINEAR = 3;

inline constexpr DWORD D3DPROCESSVERTICES_TRANSFORMLIGHT = 0, D3DPROCESSVERTICES_TRANSFORM = 1,
                       D3DPROCESSVERTICES_COPY = 2, D3DPROCESSVERTICES_OPMASK = 7;
inline constexpr WORD D3DTRIFLAG_START = 0, D3DTRIFLAG_ODD = 0x1E, D3DTRIFLAG_EVEN = 0x1F;
inline constexpr DWORD D3DEXECUTE_CLIPPED = 1, D3DEXECUTE_UNCLIPPED = 2;
inline constexpr DWORD D3DSETSTATUS_STATUS = 1, D3DSETSTATUS_EXTENTS = 2;
inline constexpr DWORD D3DCLEAR_TARGET = 1, D3DCLEAR_ZBUFFER = 2;

class Direct3D;
class Direct3DDevice;
class Direct3DTexture;
class Direct3DExecuteBuffer;
class Direct3DViewport;
class Direct3DMaterial;

using LPD3DENUMDEVICESCALLBACK = int (*)(dd::GUID* guid, const char* description, const char* name,
                                         D3DDEVICEDESC* hardware, D3DDEVICEDESC* emulation, void* context);
using LPD3DENUMTEXTUREFORMATSCALLBACK = HRESULT (*)(dd::DDSURFACEDESC* desc, void* context);

// QueryInterface(IID_IDirect3D) on a DirectDraw object: DDERR_NOINTERFACE when
// the driver has no 3-D side.
HRESULT QueryDirect3D(dd::DirectDraw* directDraw, Direct3D** out);
// QueryInterface with a device's GUID on a 16-bit surface: the device draws into it.
HRESULT QueryDevice(dd::DirectDrawSurface* target, const dd::GUID& guid, Direct3D* direct3D, Direct3DDevice** out);
// QueryInterface(IID_IDirect3DTexture) on a texture surface.
HRESULT QueryTexture(dd::DirectDrawSurface* surface, Direct3DTexture** out);

class Direct3D {
 public:
  Direct3D(const Direct3D&) = delete;
  Direct3D& operator=(const Direct3D&) = delete;
  DWORD AddRef();
  DWORD Release();
  // The driver's devices, each with the caps our rasteriser has.
  HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK callback, void* context);
  HRESULT CreateViewport(Direct3DViewport** out, void* outer);
  HRESULT CreateMaterial(Direct3DMaterial** out, void* outer);

 private:
  friend HRESULT QueryDirect3D(dd::DirectDraw*, Direct3D**);
  friend HRESULT QueryDevice(dd::DirectDrawSurface*, const dd::GUID&, Direct3D*, Direct3DDevice**);
  Direct3D(dd::DirectDraw* directDraw, dd::Direct3D* caps);
  ~Direct3D();
  dd::DirectDraw* directDraw_;
  dd::Direct3D* caps_;  // the display's device list
  DWORD refs_ = 1;
};

namespace internal {
struct DeviceState;
struct TextureData;
}  // namespace internal

class Direct3DDevice {
 public:
  Direct3DDevice(const Direct3DDevice&) = delete;
  Direct3DDevice& operator=(const Direct3DDevice&) = delete;
  DWORD AddRef();
  DWORD Release();
  // 8-bit palettised, then 16-bit 1:5:5:5 with alpha, then 16-bit 5:6:5.
  HRESULT EnumTextureFormats(LPD3DENUMTEXTUREFORMATSCALLBACK callback, void* context);
  HRESULT CreateExecuteBuffer(D3DEXECUTEBUFFERDESC* desc, Direct3DExecuteBuffer** out, void* outer);
  HRESULT Execute(Direct3DExecuteBuffer* buffer, Direct3DViewport* viewport, DWORD flags);
  HRESULT AddViewport(Direct3DViewport* viewport);
  HRESULT DeleteViewport(Direct3DViewport* viewport);
  HRESULT BeginScene();
  HRESULT EndScene();
  HRESULT CreateMatrix(D3DMATRIXHANDLE* out);
  HRESULT SetMatrix(D3DMATRIXHANDLE handle, const D3DMATRIX* matrix);
  HRESULT DeleteMatrix(D3DMATRIXHANDLE handle);

  // For tests and the renderer's own checks: the current value of a render state.
  DWORD RenderState(DWORD state) const;
  bool InScene() const;
  int Executes() const;
  // The threads the device rasterises with (0: raster::DefaultThreads()); the
  // picture is the same with any number.
  void SetRasterThreads(int threads);

 private:
  friend HRESULT QueryDevice(dd::DirectDrawSurface*, const dd::GUID&, Direct3D*, Direct3DDevice**);
  friend class Direct3DTexture;
  friend class Direct3DMaterial;
  friend class Direct3DViewport;
  explicit Direct3DDevice(std::unique_ptr<internal::DeviceState> state);
  ~Direct3DDevice();
  std::unique_ptr<internal::DeviceState> state_;
  DWORD refs_ = 1;
};

class Direct3DTexture {
 public:
  Direct3DTexture(const Direct3DTexture&) = delete;
  Direct3DTexture& operator=(const Direct3DTexture&) = delete;
  DWORD AddRef();
  DWORD Release();
  // A handle for the device (the same one on every call for that device).
  HRESULT GetHandle(Direct3DDevice* device, D3DTEXTUREHANDLE* out);
  // Copies the source texture's texels (same size and format) into this one.
  HRESULT Load(Direct3DTexture* source);
  HRESULT Unload();

 private:
  friend HRESULT QueryTexture(dd::DirectDrawSurface*, Direct3DTexture**);
  friend struct internal::DeviceState;
  friend class Direct3DDevice;
  explicit Direct3DTexture(dd::DirectDrawSurface* surface);
  ~Direct3DTexture();
  dd::DirectDrawSurface* surface_;
  std::vector<std::pair<internal::DeviceState*, D3DTEXTUREHANDLE>> handles_;
  DWORD refs_ = 1;
};

class Direct3DExecuteBuffer {
 public:
  Direct3DExecuteBuffer(const Direct3DExecuteBuffer&) = delete;
  Direct3DExecuteBuffer& operator=(const Direct3DExecuteBuffer&) = delete;
  DWORD AddRef();
  DWORD Release();
  HRESULT Lock(D3DEXECUTEBUFFERDESC* desc);
  HRESULT Unlock();
  HRESULT SetExecuteData(const D3DEXECUTEDATA* data);
  HRESULT GetExecuteData(D3DEXECUTEDATA* data);

  // The bytes and the execute data (tests read what was built).
  const std::uint8_t* Bytes() const { return bytes_.data(); }
  std::size_t Size() const { return bytes_.size(); }
  const D3DEXECUTEDATA& Data() const { return data_; }

 private:
  friend class Direct3DDevice;
  explicit Direct3DExecuteBuffer(DWORD size);
  ~Direct3DExecuteBuffer();
  std::vector<std::uint8_t> bytes_;
  D3DEXECUTEDATA data_{};
  bool locked_ = false;
  DWORD refs_ = 1;
};

class Direct3DViewport {
 public:
  Direct3DViewport(const Direct3DViewport&) = delete;
  Direct3DViewport& operator=(const Direct3DViewport&) = delete;
  DWORD AddRef();
  DWORD Release();
  HRESULT SetViewport(const D3DVIEWPORT* viewport);
  HRESULT GetViewport(D3DVIEWPORT* viewport);
  HRESULT SetBackground(D3DMATERIALHANDLE material);
  // Rectangles in pixels, x2 and y2 outside; clipped to the viewport.
  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags);

 private:
  friend class Direct3D;
  friend class Direct3DDevice;
  friend struct internal::DeviceState;
  Direct3DViewport() = default;
  ~Direct3DViewport();
  D3DVIEWPORT viewport_{};
  bool set_ = false;
  D3DMATERIALHANDLE background_ = 0;
  internal::DeviceState* device_ = nullptr;
  DWORD refs_ = 1;
};

class Direct3DMaterial {
 public:
  Direct3DMaterial(const Direct3DMaterial&) = delete;
  Direct3DMaterial& operator=(const Direct3DMaterial&) = delete;
  DWORD AddRef();
  DWORD Release();
  HRESULT SetMaterial(const D3DMATERIAL* material);
  HRESULT GetMaterial(D3DMATERIAL* material);
  HRESULT GetHandle(Direct3DDevice* device, D3DMATERIALHANDLE* out);

 private:
  friend class Direct3D;
  friend class Direct3DDevice;
  friend class Direct3DViewport;
  friend struct internal::DeviceState;
  Direct3DMaterial() = default;
  ~Direct3DMaterial();
  D3DMATERIAL material_{};
  std::vector<std::pair<internal::DeviceState*, D3DMATERIALHANDLE>> handles_;
  DWORD refs_ = 1;
};

// The raw rasteriser, for the benchmark and for tests that want it without an
// execute buffer: a 16-bit 5:6:5 target, a float depth buffer (may be null),
// and the state the execute-buffer interpreter would have set.
namespace raster {

struct Texture {
  int width = 0, height = 0;
  int bits = 0;  // 8: palette indices; 16: texels in `format`
  std::int32_t pitch = 0;
  const std::uint8_t* texels = nullptr;
  std::uint32_t palette[256] = {};  // 0xAARRGGBB of each index (8 bits)
  dd::DDPIXELFORMAT format{};
  bool keyed = false;
  DWORD keyLow = 0, keyHigh = 0;
};

struct Target {
  std::uint8_t* pixels = nullptr;
  std::int32_t pitch = 0;
  int width = 0, height = 0;
  dd::DDPIXELFORMAT format{};                                    // 16-bit RGB
  float* depth = nullptr;                                        // width x height, or null
  int clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;  // right, bottom outside
};

struct State {
  DWORD values[kRenderStateCount] = {};
  const Texture* texture = nullptr;  // null: untextured
  State();
};

// The reference: one primitive at once, one pixel at a time, on the calling thread.
void DrawTriangle(const Target& target, const State& state, const D3DTLVERTEX& a, const D3DTLVERTEX& b,
                  const D3DTLVERTEX& c);
void DrawLine(const Target& target, const State& state, const D3DTLVERTEX& a, const D3DTLVERTEX& b);
void DrawPoint(const Target& target, const State& state, const D3DTLVERTEX& v);

// How a batch draws the pixels of a row: the reference loop, four pixels at
// once (SSE2), eight at once (AVX2, where the processor has it, else four),
// or the widest the processor has. Every one gives the reference's bytes.
enum class Path { kReference, kSse2, kAvx2, kFastest };

// The worker threads a batch uses when none are asked for: the environment's
// SKYDUEL_RASTER_THREADS (1 to 64) if it is set, else one per core.
int DefaultThreads();

// Triangles gathered, then drawn in bands of rows, each band by one thread of
// a pool and each band's triangles in the order they came, so the picture is
// the reference's whatever the number of threads. Lines and points (and
// triangles filled as points or lines) first draw what was gathered, then
// themselves at once. The target's memory must stay put until Flush returns;
// the states' textures too.
class Batch {
 public:
  explicit Batch(int threads = 0);  // 0: DefaultThreads()
  ~Batch();
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

  void SetThreads(int threads);  // 0: DefaultThreads(); draws what was gathered first
  int Threads() const;
  void SetPath(Path path);
  Path GetPath() const;

  void Begin(const Target& target);  // draws what was gathered for the previous target
  void Triangle(const State& state, const D3DTLVERTEX& a, const D3DTLVERTEX& b, const D3DTLVERTEX& c);
  void Line(const State& state, const D3DTLVERTEX& a, const D3DTLVERTEX& b);
  void Point(const State& state, const D3DTLVERTEX& v);
  void Flush();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace raster

}  // namespace d3d
