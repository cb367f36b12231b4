// skyduel-lobby's logic: the room of players (ids, routing, the id list,
// leave notices, results, the merge of the lock step's frames), apart from
// the network so that it can be driven by bytes alone, and the ENet server
// that feeds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "general/lockhub.h"
#include "platform/lobbywire.h"
#include "platform/netfaults.h"

namespace lobbyserver {

// The exchange period of the games in the room unless told otherwise: a
// lobby game's link class.
inline constexpr int kDefaultPeriod = 2;
// Packets one player may send: a steady rate and a burst above it (the frames
// of the lock step and the session's messages fit well inside). Beyond it his
// packets are dropped, and the flood is told once.
inline constexpr std::uint32_t kPlayerRatePerSecond = 250;
inline constexpr std::uint32_t kPlayerBurst = 500;
// A connection that has not said HELLO within this is closed.
inline constexpr std::uint64_t kHelloGraceMs = 4000;

// The room. Connections are the transport's handles (non-zero); a
// connection becomes a player when its HELLO is admitted.
//
// The room is the lock step's hub: the reset {5, 2, 0} (to the server)
// starts a merge over the players then in the room, slot k the k-th id of
// the id list; their frame packets (target -3) go into it, and from the
// first one on, Tick sends every player of the table the merged frame
// (11 bytes a slot and the frame number, from id 0 on the frame channel) at
// the pace of the period. The stop {5, 0, 0} ends it; so do 10 s without a
// packet, until the next packet.
class Room {
 public:
  // capacity 1-8; seatNames: the names of the players a launch started
  // (seat k is seatNames[k-1]), empty when players come by themselves;
  // period: the games' exchange period (1-255 steps).
  explicit Room(int capacity, std::vector<std::string> seatNames = {}, int period = kDefaultPeriod);

  struct Send {
    std::uint32_t conn;
    lobbywire::Bytes bytes;
    std::uint8_t channel;
  };

  void Connected(std::uint32_t conn);
  void Packet(std::uint32_t conn, const std::uint8_t* bytes, std::size_t size);
  void Disconnected(std::uint32_t conn);
  // The clock (monotonic milliseconds): sends the merged frame when it is due.
  void Tick(std::uint64_t nowMs);

  // What the transport does next: packets to send in order, then the
  // connections to close once their packets are out; lines for standard output.
  std::vector<Send> TakeSends();
  std::vector<std::uint32_t> TakeCloses();
  std::vector<std::string> TakeResults();

  // The connection has said HELLO and holds a place.
  bool Admitted(std::uint32_t conn) const;
  std::uint64_t Flooded() const { return flooded_; }  // packets dropped as over a player's rate
  // The players' ids in the room's order (order of admission).
  std::vector<std::uint16_t> Ids() const;
  int Capacity() const { return capacity_; }
  // True once somebody has played and everybody has gone.
  bool EmptyAfterGame() const { return admitted_ != 0 && players_.empty(); }
  std::uint64_t Refused() const { return refused_; }  // packets refused as malformed or out of place
  std::uint64_t Frames() const { return frames_; }    // frame packets taken
  std::uint64_t Controls() const { return controls_; }
  std::uint64_t Merged() const { return merged_; }  // merged frames sent
  bool HubRunning() const { return hubOn_; }
  const lockhub::HubMerge& Hub() const { return hub_; }

 private:
  struct Player {
    std::uint32_t conn;
    std::uint16_t id;
    int number;  // seat of a launch, else order of admission
    std::string name;
    net::RateBudget budget{kPlayerRatePerSecond, kPlayerBurst};
    bool floodTold = false;
    std::string lastResult;  // a result said again is not printed again
  };
  void Hello(std::uint32_t conn, const lobbywire::Packet& p);
  void ToServer(Player& from, const lobbywire::Packet& p);
  void Result(Player& from, const lobbywire::Packet& p);
  void ResetHub();
  void Frame(const Player& from, const lobbywire::Packet& p);
  Player* Find(std::uint32_t conn);
  std::uint16_t NextId();

  int capacity_;
  std::vector<std::string> seatNames_;
  std::vector<Player> players_;
  std::map<std::uint32_t, bool> pending_;  // connected, no HELLO yet
  std::uint16_t lastId_ = 0;
  std::uint64_t flooded_ = 0;
  std::uint64_t admitted_ = 0, refused_ = 0, frames_ = 0, controls_ = 0, merged_ = 0;
  int period_;
  lockhub::HubMerge hub_;
  std::vector<std::uint16_t> hubIds_;  // the merge's slot table
  bool hubOn_ = false;                 // between a reset and a stop
  bool paced_ = false;                 // a packet came: frames go out
  std::uint64_t nowMs_ = 0, lastPacketMs_ = 0;
  std::vector<Send> sends_;
  std::vector<std::uint32_t> closes_;
  std::vector<std::string> results_;
};

// The ENet server around a room.
class Server {
 public:
  Server();
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Listens on the port (0: one the system picks) of every interface.
  bool Open(std::uint16_t port, int players, std::vector<std::string> seatNames, std::string* why,
            int period = kDefaultPeriod);
  std::uint16_t Port() const { return port_; }
  // Serves the network for up to ms milliseconds; result lines go to `results`.
  void Service(std::uint32_t ms, std::vector<std::string>& results);
  Room& TheRoom() { return *room_; }
  void Close();

 private:
  struct Impl;
  Impl* impl_ = nullptr;
  Room* room_ = nullptr;
  std::uint16_t port_ = 0;
};

// The launch: starts `count` copies of program, copy k (1-based) with
//   program --lobby 127.0.0.1:PORT EXTRA... -W name_k name_1 count
// (own name, host name, player count: player 1 is the host) and
// SKYDUEL_LOBBY_SEAT=k. The pids in seat order; false (and none left
// running) when one cannot be started.
bool Launch(const std::string& program, const std::vector<std::string>& names, std::uint16_t port,
            const std::vector<std::string>& extra, std::vector<int>& pids, std::string* why);

// A player name for -W: 1-20 printable characters without blanks.
bool ValidName(const std::string& name);

}  // namespace lobbyserver
