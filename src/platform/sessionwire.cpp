// Encoding and checked decoding of the session service's packets.
#include "platform/sessionwire.h"

#include <cstring>

namespace dp {

// Turns session packets and discovery datagrams into bytes and back. Each Encode function fills a
// Writer in wire order and takes its bytes, while the Decode functions step a Reader through the
// same order and give up at the first field that fails. Field order is therefore the format: a
// change on one side needs the same change on the other. Decoders fill a local value and hand it
// over only on success, so a refused packet leaves the caller's output as it was.
bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

namespace wire {

namespace {

class Writer {
 public:
  explicit Writer(Kind kind) { bytes_.push_back(static_cast<std::uint8_t>(kind)); }
  // For the discovery datagrams, which start with their magic and carry no kind byte.
  Writer() = default;
  void U8(std::uint8_t v) { bytes_.push_back(v); }
  void U32(std::uint32_t v) {
    // Lowest byte first whatever the machine's own order: kHelloMagic, 0x53594B53, goes out as 53
    // 4B 59 53, the letters "SKYS".
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  // Written field by field, 16 bytes in all, with Data2 and Data3 low byte first and Data4 in
  // array order.
  void Guid(const GUID& g) {
    U32(g.Data1);
    U8(static_cast<std::uint8_t>(g.Data2));
    U8(static_cast<std::uint8_t>(g.Data2 >> 8));
    U8(static_cast<std::uint8_t>(g.Data3));
    U8(static_cast<std::uint8_t>(g.Data3 >> 8));
    for (std::uint8_t b : g.Data4) U8(b);
  }
  void Name(const std::string& name) {
    // The cut comes before the length byte is written, so the length and the bytes that follow
    // agree and stay within what Reader::Name accepts.
    const std::string cut = CutName(name.c_str());
    U8(static_cast<std::uint8_t>(cut.size()));
    bytes_.insert(bytes_.end(), cut.begin(), cut.end());
  }
  void Raw(const void* data, std::size_t size) {
    // An empty payload may come with a null pointer, which must not reach the insert.
    if (size != 0) {
      const auto* p = static_cast<const std::uint8_t*>(data);
      bytes_.insert(bytes_.end(), p, p + size);
    }
  }
  // Moves the buffer out, so a Writer is finished after this call.
  Bytes Take() { return std::move(bytes_); }

 private:
  Bytes bytes_;
};

// Cursor over bytes it does not own. pos_ never passes size_, which keeps the unsigned size_ -
// pos_ from wrapping round in the length checks.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool U8(std::uint8_t& v) {
    if (size_ - pos_ < 1) return false;
    v = data_[pos_++];
    return true;
  }
  bool U32(std::uint32_t& v) {
    if (size_ - pos_ < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(data_[pos_ + i]) << (8 * i);
    pos_ += 4;
    return true;
  }
  bool Guid(GUID& g) {
    // All 16 bytes are checked for at once, which is why the results of the reads below can be
    // ignored.
    if (size_ - pos_ < 16) return false;
    std::uint8_t b[4];
    U32(g.Data1);
    U8(b[0]);
    U8(b[1]);
    U8(b[2]);
    U8(b[3]);
    g.Data2 = static_cast<std::uint16_t>(b[0] | b[1] << 8);
    g.Data3 = static_cast<std::uint16_t>(b[2] | b[3] << 8);
    for (std::uint8_t& d : g.Data4) U8(d);
    return true;
  }
  bool Name(std::string& out) {
    std::uint8_t n = 0;
    // The length is held against both the name limit and the bytes left before anything is read. A
    // failure here may leave the cursor past the length byte, so the caller has to drop the
    // packet.
    if (!U8(n) || n > DP_MAXNAME || size_ - pos_ < n) return false;
    // No zero and no control character: a name is shown to players.
    for (std::uint8_t i = 0; i < n; ++i)
      if (data_[pos_ + i] < 0x20 || data_[pos_ + i] == 0x7F) return false;
    out.assign(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return true;
  }
  bool AtEnd() const { return pos_ == size_; }
  std::size_t Left() const { return size_ - pos_; }
  const std::uint8_t* Here() const { return data_ + pos_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace

std::string CutName(const char* name) {
  if (name == nullptr) return {};
  // The limit is tested before the character, so a full field of DP_MAXNAME characters without a
  // terminating zero is not read past its end.
  std::size_t n = 0;
  while (n < DP_MAXNAME && name[n] != '\0') ++n;
  return std::string(name, n);
}

Bytes EncodeHello(const GUID& application, const GUID& instance) {
  Writer w(Kind::Hello);
  w.U32(kHelloMagic);
  w.U8(kVersion);
  w.Guid(application);
  w.Guid(instance);
  return w.Take();
}

Bytes EncodeWelcome(std::uint8_t result, std::uint32_t maxPlayers, std::uint32_t flags,
                    const std::vector<WirePlayer>& players) {
  Writer w(Kind::Welcome);
  w.U8(result);
  w.U32(maxPlayers);
  w.U32(flags);
  // Players beyond the limit are left out: with 70 in the list, the count byte says 64 and 64
  // entries follow.
  const std::size_t count = players.size() < kWireMaxPlayers ? players.size() : kWireMaxPlayers;
  w.U8(static_cast<std::uint8_t>(count));
  for (std::size_t i = 0; i < count; ++i) {
    w.U32(players[i].id);
    w.Name(players[i].name);
  }
  return w.Take();
}

Bytes EncodeCreate(std::uint32_t tag, const std::string& name) {
  Writer w(Kind::Create);
  w.U32(tag);
  w.Name(name);
  return w.Take();
}

Bytes EncodeCreateAnswer(std::uint32_t tag, DPID id) {
  Writer w(Kind::CreateAnswer);
  w.U32(tag);
  w.U32(id);
  return w.Take();
}

Bytes EncodePlayerAdd(DPID id, const std::string& name) {
  Writer w(Kind::PlayerAdd);
  w.U32(id);
  w.Name(name);
  return w.Take();
}

Bytes EncodePlayerDel(DPID id) {
  Writer w(Kind::PlayerDel);
  w.U32(id);
  return w.Take();
}

Bytes EncodeDestroy(DPID id) {
  Writer w(Kind::Destroy);
  w.U32(id);
  return w.Take();
}

// The size is not limited here; DecodePacket refuses a payload above DP_MAXMESSAGE, so the caller
// must keep within it.
Bytes EncodeData(bool guaranteed, DPID from, DPID to, const void* payload, std::size_t size) {
  Writer w(Kind::Data);
  w.U8(guaranteed ? 1 : 0);
  w.U32(from);
  w.U32(to);
  w.Raw(payload, size);
  return w.Take();
}

bool DecodePacket(const std::uint8_t* data, std::size_t size, Packet& out) {
  if (data == nullptr || size == 0) return false;
  Reader r(data, size);
  std::uint8_t kind = 0;
  // Cannot fail, since size is at least 1 here.
  r.U8(kind);
  Packet p;
  p.kind = static_cast<Kind>(kind);
  switch (p.kind) {
    case Kind::Hello:
      // The magic must match, but the version is only stored in the packet for the caller to
      // judge.
      if (!r.U32(p.magic) || p.magic != kHelloMagic || !r.U8(p.version) || !r.Guid(p.application) ||
          !r.Guid(p.instance))
        return false;
      break;
    case Kind::Welcome: {
      std::uint8_t count = 0;
      if (!r.U8(p.result) || p.result > kWelcomeClosed || !r.U32(p.maxPlayers) || !r.U32(p.flags) || !r.U8(count) ||
          count > kWireMaxPlayers)
        return false;
      for (std::uint8_t i = 0; i < count; ++i) {
        WirePlayer player;
        if (!r.U32(player.id) || player.id == 0 || !r.Name(player.name)) return false;
        // An id listed twice refuses the whole packet. The scan over earlier entries stays small
        // because count is at most 64.
        for (const WirePlayer& other : p.players)
          if (other.id == player.id) return false;
        p.players.push_back(std::move(player));
      }
      break;
    }
    case Kind::Create:
      if (!r.U32(p.tag) || !r.Name(p.name)) return false;
      break;
    case Kind::CreateAnswer:
      // Zero is allowed as the id here, unlike in the cases below, because it is the answer for a
      // full session.
      if (!r.U32(p.tag) || !r.U32(p.id)) return false;
      break;
    case Kind::PlayerAdd:
      if (!r.U32(p.id) || p.id == 0 || !r.Name(p.name)) return false;
      break;
    case Kind::PlayerDel:
    case Kind::Destroy:
      if (!r.U32(p.id) || p.id == 0) return false;
      break;
    case Kind::Data: {
      std::uint8_t flags = 0;
      // Any flag bit but bit 0 is refused, so 0 and 1 pass and 2 or 3 do not. The sender must be
      // nonzero, while a zero in the to field is let through.
      if (!r.U8(flags) || (flags & ~1u) != 0 || !r.U32(p.from) || p.from == 0 || !r.U32(p.to)) return false;
      if (r.Left() > DP_MAXMESSAGE) return false;
      p.flags = flags;
      p.payloadSize = r.Left();
      // Points into the caller's bytes without a copy, so the packet's payload is valid only as
      // long as that buffer is.
      p.payload = r.Here();
      // Returns before the AtEnd check below: the payload is the rest of the packet and the cursor
      // has not moved over it.
      return (out = std::move(p), true);
    }
    default:
      return false;
  }
  // Bytes left over after the last field refuse the packet.
  if (!r.AtEnd()) return false;
  out = std::move(p);
  return true;
}

Bytes EncodeQuery(const GUID& application) {
  Writer w;
  w.U32(kQueryMagic);
  w.U8(kVersion);
  w.Guid(application);
  return w.Take();
}

bool DecodeQuery(const std::uint8_t* data, std::size_t size, GUID& application) {
  if (data == nullptr) return false;
  Reader r(data, size);
  std::uint32_t magic = 0;
  std::uint8_t version = 0;
  GUID g{};
  if (!r.U32(magic) || magic != kQueryMagic || !r.U8(version) || !r.Guid(g) || !r.AtEnd()) return false;
  application = g;
  return true;
}

Bytes EncodeAnswer(const SessionInfo& info) {
  Writer w;
  w.U32(kAnswerMagic);
  w.U8(kVersion);
  // The instance comes before the application here, the reverse of Hello; DecodeAnswer reads them
  // in this order.
  w.Guid(info.instance);
  w.Guid(info.application);
  w.U32(info.maxPlayers);
  w.U32(info.currentPlayers);
  w.U32(info.flags);
  w.Name(info.name);
  return w.Take();
}

bool DecodeAnswer(const std::uint8_t* data, std::size_t size, SessionInfo& out) {
  if (data == nullptr) return false;
  Reader r(data, size);
  std::uint32_t magic = 0;
  std::uint8_t version = 0;
  SessionInfo info;
  if (!r.U32(magic) || magic != kAnswerMagic || !r.U8(version) || !r.Guid(info.instance) || !r.Guid(info.application) ||
      !r.U32(info.maxPlayers) || !r.U32(info.currentPlayers) || !r.U32(info.flags) || !r.Name(info.name) || !r.AtEnd())
    return false;
  // Both counts come from the other machine and are held to the 64-player limit before the caller
  // sees them.
  if (info.maxPlayers > kWireMaxPlayers || info.currentPlayers > kWireMaxPlayers) return false;
  out = std::move(info);
  return true;
}

}  // namespace wire
}  // namespace dp
