// ENet helpers shared by the lobby client library and skyduel-lobby: the
// address of a server, the pace of resends, and the network faults of
// SKYDUEL_NETFAULTS applied to the datagrams a host takes in (as a bad line
// between the two would lose and hold them), below ENet, so that its
// reliable channel still retransmits.
#pragma once

#include <enet/enet.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/netfaults.h"

namespace lobbynet {

// enet_initialize once per process; false when ENet cannot start.
bool Init();

// "HOST:PORT" (port 1-65535; host a name or a dotted address) into an address.
bool ParseAddress(const std::string& text, ENetAddress& out, std::string* why);

// The floor of a guaranteed packet's resend time (see KeepResendPace).
inline constexpr enet_uint32 kResendFloorMs = 200;

// ENet doubles a guaranteed packet's resend time at each loss. On a lossy
// line a packet lost three or four times in a row would then hold back
// every packet after it on its channel for seconds, and a peer whose only
// guaranteed traffic is the keepalive (a player in flight, whose own
// packets travel unreliably) would go four or five round trips with no
// acknowledgement past the time-out that closes the connection. The resends
// of every peer of the host keep the line's own pace instead, the round trip
// and its spread as ENet measures them, never faster than the floor. Call
// before each enet_host_service on the thread that services the host.
void KeepResendPace(ENetHost* host);

// The fault line of one host. Only the thread that services the host may
// call Pump and service it; Attach sets the host's intercept.
class FaultTap {
 public:
  explicit FaultTap(const net::FaultPlan& plan);
  // Unhooks itself: destroy it before the host it is attached to.
  ~FaultTap();
  FaultTap(const FaultTap&) = delete;
  FaultTap& operator=(const FaultTap&) = delete;

  // Nothing to do when there are no faults to apply. False when the socket that
  // hands held datagrams back cannot be made.
  bool Attach(ENetHost* host);
  // Hands the datagrams whose time has come back to the host; call before
  // each enet_host_service on the same thread.
  void Pump();
  // Datagrams dropped so far.
  std::uint64_t Dropped() const { return dropped_; }

 private:
  struct Held {
    std::uint64_t at;
    ENetAddress from;
    std::vector<std::uint8_t> bytes;
  };
  static int ENET_CALLBACK Intercept(ENetHost* host, ENetEvent* event);
  int Take(ENetHost* host);

  net::FaultLine line_;
  bool active_;
  ENetHost* host_ = nullptr;
  ENetSocket poke_ = ENET_SOCKET_NULL;
  std::uint16_t pokePort_ = 0;
  std::deque<Held> held_;
  std::uint64_t dropped_ = 0;
};

// The door of a host that others connect to. A connection that never
// completes, or completes and does not introduce itself in time, holds one of
// the host's few peer slots for nothing: after `graceMs` it is reset. One
// source (address and port) holds at most one such peer, so forged connect
// datagrams from one socket take one slot, not all of them.
class PeerGate {
 public:
  explicit PeerGate(std::uint64_t graceMs) : graceMs_(graceMs) {}
  // After each service of the host, on its thread. admitted(peer) tells a
  // connected peer that has introduced itself; every peer the gate resets is
  // handed to gone(peer) first when it was connected (no disconnect event
  // follows for it), so the owner can forget it.
  void Sweep(ENetHost* host, std::uint64_t nowMs, const std::function<bool(ENetPeer*)>& admitted,
             const std::function<void(ENetPeer*)>& gone);
  std::uint64_t Turned() const { return turned_; }  // peers reset so far

 private:
  struct Seen {
    enet_uint32 connectId;
    std::uint64_t at;
  };
  std::uint64_t graceMs_;
  std::map<std::size_t, Seen> seen_;  // by the peer's index in the host
  std::uint64_t turned_ = 0;
};

}  // namespace lobbynet
