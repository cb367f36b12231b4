// The session service's own packets between machines. Everything a peer
// sends is outside input: Decode* check every length, count and name before
// anything is used, and refuse the whole packet otherwise.
//
// Session packets (inside the transport's ordered stream), first byte the
// kind, then little-endian fields:
//   Hello        magic u32, version u8, application GUID, instance GUID
//   Welcome      result u8 (WelcomeResult), max players u32, flags u32,
//                count u8 (<= kWireMaxPlayers), count x (id u32, name)
//   Create       tag u32, name                      a player wanted
//   CreateAnswer tag u32, id u32 (0: the session is full)
//   PlayerAdd    id u32, name
//   PlayerDel    id u32
//   Destroy      id u32                             a client asks the host
//   Data         flags u8 (bit 0 guaranteed), from u32, to u32, payload
//                (0..1024 bytes, the rest of the packet)
// A name is a length byte (<= 20) and that many bytes, none zero or a
// control character (below 0x20, or 0x7F).
//
// Discovery datagrams (plain UDP to a host's port, answered from it):
//   Query   magic u32 "SKYQ", version u8, application GUID
//   Answer  magic u32 "SKYA", version u8, instance GUID, application GUID,
//           max players u32, current players u32, flags u32, name
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/session.h"

namespace dp::wire {

inline constexpr std::uint8_t kVersion = 1;
inline constexpr std::uint32_t kHelloMagic = 0x53594B53;   // "SKYS"
inline constexpr std::uint32_t kQueryMagic = 0x51594B53;   // "SKYQ"
inline constexpr std::uint32_t kAnswerMagic = 0x41594B53;  // "SKYA"
inline constexpr std::uint32_t kWireMaxPlayers = 64;

enum class Kind : std::uint8_t {
  Hello = 1,
  Welcome = 2,
  Create = 3,
  CreateAnswer = 4,
  PlayerAdd = 5,
  PlayerDel = 6,
  Destroy = 7,
  Data = 8,
};

// Closed: the session takes nobody now (its game is under way).
enum WelcomeResult : std::uint8_t { kWelcomeOk = 0, kWelcomeFull = 1, kWelcomeWrongSession = 2, kWelcomeClosed = 3 };

struct WirePlayer {
  DPID id = 0;
  std::string name;
};

// One decoded session packet; only the fields of its kind are meaningful.
struct Packet {
  Kind kind = Kind::Data;
  std::uint32_t magic = 0;
  std::uint8_t version = 0;
  GUID application{};
  GUID instance{};
  std::uint8_t result = 0;
  std::uint32_t maxPlayers = 0;
  std::uint32_t flags = 0;
  std::vector<WirePlayer> players;  // Welcome
  std::uint32_t tag = 0;
  DPID id = 0;
  std::string name;
  DPID from = 0, to = 0;
  const std::uint8_t* payload = nullptr;  // Data: points into the decoded bytes
  std::size_t payloadSize = 0;
};

using Bytes = std::vector<std::uint8_t>;

Bytes EncodeHello(const GUID& application, const GUID& instance);
Bytes EncodeWelcome(std::uint8_t result, std::uint32_t maxPlayers, std::uint32_t flags,
                    const std::vector<WirePlayer>& players);
Bytes EncodeCreate(std::uint32_t tag, const std::string& name);
Bytes EncodeCreateAnswer(std::uint32_t tag, DPID id);
Bytes EncodePlayerAdd(DPID id, const std::string& name);
Bytes EncodePlayerDel(DPID id);
Bytes EncodeDestroy(DPID id);
Bytes EncodeData(bool guaranteed, DPID from, DPID to, const void* payload, std::size_t size);

// False for anything malformed: unknown kind, short or overlong packet, a
// count or name out of range, a zero id where one is required.
bool DecodePacket(const std::uint8_t* data, std::size_t size, Packet& out);

struct SessionInfo {
  GUID instance{};
  GUID application{};
  std::uint32_t maxPlayers = 0;
  std::uint32_t currentPlayers = 0;
  std::uint32_t flags = 0;
  std::string name;
};

Bytes EncodeQuery(const GUID& application);
bool DecodeQuery(const std::uint8_t* data, std::size_t size, GUID& application);
Bytes EncodeAnswer(const SessionInfo& info);
bool DecodeAnswer(const std::uint8_t* data, std::size_t size, SessionInfo& out);

// A name as the service keeps it: cut to DP_MAXNAME characters and at the
// first zero.
std::string CutName(const char* name);

}  // namespace dp::wire
