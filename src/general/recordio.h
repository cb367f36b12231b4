// Byte-packed records on disc: little-endian fields written and read one at a
// time, so that no record is ever copied as a whole struct. A reader that runs
// past its bytes stops, remembers it, and reads zeros from then on; the caller
// checks ok() once at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

class ByteWriter {
 public:
  explicit ByteWriter(std::vector<std::uint8_t>& out) : out_(out) {}
  void Put8(std::uint32_t v) { out_.push_back(static_cast<std::uint8_t>(v)); }
  void Put16(std::uint32_t v) {
    Put8(v);
    Put8(v >> 8);
  }
  void Put32(std::uint32_t v) {
    Put16(v);
    Put16(v >> 16);
  }
  void PutBytes(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    out_.insert(out_.end(), b, b + n);
  }
  std::size_t Size() const { return out_.size(); }

 private:
  std::vector<std::uint8_t>& out_;
};

class ByteReader {
 public:
  ByteReader(const std::uint8_t* bytes, std::size_t size) : p_(bytes), n_(size) {}
  bool ok() const { return ok_; }
  std::size_t Position() const { return pos_; }
  std::size_t Left() const { return ok_ ? n_ - pos_ : 0; }

  std::uint8_t Get8() {
    std::uint8_t v = 0;
    GetBytes(&v, 1);
    return v;
  }
  std::uint16_t Get16() {
    std::uint8_t b[2] = {};
    GetBytes(b, 2);
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
  }
  std::uint32_t Get32() {
    std::uint8_t b[4] = {};
    GetBytes(b, 4);
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
  }
  // Copies n bytes, or zeros and a failure when fewer are left.
  bool GetBytes(void* to, std::size_t n) {
    if (!ok_ || n > n_ - pos_) {
      ok_ = false;
      if (n) std::memset(to, 0, n);
      return false;
    }
    if (n) std::memcpy(to, p_ + pos_, n);
    pos_ += n;
    return true;
  }
  bool Skip(std::size_t n) {
    if (!ok_ || n > n_ - pos_) return ok_ = false;
    pos_ += n;
    return true;
  }

 private:
  const std::uint8_t* p_;
  std::size_t n_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

// Little-endian fields inside a byte image (a record kept as its bytes).
inline std::uint16_t Get16At(const std::uint8_t* b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
inline std::uint32_t Get32At(const std::uint8_t* b, std::size_t at) {
  return static_cast<std::uint32_t>(Get16At(b, at)) | static_cast<std::uint32_t>(Get16At(b, at + 2)) << 16;
}
inline void Put16At(std::uint8_t* b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void Put32At(std::uint8_t* b, std::size_t at, std::uint32_t v) {
  Put16At(b, at, v);
  Put16At(b, at + 2, v >> 16);
}
