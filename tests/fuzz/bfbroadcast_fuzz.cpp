// The battlefield-number broadcast: the input is one session message as a
// client receives it. The decoder must refuse any length no host sends, and
// a client given the message either takes the file and the globals from it
// or, for a message that is not the broadcast, ends its wait in the loader's
// fatal text.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "bfields/bfglobals.h"
#include "bfields/bfload.h"
#include "bfields/persons.h"
#include "fuzz/fuzzgame.h"
#include "general/commsession.h"
#include "general/gameclock.h"

namespace {

const std::uint8_t* input = nullptr;
std::size_t inputSize = 0;
bool delivered = false;

bool NoSend(CommsSession&, const void*, std::uint32_t) { return false; }
bool ReceiveInput(CommsSession&, void* buffer, std::uint32_t& length) {
  Clock.now += 10;
  if (delivered) return false;
  delivered = true;
  const std::size_t n = std::min<std::size_t>(inputSize, length);
  if (n) std::memcpy(buffer, input, n);
  length = static_cast<std::uint32_t>(n);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Game();
  BattlefieldBroadcast out;
  const BroadcastRead r = DecodeBattlefieldBroadcast(data, size, out);
  if (r == BroadcastRead::READ) {
    if (size > BF_BROADCAST_MAX_BYTES || out.count < 1 || out.count > BF_BROADCAST_VALUES_MAX) std::abort();
    for (int i = 0; i + 1 < out.count; ++i)
      if (out.values[i] == 0) std::abort();  // the values stop at the first 0
  }

  input = data;
  inputSize = size;
  delivered = false;
  Clock.now = 0;
  Clock.last = 0;
  Session.multiplayer = 1;
  Session.host = 0;
  SetSessionTransport({NoSend, ReceiveInput});
  fuzz::Refused([&] {
    std::uint16_t state = 0;
    NextBattlefieldNumber(ThePersons, state);
    if (r != BroadcastRead::READ) std::abort();  // only the broadcast ends the wait
  });
  SetSessionTransport({nullptr, nullptr});
  Session.multiplayer = 0;
  return 0;
}
