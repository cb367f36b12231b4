// skyduel-lobby's intake: the room driven by bytes alone. The first byte is
// the room's size; then each event is one byte: its low four bits a
// connection, its high four bits 0 connect, 1 disconnect, anything else a
// packet from that connection of the length in the next byte. Every packet
// the room sends must be one a client accepts, and every result line plain
// printable text. The room's clock runs 10 ms an event, so that the hub's
// merged frames go out too; each must be the frame of the table's size.
#include <cstdint>
#include <cstdlib>

#include "general/lockwire.h"
#include "lobby/lobbyserver.h"
#include "platform/lobbywire.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  lobbyserver::Room room(data[0] % 10, {"alice", "bob", "carol"});
  std::size_t at = 1;
  std::uint64_t now = 0;
  while (at < size) {
    const std::uint8_t op = data[at++];
    const std::uint32_t conn = op & 15;
    switch (op >> 4) {
      case 0:
        room.Connected(conn);
        break;
      case 1:
        room.Disconnected(conn);
        break;
      default: {
        const std::size_t n = at < size ? data[at++] : 0;
        const std::size_t take = n <= size - at ? n : size - at;
        room.Packet(conn, data + at, take);
        at += take;
        break;
      }
    }
    room.Tick(now += 10);
    for (const lobbyserver::Room::Send& s : room.TakeSends()) {
      const lobbywire::Packet p = lobbywire::DecodeFromServer(s.bytes.data(), s.bytes.size());
      if (p.kind == 0) std::abort();
      if (s.channel == lobbywire::kChannelFrames &&
          (p.id != 0 || p.size != lockwire::FrameBytes(room.Hub().SlotCount()) || !room.HubRunning()))
        std::abort();
    }
    room.TakeCloses();
    for (const std::string& line : room.TakeResults()) {
      for (unsigned char c : line) {
        if (c < 0x20 || c >= 0x7F) std::abort();
      }
    }
    if (room.Ids().size() > static_cast<std::size_t>(room.Capacity())) std::abort();
  }
  return 0;
}
