// The lobby client's intake: the input is a run of packets from a server,
// each a length byte and that many bytes. Each is handed to the client as
// its I/O thread would, and what the game then receives is read to its last
// byte and released; data messages are also read as the server's id list.
#include <cstdint>
#include <cstdlib>

#include "platform/lobby.h"
#include "platform/lobbywire.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lobby::Client client;
  lobbywire::DecodeFromServer(data, size);
  lobbywire::DecodeFromClient(data, size);
  std::size_t at = 0;
  while (at < size) {
    const std::size_t n = data[at++];
    const std::size_t take = n <= size - at ? n : size - at;
    client.TakeServerPacket(data + at, take);
    at += take;
    lobby::WPRECV r;
    for (int code = client.Recv(&r); code == lobby::WP_DATA || code == lobby::WP_OWNID || code == lobby::WP_LEFT;
         code = client.Recv(&r)) {
      if (code != lobby::WP_DATA) continue;
      if (r.data == nullptr || r.length == 0 || r.length > lobbywire::kMaxData) std::abort();
      const auto* bytes = static_cast<const std::uint8_t*>(r.data);
      unsigned sum = 0;
      for (std::uint32_t i = 0; i < r.length; ++i) sum += bytes[i];
      std::uint32_t ids[8];
      const int count = lobby::ReadServerIds(r.data, r.length, ids);
      if (count > 8 || (count >= 0 && static_cast<std::uint32_t>(2 + 2 * count) > r.length)) std::abort();
      client.Free(r.data);
      client.Free(r.data);  // twice: ignored
      (void)sum;
    }
  }
  return 0;
}
