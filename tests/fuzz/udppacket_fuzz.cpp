// The session service's packets between machines: the input is one packet as
// a peer would send it. It is decoded as a session packet and as the two
// discovery datagrams, and fed to a host and a client node, which must take
// it or drop it without reading outside it. An accepted packet encodes back
// to the same bytes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/sessionnode.h"
#include "platform/sessionwire.h"

namespace {

using dp::internal::Node;

dp::DPSESSIONDESC2 Desc() {
  dp::DPSESSIONDESC2 d{};
  d.dwSize = 80;
  d.dwMaxPlayers = 9;
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  dp::wire::Packet packet;
  if (dp::wire::DecodePacket(data, size, packet) && packet.kind == dp::wire::Kind::Data) {
    const dp::wire::Bytes again =
        dp::wire::EncodeData((packet.flags & 1) != 0, packet.from, packet.to, packet.payload, packet.payloadSize);
    if (again.size() != size || std::memcmp(again.data(), data, size) != 0) __builtin_trap();
  }
  dp::GUID application{};
  (void)dp::wire::DecodeQuery(data, size, application);
  dp::wire::SessionInfo info;
  if (dp::wire::DecodeAnswer(data, size, info) && info.name.size() > dp::DP_MAXNAME) __builtin_trap();

  auto ignore = [](dp::internal::MachineId, dp::wire::Bytes, bool) {};
  auto noDrop = [](dp::internal::MachineId) {};
  // A host with a welcomed client (machine 1) that has one player.
  Node host(true, Desc(), ignore, noDrop);
  dp::DPID own = 0;
  std::uint32_t tag = 0;
  host.CreateLocal("host", own, tag);
  const dp::wire::Bytes hello = dp::wire::EncodeHello(Desc().guidApplication, Desc().guidInstance);
  host.OnPacket(1, hello.data(), hello.size());
  const dp::wire::Bytes create = dp::wire::EncodeCreate(1, "client");
  host.OnPacket(1, create.data(), create.size());
  host.OnPacket(1, data, size);
  host.OnPacket(2, data, size);

  // A client before and after its welcome.
  Node client(false, Desc(), ignore, noDrop);
  client.OnPacket(0, data, size);
  const dp::wire::Bytes welcome = dp::wire::EncodeWelcome(0, 9, 0, {{own, "host"}});
  client.OnPacket(0, welcome.data(), welcome.size());
  client.CreateLocal("me", own, tag);
  client.OnPacket(0, data, size);
  std::uint8_t buffer[16];
  dp::DPID from = 0, to = 0;
  std::uint32_t length = sizeof buffer;
  while (client.Receive(&from, &to, 0, buffer, &length) == dp::DP_OK) length = sizeof buffer;
  return 0;
}
