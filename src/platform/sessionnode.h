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

#include "platform/session.h"
#include "platform/sessionwire.h"

namespace dp::internal {

// Machine 0 is the host, as a client sees it; the host numbers its clients
// from 1.
using MachineId = std::uint32_t;
inline constexpr MachineId kHostMachine = 0;
// At most this many messages wait for one receiver; beyond it the oldest go.
inline constexpr std::size_t kInboxLimit = 4096;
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
  void OnHostLost();                      // client: the host is gone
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
  HRESULT Send(DPID from, DPID to, std::uint32_t flags, const void* data, std::uint32_t length);
  HRESULT Receive(DPID* from, DPID* to, std::uint32_t flags, void* data, std::uint32_t* length);
  std::size_t Queued() const;

 private:
  struct Message {
    std::uint64_t seq;
    DPID from;
    std::vector<std::uint8_t> data;
  };
  const Player* Find(DPID id) const;
  // Named players count against the session's maximum; nameless ones (the
  // host's reply player) only against the service's own.
  std::uint32_t Named() const;
  bool Room(const std::string& name) const;
  void AddPlayer(DPID id, const std::string& name, MachineId machine);
  void RemovePlayer(DPID id);
  void Queue(DPID to, DPID from, const std::uint8_t* data, std::size_t size);
  void QueueSystem(const std::vector<std::uint8_t>& message);
  void Route(MachineId origin, bool guaranteed, DPID from, DPID to, const std::uint8_t* data, std::size_t size);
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
  std::deque<Message> system_;
  std::map<std::uint32_t, DPID> answers_;
  std::map<std::uint32_t, std::string> pendingNames_;
  std::uint64_t seq_ = 0;
  std::uint32_t nextTag_ = 1;
  DPID nextId_ = 0x00010001;
  int joinState_ = 0;
  bool lost_ = false;
};

}  // namespace dp::internal
