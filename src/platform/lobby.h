// The lobby service: the online lobby's game API, as the game calls it, over
// our own server (skyduel-lobby) found at --lobby HOST:PORT or SKYDUEL_LOBBY.
//
// An I/O thread serves the network; the calls below only touch queues, so
// none of them blocks (wpStop waits at most about a second to say goodbye).
//
// wpRecv fills a WPRECV and returns a code:
//   0  nothing to take (connected)      9  the own id is given (value)
//   1  nothing yet (still connecting)  10  a data message (data, length, from)
//   2  the link to the server is lost,  11  a player has left (his id in value)
//      or could not be made (lasting)
//   3  the server refused us: the room is full (lasting)
// Messages queued before a loss are still given first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace lobby {

struct WPRECV {
  std::uint32_t code = 0;    // +0  the code wpRecv returned
  std::uint32_t value = 0;   // +4  own id (9), the leaver's id (11), the message's serial (10)
  std::uint32_t length = 0;  // +8  data length (10)
  std::uint32_t from = 0;    // +12 the sender's id in the upper 16 bits (10); 0 the server
  // The message's bytes (10), valid until wpFree(data). An address does not
  // fit the 32-bit value at +4 here, so it has a field of its own.
  const void* data = nullptr;  // +16
};
static_assert(offsetof(WPRECV, value) == 4 && offsetof(WPRECV, length) == 8 && offsetof(WPRECV, from) == 12);

inline constexpr int WP_NOTHING = 0;
inline constexpr int WP_CONNECTING = 1;
inline constexpr int WP_LOST = 2;
inline constexpr int WP_REFUSED = 3;
inline constexpr int WP_OWNID = 9;
inline constexpr int WP_DATA = 10;
inline constexpr int WP_LEFT = 11;

inline constexpr std::int32_t WP_TO_ALL = 0;      // every player, the sender too; reliable
inline constexpr std::int32_t WP_TO_SERVER = -1;  // the lobby server (control messages)
inline constexpr std::int32_t WP_TO_FRAMES = -3;  // the frame channel to the hub; plain, may be lost

// Starts the API: connects to the server of os::LobbyAddress(). 0, or -1 when
// there is no usable address or the network cannot start (then wpRecv gives 2
// and the reason is on standard error and in LastError()).
std::int16_t wpStart();
// Recorded; the service has one data mode (whole messages, as sent).
std::int16_t wpSetDataMode(std::int32_t mode);
std::int16_t wpSetRemoteDataMode(std::int32_t mode);
std::int16_t wpSetRemoteCredit(std::int32_t credit);
int wpRecv(WPRECV* record);
// Releases a data message given by wpRecv; anything else is ignored.
void wpFree(const void* data);
// 0 when queued for sending, -1 when it cannot be: not connected (yet or any
// more), no buffer, a length of 0 or above 1024, or another target.
std::int16_t wpSendData(const void* buffer, std::uint32_t length, std::int32_t target);
// Hands the result text to the server (printable ASCII and '\n', at most
// 1024 characters): 0, or -1 when not connected or the text is refused.
std::int16_t wpSetResult(const char* text);
// Ends the API: what was queued goes out, then the link closes.
void wpStop();

// The values wpSetDataMode and the two others were given (-1 when not called).
struct Modes {
  std::int32_t dataMode = -1, remoteDataMode = -1, remoteCredit = -1;
};
Modes CurrentModes();
// Why wpStart failed or the link was lost ("" when it did not).
std::string LastError();

// The server's answer to the id list request {5, 0x88, x} (target -1): the
// 16-bit ids after the two tag bytes, widened, at most eight (a longer list
// is cut; an odd last byte is ignored). The count, or -1 when the message is
// not such an answer.
int ReadServerIds(const void* data, std::uint32_t length, std::uint32_t ids[8]);

// One connection to a server. The wp calls use one per process; tests make
// several.
class Client {
 public:
  Client();
  ~Client();  // Stop()
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Connects to "HOST:PORT"; seat 0-8 is the place a launching server gave
  // this program (SKYDUEL_LOBBY_SEAT), 0 when none. False with LastError().
  bool Start(const std::string& address, std::uint8_t seat);
  int Recv(WPRECV* record);
  void Free(const void* data);
  std::int16_t Send(const void* buffer, std::uint32_t length, std::int32_t target);
  std::int16_t SetResult(const char* text);
  void Stop();
  // Drops the link without a word to the server, as a machine that dies
  // would (the server finds out by its keepalive).
  void Abandon();
  std::string LastError() const;
  // The own id (0 until given).
  std::uint16_t OwnId() const;

  // The I/O thread's intake of one packet from the server; public so that a
  // fuzz target can feed it bytes without a network.
  void TakeServerPacket(const std::uint8_t* bytes, std::size_t size);
  // Packets from the server that were refused as malformed.
  std::uint64_t Refused() const;

  struct State;

 private:
  void Run();
  void Finish(bool goodbye);
  std::unique_ptr<State> s_;
};

}  // namespace lobby
