// The packets between the lobby client library and skyduel-lobby, over ENet.
// Shared by both sides; every decoder checks lengths and values before a
// field is used, so a packet from the network can be handed in as it came.
//
// All numbers little-endian. Byte 0 is the kind.
//   client -> server
//     HELLO   [0x01][version][seat]                      3 bytes
//     SEND    [0x02][target i16][payload 1..kMaxData]   target 0 all, -1 server, -3 frames
//     RESULT  [0x03][text 0..kMaxResult]                 printable text and '\n'
//   server -> client
//     WELCOME [0x81][id u16]                             3 bytes; id 0: refused (room full)
//     DATA    [0x82][sender u16][payload 1..kMaxData]   sender 0: the server itself
//     LEFT    [0x83][id u16]                             3 bytes; id non-zero
// Channel 0 is reliable and ordered; channel 1 (frames, target -3) is plain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lobbywire {

inline constexpr std::uint8_t kVersion = 1;
inline constexpr std::size_t kMaxData = 1024;    // what a receiver takes
inline constexpr std::size_t kMaxResult = 1024;  // the game's text is far shorter
inline constexpr int kMaxPlayers = 8;

inline constexpr std::uint8_t HELLO = 0x01;
inline constexpr std::uint8_t SEND = 0x02;
inline constexpr std::uint8_t RESULT = 0x03;
inline constexpr std::uint8_t WELCOME = 0x81;
inline constexpr std::uint8_t DATA = 0x82;
inline constexpr std::uint8_t LEFT = 0x83;

inline constexpr std::int16_t TARGET_ALL = 0;
inline constexpr std::int16_t TARGET_SERVER = -1;
inline constexpr std::int16_t TARGET_FRAMES = -3;

inline constexpr std::uint8_t kChannelReliable = 0;
inline constexpr std::uint8_t kChannelFrames = 1;
inline constexpr std::size_t kChannels = 2;

using Bytes = std::vector<std::uint8_t>;

// One decoded packet. `data`/`size` point into the packet given to the decoder.
struct Packet {
  std::uint8_t kind = 0;               // 0: refused by the decoder
  std::uint8_t version = 0, seat = 0;  // HELLO
  std::int16_t target = 0;             // SEND
  std::uint16_t id = 0;                // WELCOME, DATA (sender), LEFT
  const std::uint8_t* data = nullptr;  // SEND, DATA payload; RESULT text
  std::size_t size = 0;
};

Bytes EncodeHello(std::uint8_t seat);
Bytes EncodeSend(std::int16_t target, const void* data, std::size_t size);
Bytes EncodeResult(const char* text, std::size_t size);
Bytes EncodeWelcome(std::uint16_t id);
Bytes EncodeData(std::uint16_t sender, const void* data, std::size_t size);
Bytes EncodeLeft(std::uint16_t id);

// What a server accepts from a client: HELLO (version 1, seat 0-8), SEND
// (target 0, -1 or -3, payload 1..kMaxData), RESULT (text of printable ASCII,
// tab and '\n', at most kMaxResult). Anything else gives kind 0.
Packet DecodeFromClient(const std::uint8_t* bytes, std::size_t size);
// What a client accepts from the server: WELCOME, DATA (payload 1..kMaxData),
// LEFT (id non-zero). Anything else gives kind 0.
Packet DecodeFromServer(const std::uint8_t* bytes, std::size_t size);

// The server's id list: the request {5, 0x88, x} to target -1 and its answer
// {5, 0x88, id, id, ...} (16-bit ids).
inline constexpr std::uint8_t kIdListTag0 = 5;
inline constexpr std::uint8_t kIdListTag1 = 0x88;
bool IsIdListRequest(const std::uint8_t* data, std::size_t size);
Bytes EncodeIdList(const std::uint16_t* ids, std::size_t count);

}  // namespace lobbywire
