// Inside the session service: one machine's part of an open session, the
// same for every transport. The host keeps the player list and relays every
// message; a client keeps a copy of the list and its own players' queues.
// The transport delivers packets in (OnPacket), tells of machines that come
// and go, and carries what the node hands to `send`. Not thread-safe: the
// transport serialises the calls (the ENet provider under its mutex).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/netfaults.h"
#include "platform/session.h"
#include "platform/sessionwire.h"

namespace dp::internal {

// Machine 0 is the host, as a client sees it; the host numbers its clients
// from 1.
using MachineId = std::uint32_t;
inline constexpr MachineId kHostMachine = 0;
// At most this many messages wait for one receiver; beyond it the oldest
// plain one goes. Guaranteed messages are never dropped: past the hard limit
// the machine that sends them is cut off (host) or the session is taken as
// lost (client), and everyone is told as for any machine that goes.
inline constexpr std::size_t kInboxLimit = 4096;
inline constexpr std::size_t kInboxHardLimit = 4 * kInboxLimit;
// Players one client machine may hold (the game's named player and one
// more): a single peer cannot fill the session with players of its own.
inline constexpr std::uint32_t kPlayersPerMachine = 2;
// Messages one client machine may have relayed: a steady rate and a burst
// above it. Beyond that its messages are dropped, and the flood told once.
inline constexpr std::uint32_t kMachineRatePerSecond = 250;
inline constexpr std::uint32_t kMachineBurst = 500;
// Players of one session whatever its maximum says.
inline constexpr std::uint32_t kServiceMaxPlayers = 64;

class Node {
 public:
  struct Player {
    DPID id;
    std::string name;
    MachineId machine;  // the host's numbering; clients keep 0 for all but their own
  };

  // send(machine, bytes, reliable): hands a packet to the transport.
  // drop(machine): the host refuses a machine (after its Welcome went).
  Node(bool host, const DPSESSIONDESC2& desc, std::function<void(MachineId, wire::Bytes, bool)> send,
       std::function<void(MachineId)> drop);

  bool IsHost() const { return host_; }
  const DPSESSIONDESC2& Desc() const { return desc_; }
  const std::vector<Player>& Players() const { return players_; }
  bool IsLocal(DPID id) const;
  bool Exists(DPID id) const;

  // Transport events.
  void OnPacket(MachineId from, const std::uint8_t* data, std::size_t size);
  void OnMachineGone(MachineId machine);  // host: a client left or went silent
  // Host: the machine has said its Hello and was let in.
  bool Welcomed(MachineId machine) const;
  void OnHostLost();  // client: the host is gone
  // Client: 0 waiting, 1 welcomed, 2 refused.
  int JoinState() const { return joinState_; }
  bool Lost() const { return lost_; }
  // Client: sends the Hello.
  void StartJoin();

  // The calls, once the transport has done its part. CreatePlayer on a client
  // only asks (`tag` out); TakeCreateAnswer gives the id when it has come.
  HRESULT CreateLocal(const std::string& name, DPID& id, std::uint32_t& tag);
  bool TakeCreateAnswer(std::uint32_t tag, DPID& id);
  HRESULT Destroy(DPID id);
  // Host: the session's flags (DPSESSION_JOINDISABLED refuses new machines).
  HRESULT SetFlags(std::uint32_t flags);
  // The clock that the relay's rate limit reads (ms); os::GetTickCount64 when
  // not set.
  void SetClock(std::function<std::uint64_t()> now) { now_ = std::move(now); }
  // Messages of flooding machines dropped so far (host).
  std::uint64_t FloodDropped() const { return floodDropped_; }
  HRESULT Send(DPID from, DPID to, std::uint32_t flags, const void* data, std::uint32_t length);
  HRESULT Receive(DPID* from, DPID* to, std::uint32_t flags, void* data, std::uint32_t* length);
  std::size_t Queued() const;

 private:
  struct Message {
    std::uint64_t seq;
    DPID from;
    std::vector<std::uint8_t> data;
    bool guaranteed = true;
  };
  struct Budget {
    net::RateBudget rate{kMachineRatePerSecond, kMachineBurst};
    bool told = false;
  };
  const Player* Find(DPID id) const;
  // Named players count against the session's maximum; nameless ones (the
  // host's reply player) only against the service's own.
  std::uint32_t Named() const;
  bool Room(const std::string& name) const;
  void AddPlayer(DPID id, const std::string& name, MachineId machine);
  void RemovePlayer(DPID id);
  // False when a guaranteed message found the receiver's inbox at its hard
  // limit (nothing was queued).
  bool Queue(DPID to, DPID from, const std::uint8_t* data, std::size_t size, bool guaranteed);
  bool HasRoom(DPID to, bool guaranteed) const;
  void QueueSystem(const std::vector<std::uint8_t>& message);
  // False when a local receiver could not take a guaranteed message.
  bool Route(MachineId origin, bool guaranteed, DPID from, DPID to, const std::uint8_t* data, std::size_t size);
  // Host: takes one message from the machine's budget; false when it floods.
  bool Spend(MachineId machine);
  void CutOff(MachineId machine);
  void HostPacket(MachineId from, const wire::Packet& p);
  void ClientPacket(const wire::Packet& p);

  bool host_;
  DPSESSIONDESC2 desc_;
  std::function<void(MachineId, wire::Bytes, bool)> send_;
  std::function<void(MachineId)> drop_;
  std::vector<Player> players_;
  std::vector<DPID> local_;
  std::vector<MachineId> machines_;  // host: welcomed clients
  std::map<DPID, std::deque<Message>> inbox_;
  std::map<DPID, std::size_t> plain_;  // plain messages in each inbox
  std::deque<Message> system_;
  std::map<std::uint32_t, DPID> answers_;
  std::map<std::uint32_t, std::string> pendingNames_;
  std::map<MachineId, Budget> budgets_;
  std::function<std::uint64_t()> now_;
  std::uint64_t floodDropped_ = 0;
  std::uint64_t seq_ = 0;
  std::uint32_t nextTag_ = 1;
  DPID nextId_ = 0x00010001;
  int joinState_ = 0;
  bool lost_ = false;
};

}  // namespace dp::internal
