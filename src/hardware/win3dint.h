// Inside the 3-D renderer: the execute-buffer writer shared by every buffer
// the renderer builds, and the size of the current display mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "hardware/win3d.h"

struct ModeSize {
  std::int32_t width, height;
};
ModeSize ModeOf(const DisplayContext& dc);

// Writes instructions into a locked buffer; never past its end (a stream
// that would not fit stops short and keeps room for its EXIT).
class ExecuteWriter {
 public:
  ExecuteWriter(std::uint8_t* base, std::size_t capacity) : base_(base), capacity_(capacity) {}

  std::size_t Position() const { return pos_; }
  bool Overflowed() const { return overflow_; }

  void Bytes(const void* data, std::size_t n) {
    if (base_ == nullptr || overflow_ || pos_ + n + kExitRoom > capacity_) {
      overflow_ = true;
      return;
    }
    std::memcpy(base_ + pos_, data, n);
    pos_ += n;
  }
  void Instruction(std::uint8_t opcode, std::size_t size, std::size_t count) {
    const d3d::D3DINSTRUCTION in{opcode, static_cast<std::uint8_t>(size), static_cast<std::uint16_t>(count)};
    Bytes(&in, sizeof in);
  }
  void State(d3d::DWORD type, d3d::DWORD value) {
    const d3d::D3DSTATE s{type, value};
    Bytes(&s, sizeof s);
  }
  // The data of a TRIANGLE, LINE or POINT starts 8-aligned: when the header
  // itself would be 8-aligned, an empty TRIANGLE goes first.
  void Align() {
    if (pos_ % 8 == 0) Instruction(d3d::D3DOP_TRIANGLE, sizeof(d3d::D3DTRIANGLE), 0);
  }
  void ProcessVertices(std::uint32_t start, std::uint32_t count) {
    Instruction(d3d::D3DOP_PROCESSVERTICES, sizeof(d3d::D3DPROCESSVERTICES), 1);
    const d3d::D3DPROCESSVERTICES pv{d3d::D3DPROCESSVERTICES_COPY, static_cast<std::uint16_t>(start),
                                     static_cast<std::uint16_t>(start), count, 0};
    Bytes(&pv, sizeof pv);
  }
  void Exit() {
    if (base_ == nullptr) return;
    const d3d::D3DINSTRUCTION in{d3d::D3DOP_EXIT, 0, 0};
    std::memcpy(base_ + pos_, &in, sizeof in);  // room kept by Bytes
    pos_ += sizeof in;
  }

 private:
  static constexpr std::size_t kExitRoom = sizeof(d3d::D3DINSTRUCTION);
  std::uint8_t* base_;
  std::size_t capacity_;
  std::size_t pos_ = 0;
  bool overflow_ = false;
};

enum class RunKind { Batch, Plain, OwnScene };

// One execute buffer: created and locked on construction, run once, released.
class ExecuteBuffer3D {
 public:
  ExecuteBuffer3D(Renderer3D& r, std::uint32_t size);
  ~ExecuteBuffer3D();
  ExecuteBuffer3D(const ExecuteBuffer3D&) = delete;
  ExecuteBuffer3D& operator=(const ExecuteBuffer3D&) = delete;

  // Unlocks, describes (the first `vertexBytes` hold `vertexCount` vertices),
  // and executes on the renderer's viewport.
  void Run(DisplayContext& dc, std::uint32_t vertexCount, std::uint32_t vertexBytes, RunKind kind,
           const d3d::D3DRECT* extent = nullptr);

  ExecuteWriter writer{nullptr, 0};

 private:
  Renderer3D& r_;
  d3d::Direct3DExecuteBuffer* buffer_ = nullptr;
};
