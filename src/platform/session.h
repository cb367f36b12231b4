// The session service: service providers, sessions, players, guaranteed and
// plain messages between the machines of a multiplayer game.
//
// Two providers:
//   "UDP"       ENet on every interface; sessions are found by a LAN broadcast
//               and at the hosts named in SKYDUEL_SESSION_HOSTS
//               (comma-separated host[:port]).
//   "Loopback"  between processes of this machine: ENet bound to 127.0.0.1.
//               On the headless os backend it is an in-memory hub inside the
//               process instead: no socket, no thread, served on the caller's
//               thread, so tests of the game's session code are deterministic.
// A session's host (the machine that created it) allocates the player ids and
// relays every message: each message goes to the host, which delivers and
// forwards them in the order it took them, so every machine sees all traffic
// in one order and a message is never overtaken by a later one from another
// sender. Guaranteed messages are delivered reliably; plain ones may be lost
// but are never reordered (they travel in the same ordered stream as the
// guaranteed ones, so a plain message that arrives after a later guaranteed
// one from the same link is dropped rather than delivered late).
//
// Over ENet an I/O thread per open session serves the network, so a game that
// waits or is minimised keeps its peers; the calls below only touch queues.
// SKYDUEL_NETFAULTS (platform/netfaults.h) is applied to the traffic of both
// ENet providers and of the hub.
//
// Time-outs read the os service's monotonic clock (the manual clock of the
// headless backend for the hub).
#pragma once

#include <cstdint>

namespace dp {

using HRESULT = std::int32_t;
using DPID = std::uint32_t;

// Results. 0 is success; every failure is negative.
inline constexpr HRESULT DP_OK = 0;
inline constexpr HRESULT DPERR_GENERIC = -1;              // anything not listed below
inline constexpr HRESULT DPERR_INVALIDPARAMS = -2;        // a null or malformed argument
inline constexpr HRESULT DPERR_INVALIDOBJECT = -3;        // no session open on this interface, or it was lost
inline constexpr HRESULT DPERR_INVALIDPLAYER = -4;        // no such player (or not one of this machine's as sender)
inline constexpr HRESULT DPERR_BUSY = -5;                 // the outgoing queue is full: try again
inline constexpr HRESULT DPERR_SENDTOOBIG = -6;           // longer than DP_MAXMESSAGE
inline constexpr HRESULT DPERR_NOMESSAGES = -7;           // nothing queued for the receiver
inline constexpr HRESULT DPERR_NOSESSIONS = -8;           // EnumSessions found none
inline constexpr HRESULT DPERR_CANTCREATEPLAYER = -9;     // the session is full, or the host did not answer
inline constexpr HRESULT DPERR_ALREADYINITIALIZED = -10;  // Open on an interface with an open session
inline constexpr HRESULT DPERR_UNAVAILABLE = -11;         // no such provider, or it cannot start (no socket)
inline constexpr HRESULT DPERR_NOCONNECTION = -12;        // joining: the host cannot be reached or refused
inline constexpr HRESULT DPERR_TIMEOUT = -13;             // the host did not answer in time

inline bool FAILED(HRESULT r) { return r < 0; }

// The largest message Send takes; receivers never need a larger buffer.
inline constexpr std::uint32_t DP_MAXMESSAGE = 1024;
// Player and session names are cut to this many characters.
inline constexpr std::uint32_t DP_MAXNAME = 20;
// Player id 0: "all players" as a Send target, "the system" as a sender.
inline constexpr DPID DPID_ALLPLAYERS = 0;
inline constexpr DPID DPID_SYSMSG = 0;

// Open.
inline constexpr std::uint32_t DPOPEN_JOIN = 0x1;
inline constexpr std::uint32_t DPOPEN_CREATE = 0x2;
// Session flags. Keepalive: a machine that stops answering is removed within
// 10 s, its players destroyed, and the others get system messages for it.
// Sessions of this service are always kept alive; the flag is recorded.
inline constexpr std::uint32_t DPSESSION_KEEPALIVE = 0x1;
// Join-disabled: the host takes no new machine (Open with DPOPEN_JOIN is
// refused with DPERR_NOCONNECTION at once); the machines in it stay. The
// enumeration answers carry the flag.
inline constexpr std::uint32_t DPSESSION_JOINDISABLED = 0x2;
// Send.
inline constexpr std::uint32_t DPSEND_GUARANTEED = 0x1;
// Receive: TOPLAYER takes only messages for the given local player (system
// messages count as for every local player), FROMPLAYER only messages from
// the given sender, PEEK leaves the message queued.
inline constexpr std::uint32_t DPRECEIVE_ALL = 0x0;
inline constexpr std::uint32_t DPRECEIVE_TOPLAYER = 0x1;
inline constexpr std::uint32_t DPRECEIVE_FROMPLAYER = 0x2;
inline constexpr std::uint32_t DPRECEIVE_PEEK = 0x4;
// EnumSessions callback flags.
inline constexpr std::uint32_t DPESC_TIMEDOUT = 0x1;
// Enumeration callbacks return one of these.
inline constexpr int DPENUMRET_CANCEL = 0;
inline constexpr int DPENUMRET_OK = 1;

// System messages (sender DPID_SYSMSG), little-endian u32 fields:
//   DPSYS_CREATEPLAYER   32 bytes: +0 type, +4 the new player's id,
//                        +8 his name (at most 20 characters, zero-padded to 24)
//   DPSYS_DESTROYPLAYER   8 bytes: +0 type, +4 the player's id
//   DPSYS_SESSIONLOST     4 bytes: +0 type (the host is gone; every remote
//                        player has been destroyed before it)
inline constexpr std::uint32_t DPSYS_CREATEPLAYER = 0x0003;
inline constexpr std::uint32_t DPSYS_DESTROYPLAYER = 0x0005;
inline constexpr std::uint32_t DPSYS_SESSIONLOST = 0x0031;
inline constexpr std::uint32_t DPSYS_CREATEPLAYER_SIZE = 32;
inline constexpr std::uint32_t DPSYS_DESTROYPLAYER_SIZE = 8;
inline constexpr std::uint32_t DPSYS_SESSIONLOST_SIZE = 4;

struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];
};
static_assert(sizeof(GUID) == 16);
bool operator==(const GUID& a, const GUID& b);

// The providers' GUIDs, as DirectPlayEnumerate gives them.
extern const GUID DPSPGUID_LOOPBACK;
extern const GUID DPSPGUID_UDP;

// A session as EnumSessions describes it and Open takes it. dwSize is 80 as
// the game sets it; the service does not check it.
struct DPSESSIONDESC2 {
  std::uint32_t dwSize;
  std::uint32_t dwFlags;             // DPSESSION_
  GUID guidInstance;                 // this session (set by the host)
  GUID guidApplication;              // the program's; sessions of others are not listed
  std::uint32_t dwMaxPlayers;        // named players; 0 = no limit below the service's own 64
  std::uint32_t dwCurrentPlayers;    // as last heard
  char sessionName[DP_MAXNAME + 1];  // zero-terminated
};

// A player's name: the service keeps the short name (the long one is taken
// when there is no short one), cut to DP_MAXNAME characters.
struct DPNAME {
  std::uint32_t dwSize;  // 16 as the game sets it; not checked
  std::uint32_t dwFlags;
  const char* shortName;
  const char* longName;
};

struct DPCAPS {
  std::uint32_t dwSize;  // 40
  std::uint32_t dwFlags;
  std::uint32_t dwMaxBufferSize;  // DP_MAXMESSAGE
  std::uint32_t dwMaxQueueSize;
  std::uint32_t dwMaxPlayers;
  std::uint32_t dwHundredBaud;
  std::uint32_t dwLatency;  // ms: half the round trip to the host (the host: to its slowest client)
  std::uint32_t dwMaxLocalPlayers;
  std::uint32_t dwHeaderLength;
  std::uint32_t dwTimeout;  // ms after which a silent machine is dropped
};
static_assert(sizeof(DPCAPS) == 40);

// Callbacks. EnumSessions calls back per open session and then once with
// desc null and DPESC_TIMEDOUT in flags (the time-out notice); *timeOut may be
// set to a new wait but the service does not use it. A callback that returns
// DPENUMRET_CANCEL ends the enumeration (no time-out notice follows).
using EnumProvidersCallback = int (*)(const GUID* guid, const char* name, std::uint32_t major, std::uint32_t minor,
                                      void* context);
using EnumSessionsCallback = int (*)(const DPSESSIONDESC2* desc, std::uint32_t* timeOut, std::uint32_t flags,
                                     void* context);
using EnumPlayersCallback = int (*)(DPID id, std::uint32_t type, const DPNAME* name, std::uint32_t flags,
                                    void* context);

class DirectPlay {
 public:
  virtual ~DirectPlay() = default;
  // Lists the open sessions of desc->guidApplication. timeOutMs 0 returns at
  // once with the sessions already heard of (an earlier call's query keeps
  // being answered); otherwise it asks and waits that long. DPERR_NOSESSIONS
  // when none is known at the end (the time-out notice is still given).
  virtual HRESULT EnumSessions(const DPSESSIONDESC2* desc, std::uint32_t timeOutMs, EnumSessionsCallback callback,
                               void* context, std::uint32_t flags) = 0;
  // DPOPEN_CREATE: host a session (name, max players, flags from desc).
  // DPOPEN_JOIN: join the session of desc->guidInstance as EnumSessions gave
  // it (a full session refuses: DPERR_NOCONNECTION). The maximum counts the
  // named players only, so a nameless player of the host (the game's reply
  // player) takes no one's place: a session of 9 admits nine named players,
  // and the game itself answers the ninth that it has no number for him.
  virtual HRESULT Open(const DPSESSIONDESC2* desc, std::uint32_t flags) = 0;
  // A player of this machine; the id is the host's, the same everywhere.
  // name may be null (a nameless player). Blocks until the host answers (5 s).
  virtual HRESULT CreatePlayer(DPID* id, const DPNAME* name, void* event, const void* data, std::uint32_t dataSize,
                               std::uint32_t flags) = 0;
  // The host: any player of the session. A client: its own players only
  // (DPERR_INVALIDPLAYER for another machine's); the host refuses a client's
  // removal of a player that is not its own.
  virtual HRESULT DestroyPlayer(DPID id) = 0;
  // The host: its session's flags become desc->dwFlags (DPSESSION_; the
  // name and maximum stay). DPERR_INVALIDPARAMS on a client or for a null
  // desc, DPERR_INVALIDOBJECT with no session open.
  virtual HRESULT SetSessionDesc(const DPSESSIONDESC2* desc, std::uint32_t flags) = 0;
  // Every player of the session, in the order they were created.
  virtual HRESULT EnumPlayers(const GUID* instance, EnumPlayersCallback callback, void* context,
                              std::uint32_t flags) = 0;
  virtual HRESULT GetCaps(DPCAPS* caps, std::uint32_t flags) = 0;
  // Never blocks. to 0 sends to every player except the sender.
  virtual HRESULT Send(DPID from, DPID to, std::uint32_t flags, const void* data, std::uint32_t length) = 0;
  // *from and *to are filters in (see DPRECEIVE_) and the message's sender and
  // receiver out. *length is the buffer's size in; out it is the number of
  // bytes copied: a message longer than the buffer is delivered cut to the
  // buffer (its first bytes), and without PEEK the rest is gone.
  virtual HRESULT Receive(DPID* from, DPID* to, std::uint32_t flags, void* data, std::uint32_t* length) = 0;
  // Leaves the session (a host's close ends it for everyone: they get
  // DPSYS_SESSIONLOST). The interface can open another session afterwards.
  virtual HRESULT Close() = 0;
  // Closes and deletes the interface; returns the remaining count (0).
  virtual std::uint32_t Release() = 0;
};

// One call per provider: "Loopback" then "UDP". Returns DP_OK.
HRESULT DirectPlayEnumerate(EnumProvidersCallback callback, void* context);
// An interface of the provider, or DPERR_UNAVAILABLE for an unknown GUID.
HRESULT DirectPlayCreate(const GUID* provider, DirectPlay** out, void* outer);

}  // namespace dp
