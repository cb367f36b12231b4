// Inside the session service: the providers' interfaces.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/netfaults.h"
#include "platform/session.h"

namespace dp::internal {

// The in-memory hub of the headless backend (Loopback there).
DirectPlay* NewHubInterface();
// ENet: loopback binds 127.0.0.1 and looks for sessions there only; else every
// interface, the LAN broadcast and SKYDUEL_SESSION_HOSTS.
DirectPlay* NewEnetInterface(bool loopback);

// Hosts look for a free port from these, one after the other; enumeration
// asks each of them.
inline constexpr std::uint16_t kUdpPortBase = 28700;
inline constexpr std::uint16_t kLoopbackPortBase = 28800;
inline constexpr std::uint16_t kPortCount = 16;

struct HostPort {
  std::string host;
  std::uint16_t port;  // 0: every port of the range
};
// Parses SKYDUEL_SESSION_HOSTS ("host[:port],..."); malformed entries are
// skipped (a port must be 1-65535).
std::vector<HostPort> ParseSessionHosts(const std::string& text);

// The faults new interfaces apply: SKYDUEL_NETFAULTS, unless a test set its
// own (null: back to the environment's).
const net::FaultPlan& SessionFaults();
void OverrideSessionFaultsForTests(const net::FaultPlan* plan);

// A fresh instance GUID (random outside the hub; counted in it).
GUID NewInstanceGuid();

}  // namespace dp::internal
