// The renderer's batches and the execute buffers they become: the scene
// bracket, the depth and batch mode switches, the flushes, the viewport
// clears and the sight.
#include <cstring>

#include "general/winerror.h"
#include "hardware/win3d.h"
#include "hardware/win3dint.h"

using namespace d3d;

namespace {

// Shared by every renderer of the program. While it is null, Run goes straight to the device;
// otherwise Run calls it just before each Execute.
ExecuteObserver observer = nullptr;
// A reference, not a copy: SetViewRect3D writes through it into RendererView, so all readers of
// the view constants see the new rectangle.
ViewRect3D& view = RendererView.rect;  // the view constants' rectangle

// Only the counts are reset. The vertex and triangle arrays keep their old contents, which are
// dead until new entries overwrite them.
template <typename Batch>
void EmptyBatch(Batch& b) {
  b.vertexCount = 0;
  b.triangleCount = 0;
  b.sizeEstimate = 0;
}

void EmptyLines(LineBatch& b) { b.vertexCount = b.lineCount = b.sizeEstimate = 0; }
// Dots carry no size estimate, so dotCount is what tells FlushAll that the batch holds something.
void EmptyDots(DotBatch& b) { b.vertexCount = b.spare = b.dotCount = 0; }

// Flushes every batch that holds something, in the order the scene end uses.
void FlushAll(Renderer3D& r, DisplayContext& dc) {
  if (r.generalBatch.sizeEstimate != 0) FlushBatch(r, r.generalBatch, dc);
  if (r.flatBatch.sizeEstimate != 0) FlushBatch(r, r.flatBatch, dc);
  if (r.wrapBatch.sizeEstimate != 0) FlushBatch(r, r.wrapBatch, dc);
  if (r.clampBatch.sizeEstimate != 0) FlushBatch(r, r.clampBatch, dc);
  if (r.lineBatch.sizeEstimate != 0) FlushLines(r, r.lineBatch, dc);
  if (r.dotBatch.dotCount != 0) FlushDots(r, r.dotBatch, dc);
}

// Decides whether two triangles can share one state block. Flat ones compare only the low byte of
// the key, so keys 0x0105 and 0x0005 join. Textured ones need the image address as well as the
// number, because images given only by their address share a number. Other kinds always join.
bool SameRun(const BatchTriangle& current, const BatchTriangle& t) {
  if (t.kind != current.kind) return false;
  if (t.kind == KIND_FLAT) return (t.key & 0xFF) == (current.key & 0xFF);
  if (t.kind == KIND_WRAP || t.kind == KIND_CLAMP)
    return t.key == current.key && t.imageAddress == current.imageAddress;
  return true;
}

// The state block of a run; `first` leaves out a blend-off of kinds 2 and 5.
void EmitStates(Renderer3D& r, ExecuteWriter& w, const BatchTriangle& t, bool first) {
  const bool palettized = FormatPalettized(r);
  // Handle 0 selects no texture in Direct3D, so a triangle without a cache entry is drawn in its
  // vertex colours alone.
  const D3DTEXTUREHANDLE handle = t.texture != nullptr ? t.texture->handle : 0;
  // The states are gathered first because the instruction header must state their number before
  // they follow. The longest cases, the textured ones of a format without palette, use six of the
  // eight slots; a new state must still fit.
  D3DSTATE states[8];
  int n = 0;
  auto add = [&](DWORD type, DWORD value) { states[n++] = {type, value}; };
  switch (t.kind) {
    case KIND_FLAT:
      add(D3DRENDERSTATE_TEXTUREHANDLE, 0);
      add(D3DRENDERSTATE_BLENDENABLE, 0);
      break;
    case KIND_WRAP:
      add(D3DRENDERSTATE_TEXTUREHANDLE, handle);
      add(D3DRENDERSTATE_TEXTUREADDRESS, D3DTADDRESS_WRAP);
      add(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATE);
      // The first run of a buffer can do without this because FlushBatch ends each buffer it
      // builds with blending off. A later run may follow a clamp run that switched blending on, so
      // it must switch it off itself.
      if (!first) add(D3DRENDERSTATE_BLENDENABLE, 0);
      if (!palettized) {
        add(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCCOLOR);
        add(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO);
      }
      break;
    case KIND_CLAMP:
      if (palettized) {
        // The key goes back to a signed number, so 0xFFFF asks about image -1. A first run whose
        // flag is 0 sends no blend state; after another run the 0 is sent, to undo what that run
        // may have left.
        const DWORD blend = TextureBlendFlag(r, static_cast<std::int16_t>(t.key)) != 0 ? 1 : 0;
        add(D3DRENDERSTATE_TEXTUREHANDLE, handle);
        add(D3DRENDERSTATE_TEXTUREADDRESS, D3DTADDRESS_CLAMP);
        add(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_DECALALPHA);
        if (!first || blend != 0) add(D3DRENDERSTATE_BLENDENABLE, blend);
      } else {
        // Without a palette the transparency sits in the alpha of the texels, so blending is on
        // for every clamp run, whatever the image.
        add(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATEALPHA);
        add(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
        add(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
        add(D3DRENDERSTATE_BLENDENABLE, 1);
        add(D3DRENDERSTATE_TEXTUREHANDLE, handle);
        add(D3DRENDERSTATE_TEXTUREADDRESS, D3DTADDRESS_CLAMP);
      }
      break;
    default:
      // Leaving here also avoids writing a state instruction with a count of zero.
      return;  // other kinds carry no states
  }
  w.Instruction(D3DOP_STATERENDER, sizeof(D3DSTATE), static_cast<std::size_t>(n));
  w.Bytes(states, sizeof(D3DSTATE) * static_cast<std::size_t>(n));
  // The format and the batch mode cannot change during a flush, so either every textured run of a
  // buffer sets its filters or none does. When none does, the linear filter left at the end of the
  // previous flush stays in force.
  if ((t.kind == KIND_WRAP || t.kind == KIND_CLAMP) && (r.batchMode == 1 || palettized)) {
    const DWORD filter = t.kind == KIND_WRAP ? D3DFILTER_MIPLINEAR : D3DFILTER_NEAREST;
    w.Instruction(D3DOP_STATERENDER, sizeof(D3DSTATE), 2);
    w.State(D3DRENDERSTATE_TEXTUREMAG, filter);
    w.State(D3DRENDERSTATE_TEXTUREMIN, filter);
  }
}

// Writes triangles `from` up to but not including `to`. Their vertices, `count` of them starting
// at the first triangle's index1, must be processed before the triangle instruction that uses
// them.
void EmitRun(ExecuteWriter& w, const PrimitiveBatch& b, std::uint32_t from, std::uint32_t to, std::uint32_t count) {
  w.ProcessVertices(b.triangles[from].index1, count);
  w.Align();
  w.Instruction(D3DOP_TRIANGLE, sizeof(D3DTRIANGLE), to - from);
  for (std::uint32_t i = from; i < to; ++i) {
    const BatchTriangle& t = b.triangles[i];
    // The indices fit 16 bits because a batch holds at most 1890 vertices.
    const D3DTRIANGLE tri{static_cast<WORD>(t.index1), static_cast<WORD>(t.index2), static_cast<WORD>(t.index3),
                          static_cast<WORD>(t.flags)};
    w.Bytes(&tri, sizeof tri);
  }
}

// Must be the first write into a buffer: the position it returns is both the size of the vertex
// block and the offset at which Run starts the instructions. Nine vertices of 32 bytes give 288.
std::uint32_t VertexBytes(ExecuteWriter& w, const D3DTLVERTEX* vertices, std::uint32_t count) {
  w.Bytes(vertices, sizeof(D3DTLVERTEX) * count);
  return static_cast<std::uint32_t>(w.Position());
}

}  // namespace

// ---------------------------------------------------------------------------
// One execute buffer

ExecuteBuffer3D::ExecuteBuffer3D(Renderer3D& r, std::uint32_t size) : r_(r) {
  if (r.device == nullptr) return;
  D3DEXECUTEBUFFERDESC desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = D3DDEB_BUFSIZE;
  desc.dwBufferSize = size;
  if (FAILED(r.device->CreateExecuteBuffer(&desc, &buffer_, nullptr))) return;
  if (FAILED(buffer_->Lock(&desc))) return;
  writer = ExecuteWriter(static_cast<std::uint8_t*>(desc.lpData), desc.dwBufferSize);
}

ExecuteBuffer3D::~ExecuteBuffer3D() {
  if (buffer_ != nullptr) buffer_->Release();
}

// Hands the filled buffer to the device. It holds the vertices from offset 0 and the instructions
// from `vertexBytes` to the writer's position, so the caller must have written its exit
// instruction already. The buffer is unlocked first, since Direct3D does not execute a locked one;
// nothing may be written to it afterwards.
void ExecuteBuffer3D::Run(DisplayContext& dc, std::uint32_t vertexCount, std::uint32_t vertexBytes, RunKind kind,
                          const D3DRECT* extent) {
  if (buffer_ == nullptr) return;
  buffer_->Unlock();
  D3DEXECUTEDATA data{};
  data.dwSize = sizeof data;
  data.dwVertexOffset = 0;
  data.dwVertexCount = vertexCount;
  data.dwInstructionOffset = vertexBytes;
  data.dwInstructionLength = static_cast<DWORD>(writer.Position()) - vertexBytes;
  if (kind == RunKind::Batch) {
    const ModeSize size = ModeOf(dc);
    data.dsStatus.dwFlags = D3DSETSTATUS_STATUS | D3DSETSTATUS_EXTENTS;
    data.dsStatus.dwStatus = 0x1FFFFFF;
    // The extent starts inside out, for 640 x 480 as 640, 480, 0, 0, so that the first thing drawn
    // sets both corners and later ones only widen it.
    data.dsStatus.drExtent = extent != nullptr ? *extent : D3DRECT{size.width, size.height, 0, 0};
  }
  buffer_->SetExecuteData(&data);
  if (observer != nullptr) observer(buffer_->Bytes(), writer.Position(), data);
  // The results of the execute calls are not acted on: a refused buffer draws nothing.
  if (kind == RunKind::OwnScene) r_.device->BeginScene();
  // Unclipped execution means the device does not clip: the vertices must already lie within the
  // viewport when they enter a batch.
  r_.device->Execute(buffer_, r_.viewport, D3DEXECUTE_UNCLIPPED);
  if (kind == RunKind::OwnScene) r_.device->EndScene();
  buffer_->GetExecuteData(&data);
}

void SetExecuteObserver(ExecuteObserver o) { observer = o; }
void SetViewRect3D(const ViewRect3D& v) { view = v; }
const ViewRect3D& ViewRect3DNow() { return view; }

// ---------------------------------------------------------------------------
// Scenes and modes

void BeginScene3D(Renderer3D& r, DisplayContext&) {
  EmptyBatch(r.generalBatch);
  EmptyBatch(r.landBatch);
  EmptyBatch(r.flatBatch);
  EmptyBatch(r.wrapBatch);
  EmptyBatch(r.clampBatch);
  EmptyLines(r.lineBatch);
  EmptyDots(r.dotBatch);
  if (r.device == nullptr) FATAL_MSG("C:hardware\\win3d", "3D Hardware acceleration is not enabled");
  r.device->BeginScene();
}

// The flush has to come before the device's EndScene, because the buffers it runs need the scene
// still open.
void EndScene3D(Renderer3D& r, DisplayContext& dc) {
  FlushAll(r, dc);
  if (r.device != nullptr) r.device->EndScene();
}

// EmitStates reads the batch mode when a batch is flushed, not when a triangle is added, so
// waiting triangles must go out under the old mode first. The old mode is returned so that the
// caller can restore it.
std::uint8_t SwitchBatchMode(Renderer3D& r, DisplayContext& dc, std::uint8_t mode) {
  const std::uint8_t old = r.batchMode;
  if (mode != old) FlushAll(r, dc);
  r.batchMode = mode;
  return old;
}

// Waiting primitives are flushed before the depth states change, or they would be drawn with the
// new depth setting. A restricted device gets neither flush nor states; only the field changes, so
// later calls still see the right old value.
std::uint8_t SwitchDepthMode(Renderer3D& r, DisplayContext& dc, std::uint8_t on) {
  const std::uint8_t old = r.depthMode;
  if (on == old) return old;
  if (r.RestrictedDevice == 0) {
    FlushAll(r, dc);
    ExecuteBuffer3D buffer(r, 256);
    ExecuteWriter& w = buffer.writer;
    w.Instruction(D3DOP_STATERENDER, sizeof(D3DSTATE), 3);
    w.State(D3DRENDERSTATE_BLENDENABLE, 0);
    // The argument is passed to the device as it is, so it should be 0 or 1.
    w.State(D3DRENDERSTATE_ZENABLE, on);
    w.State(D3DRENDERSTATE_ZWRITEENABLE, on);
    w.Exit();
    buffer.Run(dc, 0, 0, RunKind::Batch);
  }
  r.depthMode = on;
  return old;
}

// ---------------------------------------------------------------------------
// Flushes

void FlushBatch(Renderer3D& r, PrimitiveBatch& b, DisplayContext& dc) {
  if (b.sizeEstimate == 0) return;
  if (b.triangleCount != 0 && b.vertexCount <= BATCH_VERTICES && b.triangleCount <= BATCH_TRIANGLES) {
    ExecuteBuffer3D buffer(r, EXECUTE_BUFFER_BYTES);
    ExecuteWriter& w = buffer.writer;
    const std::uint32_t vertexBytes = VertexBytes(w, b.vertices, b.vertexCount);
    std::uint32_t runStart = 0;
    EmitStates(r, w, b.triangles[0], true);
    // A run's vertex count comes from the indices, which works only because AddFan appends fans in
    // order and index1 is the first vertex of its fan. Take a fan of four vertices with key 7,
    // then one of three with key 9. The triangles start at 0, 0 and 4, so the first run processes
    // 4 - 0 = 4 vertices from 0. The last run ends at index3 = 6 and processes 6 - 4 + 1 = 3 from
    // 4.
    for (std::uint32_t i = 1; i < b.triangleCount; ++i) {
      if (SameRun(b.triangles[runStart], b.triangles[i])) continue;
      const std::uint32_t first = b.triangles[runStart].index1;
      const std::uint32_t next = b.triangles[i].index1;
      EmitRun(w, b, runStart, i, next > first ? next - first : 0);
      EmitStates(r, w, b.triangles[i], false);
      runStart = i;
    }
    const std::uint32_t first = b.triangles[runStart].index1;
    const std::uint32_t last = b.triangles[b.triangleCount - 1].index3;
    EmitRun(w, b, runStart, b.triangleCount, last >= first ? last - first + 1 : 0);
    // The next buffer counts on this state: its first run may leave out the blend-off, and its
    // runs may leave the filters alone.
    w.Instruction(D3DOP_STATERENDER, sizeof(D3DSTATE), 3);
    w.State(D3DRENDERSTATE_BLENDENABLE, 0);
    w.State(D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_MIPLINEAR);
    w.State(D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_MIPLINEAR);
    w.Exit();
    buffer.Run(dc, b.vertexCount, vertexBytes, RunKind::Batch);
  }
  EmptyBatch(b);
  // The marks are cleared only after the buffer has run, so cache entries stay in use while their
  // handles are being written and drawn. Flushing the flat batch leaves the marks as they are.
  if (&b != &r.flatBatch) ClearTextureMarks(r);
}

// Unlike FlushBatch this does not test for an empty batch; FlushAll does that before calling. One
// state block serves all lines, so their colours come from the vertices.
void FlushLines(Renderer3D& r, LineBatch& b, DisplayContext& dc) {
  if (b.vertexCount <= BATCH_VERTICES && b.lineCount <= BATCH_LINES) {
    ExecuteBuffer3D buffer(r, EXECUTE_BUFFER_BYTES);
    ExecuteWriter& w = buffer.writer;
    const std::uint32_t vertexBytes = VertexBytes(w, b.vertices, b.vertexCount);
    w.Instruction(D3DOP_STATERENDER, sizeof(D3DSTATE), 3);
    w.State(D3DRENDERSTATE_FOGENABLE, 0);
    w.State(D3DRENDERSTATE_TEXTUREHANDLE, 0);
    w.State(D3DRENDERSTATE_BLENDENABLE, 0);
    w.ProcessVertices(0, b.vertexCount);
    w.Align();
    w.Instruction(D3DOP_LINE, sizeof(D3DLINE), b.lineCount);
    for (std::uint32_t i = 0; i < b.lineCount; ++i) {
      const D3DLINE l{static_cast<WORD>(b.lines[i].index1), static_cast<WORD>(b.lines[i].index2)};
      w.Bytes(&l, sizeof l);
    }
    // Fog is switched back on whatever it was before, so that polygons flushed after the lines are
    // fogged again.
    w.Instruction(D3DOP_STATERENDER, sizeof(D3DSTATE), 1);
    w.State(D3DRENDERSTATE_FOGENABLE, 1);
    w.Exit();
    buffer.Run(dc, b.vertexCount, vertexBytes, RunKind::Batch);
  }
  EmptyLines(b);
}

// All dots go out as a single point record: the number of vertices, starting at vertex 0. The
// vertex count therefore decides what is drawn, not dotCount.
void FlushDots(Renderer3D& r, DotBatch& b, DisplayContext& dc) {
  if (b.vertexCount <= BATCH_VERTICES) {
    ExecuteBuffer3D buffer(r, EXECUTE_BUFFER_BYTES);
    ExecuteWriter& w = buffer.writer;
    const std::uint32_t vertexBytes = VertexBytes(w, b.vertices, b.vertexCount);
    w.Instruction(D3DOP_STATERENDER, sizeof(D3DSTATE), 2);
    w.State(D3DRENDERSTATE_TEXTUREHANDLE, 0);
    w.State(D3DRENDERSTATE_FOGENABLE, 0);
    w.ProcessVertices(0, b.vertexCount);
    w.Align();
    w.Instruction(D3DOP_POINT, sizeof(D3DPOINT), 1);
    const D3DPOINT p{static_cast<WORD>(b.vertexCount), 0};
    w.Bytes(&p, sizeof p);
    w.Instruction(D3DOP_STATERENDER, sizeof(D3DSTATE), 1);
    w.State(D3DRENDERSTATE_FOGENABLE, 1);
    w.Exit();
    buffer.Run(dc, b.vertexCount, vertexBytes, RunKind::Batch);
  }
  EmptyDots(b);
}

namespace {

// The count in the instruction must equal the number of State calls after it, here eight.
// Otherwise the device would take a state for an instruction, or an instruction for a state. The
// same holds wherever states are written one by one.
void LandStatesBefore(ExecuteWriter& w, D3DTEXTUREHANDLE handle) {
  w.Instruction(D3DOP_STATERENDER, sizeof(D3DSTATE), 8);
  w.State(D3DRENDERSTATE_DITHERENABLE, 1);
  w.State(D3DRENDERSTATE_TEXTUREPERSPECTIVE, 1);
  w.State(D3DRENDERSTATE_TEXTUREHANDLE, handle);
  w.State(D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_MIPLINEAR);
  w.State(D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_MIPLINEAR);
  w.State(D3DRENDERSTATE_BLENDENABLE, 0);
  w.State(D3DRENDERSTATE_TEXTUREADDRESS, D3DTADDRESS_CLAMP);
  w.State(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATE);
}

// Restores wrapping, decal alpha and no dithering for what follows the landscape. The texture
// handle and the filters stay as the landscape set them.
void LandStatesAfter(ExecuteWriter& w) {
  w.Instruction(D3DOP_STATERENDER, sizeof(D3DSTATE), 5);
  w.State(D3DRENDERSTATE_TEXTUREPERSPECTIVE, 1);
  w.State(D3DRENDERSTATE_BLENDENABLE, 0);
  w.State(D3DRENDERSTATE_DITHERENABLE, 0);
  w.State(D3DRENDERSTATE_TEXTUREADDRESS, D3DTADDRESS_WRAP);
  w.State(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_DECALALPHA);
}

}  // namespace

// The whole batch is drawn with the texture of its first triangle, with no split into runs. The
// caller must flush before it adds triangles of another level.
void FlushLandBatch(Renderer3D& r, PrimitiveBatch& b, DisplayContext& dc) {
  if (b.triangleCount != 0 && b.vertexCount <= BATCH_VERTICES && b.triangleCount <= BATCH_TRIANGLES) {
    ExecuteBuffer3D buffer(r, EXECUTE_BUFFER_BYTES);
    ExecuteWriter& w = buffer.writer;
    const std::uint32_t vertexBytes = VertexBytes(w, b.vertices, b.vertexCount);
    LandStatesBefore(w, b.triangles[0].landHandle);
    w.ProcessVertices(0, b.vertexCount);
    w.Align();
    w.Instruction(D3DOP_TRIANGLE, sizeof(D3DTRIANGLE), b.triangleCount);
    for (std::uint32_t i = 0; i < b.triangleCount; ++i) {
      const BatchTriangle& t = b.triangles[i];
      const D3DTRIANGLE tri{static_cast<WORD>(t.index1), static_cast<WORD>(t.index2), static_cast<WORD>(t.index3),
                            static_cast<WORD>(t.flags)};
      w.Bytes(&tri, sizeof tri);
    }
    LandStatesAfter(w);
    w.Exit();
    buffer.Run(dc, b.vertexCount, vertexBytes, RunKind::Batch);
  }
  EmptyBatch(b);
}

// Runs the states before and after a landscape batch with nothing drawn between them. The device
// is left with the closing states and with `levelTwo` still selected as the texture. There are no
// vertices, so the instructions start at offset 0.
void SendLandStates(Renderer3D& r, DisplayContext& dc, D3DTEXTUREHANDLE levelTwo) {
  ExecuteBuffer3D buffer(r, EXECUTE_BUFFER_BYTES);
  LandStatesBefore(buffer.writer, levelTwo);
  LandStatesAfter(buffer.writer);
  buffer.writer.Exit();
  buffer.Run(dc, 0, 0, RunKind::Batch);
}

// ---------------------------------------------------------------------------
// Clears and the sight

void ClearViewport3D(Renderer3D& r, DisplayContext&, std::uint8_t fill) {
  if (r.viewport == nullptr) return;
  if (fill == 0) {
    // The height uses three quarters of the vertical scale: centre 320, 240 with both scales 320
    // gives 0, 0 to 640, 480. The clamp fields play no part in the depth clear.
    const D3DRECT rect{static_cast<std::int32_t>(view.centreX - view.scaleX),
                       static_cast<std::int32_t>(view.centreY - 0.75f * view.scaleY),
                       static_cast<std::int32_t>(view.centreX + view.scaleX),
                       static_cast<std::int32_t>(view.centreY + 0.75f * view.scaleY)};
    r.viewport->Clear(1, &rect, D3DCLEAR_ZBUFFER);
    return;
  }
  std::uint8_t red, green, blue;
  // While a tint is on, the background takes the tinted copy of the colour so that it matches the
  // tinted picture.
  if (r.tintLevel != 0) {
    red = r.tintedPalette[223][0], green = r.tintedPalette[223][1], blue = r.tintedPalette[223][2];
  } else {
    red = r.palette[223].peRed, green = r.palette[223].peGreen, blue = r.palette[223].peBlue;
  }
  const float fr = red / 255.0f, fg = green / 255.0f, fb = blue / 255.0f;
  // Exact comparison works here because the same byte divided by 255 always gives the same float.
  // It is done before a new material clears the stored data.
  const bool changed =
      r.materialData.diffuse.r != fr || r.materialData.diffuse.g != fg || r.materialData.diffuse.b != fb;
  if (r.material == nullptr && r.direct3D != nullptr) {
    r.direct3D->CreateMaterial(&r.material, nullptr);
    r.materialData = {};
    r.materialData.dwSize = sizeof(D3DMATERIAL);
    r.materialData.diffuse.a = 1.0f;
    r.materialData.power = 20.0f;
    r.materialData.dwRampSize = 16;
  }
  // The test of the handle covers a material just made: its data may already equal the wanted
  // colour, black for instance, yet the device has not been given it.
  if (r.material != nullptr && (r.tintLevel != 0 || changed || r.materialHandle == 0)) {
    r.materialData.diffuse.r = r.materialData.ambient.r = fr;
    r.materialData.diffuse.g = r.materialData.ambient.g = fg;
    r.materialData.diffuse.b = r.materialData.ambient.b = fb;
    r.material->SetMaterial(&r.materialData);
    r.material->GetHandle(r.device, &r.materialHandle);
  }
  // A clear of the picture fills with the background material, so the material must hold the new
  // colour before Clear is called.
  r.viewport->SetBackground(r.materialHandle);
  const D3DRECT rect{view.clampLeft, view.clampTop, view.clampRight, view.clampBottom};
  r.viewport->Clear(1, &rect, D3DCLEAR_TARGET);
}

// Draws at once through a small buffer of its own instead of a batch, so it appears over what has
// been flushed so far and needs an open scene.
void DrawSight3D(Renderer3D& r, DisplayContext& dc, std::uint8_t colour) {
  // Offsets from the view centre in units of the view scales, y downwards: the centre, then eight
  // points clockwise in pairs. At a scale of 320 the arms are 16 pixels long and 6 wide at their
  // outer ends.
  static constexpr float kPoints[9][2] = {{0, 0},
                                          {0.009375f, -0.05f},
                                          {0.05f, -0.009375f},
                                          {0.05f, 0.009375f},
                                          {0.009375f, 0.05f},
                                          {-0.009375f, 0.05f},
                                          {-0.05f, 0.009375f},
                                          {-0.05f, -0.009375f},
                                          {-0.009375f, -0.05f}};
  const dd::PALETTEENTRY& p = r.palette[colour];
  const D3DCOLOR c =
      0xFF000000u | static_cast<D3DCOLOR>(p.peRed) << 16 | static_cast<D3DCOLOR>(p.peGreen) << 8 | p.peBlue;
  D3DTLVERTEX v[9];
  for (int i = 0; i < 9; ++i)
    v[i] = {view.centreX + view.scaleX * kPoints[i][0],
            view.centreY + view.scaleY * kPoints[i][1],
            0,
            0,
            c,
            0xFFFFFFFFu,
            0,
            0};
  ExecuteBuffer3D buffer(r, 1024);
  ExecuteWriter& w = buffer.writer;
  const std::uint32_t vertexBytes = VertexBytes(w, v, 9);
  w.Instruction(D3DOP_STATERENDER, sizeof(D3DSTATE), 1);
  w.State(D3DRENDERSTATE_TEXTUREHANDLE, 0);
  w.ProcessVertices(0, 9);
  w.Align();
  // The upper, right, lower and left arm, each narrowing to the centre. All four run clockwise on
  // the screen, so culling treats them alike.
  static constexpr WORD kTriangles[4][3] = {{0, 8, 1}, {0, 2, 3}, {0, 4, 5}, {0, 6, 7}};
  w.Instruction(D3DOP_TRIANGLE, sizeof(D3DTRIANGLE), 4);
  for (const auto& t : kTriangles) {
    const D3DTRIANGLE tri{t[0], t[1], t[2], 0};
    w.Bytes(&tri, sizeof tri);
  }
  w.Exit();
  // The sight's buffer carries an extent of its own.
  const D3DRECT extent{256, 256, 0, 0};
  buffer.Run(dc, 9, vertexBytes, RunKind::Batch, &extent);
}

// ---------------------------------------------------------------------------
// Filling a batch

bool AddFan(PrimitiveBatch& b, const D3DTLVERTEX* vertices, int n, std::int16_t kind, std::uint16_t key,
            const std::uint8_t* image, TextureCacheEntry* texture, std::uint32_t perVertex, std::uint32_t fixed) {
  // Tested before the conversion to unsigned, where a negative count would become huge.
  if (n < 3) return BatchFull(b);
  const auto count = static_cast<std::uint32_t>(n);
  // Nothing is added in this case, but the answer is the same as for a full batch: the caller
  // should flush.
  if (b.vertexCount + count > BATCH_VERTICES || b.triangleCount + count - 2 > BATCH_TRIANGLES) return true;
  const std::uint32_t base = b.vertexCount;
  std::memcpy(&b.vertices[base], vertices, sizeof(D3DTLVERTEX) * count);
  // A polygon of n vertices gives n - 2 triangles round its first vertex. Five vertices added at
  // 100 give 100, 101, 102, then 100, 102, 103, then 100, 103, 104, flagged start, even, even.
  for (std::uint32_t i = 1; i + 1 < count; ++i) {
    BatchTriangle& t = b.triangles[b.triangleCount + i - 1];
    t = {};
    t.kind = kind;
    t.key = key;
    t.imageAddress = image;
    t.texture = texture;
    t.index1 = base;
    t.index2 = base + i;
    t.index3 = base + i + 1;
    t.flags = i == 1 ? D3DTRIFLAG_START : D3DTRIFLAG_EVEN;
  }
  // FlushBatch and FlushAll skip a batch whose estimate is zero, so `perVertex` and `fixed` must
  // not both be 0.
  b.sizeEstimate += perVertex * count + fixed;
  b.vertexCount += count;
  b.triangleCount += count - 2;
  return BatchFull(b);
}

// The thresholds lie below the array sizes to leave room for one more small polygon. At exactly
// 1886 vertices the batch does not count as full and still takes four; a fifth would not fit. The
// size limit leaves 16384 bytes of the execute buffer free.
bool BatchFull(const PrimitiveBatch& b) {
  return b.sizeEstimate > BATCH_SIZE_LIMIT || b.vertexCount > BATCH_VERTEX_LIMIT ||
         b.triangleCount > BATCH_TRIANGLE_LIMIT;
}
