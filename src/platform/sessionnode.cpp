// One machine's part of a session: the host's list and relay, a client's copy
// and every machine's receive queues.
#include "platform/sessionnode.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/os.h"

namespace dp::internal {

namespace {

// Writes the low byte first, so 0x00010001 becomes 01 00 01 00. The buffer must already hold four
// bytes from `at`, since nothing here grows it.
void PutU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Lays the notice out as type at 0, id at 4 and name at 8. The buffer starts zeroed, so whatever
// the name does not fill stays zero; a name longer than DP_MAXNAME is cut there.
std::vector<std::uint8_t> CreateMessage(DPID id, const std::string& name) {
  std::vector<std::uint8_t> m(DPSYS_CREATEPLAYER_SIZE, 0);
  PutU32(m, 0, DPSYS_CREATEPLAYER);
  PutU32(m, 4, id);
  std::memcpy(m.data() + 8, name.data(), std::min<std::size_t>(name.size(), DP_MAXNAME));
  return m;
}

std::vector<std::uint8_t> DestroyMessage(DPID id) {
  std::vector<std::uint8_t> m(DPSYS_DESTROYPLAYER_SIZE, 0);
  PutU32(m, 0, DPSYS_DESTROYPLAYER);
  PutU32(m, 4, id);
  return m;
}

}  // namespace

// The node works on its own copy of the description. A maximum of 0 or above 64 becomes 64, so
// later checks can compare against dwMaxPlayers directly, and the session name is forced to end. A
// host is joined from the start; a client stays at 0 until its Welcome is handled.
Node::Node(bool host, const DPSESSIONDESC2& desc, std::function<void(MachineId, wire::Bytes, bool)> send,
           std::function<void(MachineId)> drop)
    : host_(host), desc_(desc), send_(std::move(send)), drop_(std::move(drop)) {
  if (desc_.dwMaxPlayers == 0 || desc_.dwMaxPlayers > kServiceMaxPlayers) desc_.dwMaxPlayers = kServiceMaxPlayers;
  desc_.sessionName[DP_MAXNAME] = '\0';
  if (host_) joinState_ = 1;
}

// The pointer goes into players_ and holds only until the list next changes, so use it before any
// AddPlayer or RemovePlayer.
const Node::Player* Node::Find(DPID id) const {
  for (const Player& p : players_)
    if (p.id == id) return &p;
  return nullptr;
}

std::uint32_t Node::Named() const {
  std::uint32_t n = 0;
  for (const Player& p : players_) n += p.name.empty() ? 0 : 1;
  return n;
}

// Two caps apply. With a maximum of 2 and two named players, a third named one is refused, while a
// nameless one still fits as long as the whole list is below 64.
bool Node::Room(const std::string& name) const {
  if (players_.size() >= kServiceMaxPlayers) return false;
  return name.empty() || Named() < desc_.dwMaxPlayers;
}

bool Node::Exists(DPID id) const { return id != 0 && Find(id) != nullptr; }

bool Node::IsLocal(DPID id) const { return id != 0 && std::find(local_.begin(), local_.end(), id) != local_.end(); }

// Shared by both roles: a client only extends its list and count here, and its caller queues the
// notice. The host also tells the other machines, and queues a notice for itself unless the player
// is its own, because CreateLocal already returns that id.
void Node::AddPlayer(DPID id, const std::string& name, MachineId machine) {
  players_.push_back({id, name, machine});
  desc_.dwCurrentPlayers = static_cast<std::uint32_t>(players_.size());
  if (!host_) return;
  // The creator has its answer already; everyone else hears of the player.
  for (MachineId m : machines_)
    if (m != machine) send_(m, wire::EncodePlayerAdd(id, name), true);
  if (machine != kHostMachine) QueueSystem(CreateMessage(id, name));
}

// Takes the id by value and erases from players_, so callers that remove several players collect
// the ids first. Unread messages go with the player. The host passes the removal on to every
// welcomed machine, and either role queues a notice for itself, even for its own player.
void Node::RemovePlayer(DPID id) {
  players_.erase(std::remove_if(players_.begin(), players_.end(), [id](const Player& p) { return p.id == id; }),
                 players_.end());
  local_.erase(std::remove(local_.begin(), local_.end(), id), local_.end());
  inbox_.erase(id);
  // plain_ counts the plain messages inside inbox_, so the two entries must go together.
  plain_.erase(id);
  desc_.dwCurrentPlayers = static_cast<std::uint32_t>(players_.size());
  if (host_)
    for (MachineId m : machines_) send_(m, wire::EncodePlayerDel(id), true);
  QueueSystem(DestroyMessage(id));
}

// Asks in advance whether Queue would accept the message. A plain one is always accepted, if only
// to be discarded, and a full inbox still has room when it holds a plain message to give up.
bool Node::HasRoom(DPID to, bool guaranteed) const {
  const auto it = inbox_.find(to);
  if (!guaranteed || it == inbox_.end() || it->second.size() < kInboxHardLimit) return true;
  const auto plain = plain_.find(to);
  return plain != plain_.end() && plain->second != 0;
}

// Below 4096 waiting messages everything is appended. From there a newcomer replaces the oldest
// plain message, so the size stands still. With no plain one left, a plain newcomer is discarded
// yet reported as true, and guaranteed ones go on up to 16384, where the result is false.
bool Node::Queue(DPID to, DPID from, const std::uint8_t* data, std::size_t size, bool guaranteed) {
  std::deque<Message>& q = inbox_[to];
  if (q.size() >= kInboxLimit) {
    // A full inbox gives up its oldest plain message, or the new one when it
    // is plain itself; guaranteed ones stay until the hard limit.
    std::size_t& plainCount = plain_[to];
    if (plainCount != 0) {
      q.erase(std::find_if(q.begin(), q.end(), [](const Message& m) { return !m.guaranteed; }));
      --plainCount;
    } else if (!guaranteed)
      return true;
    else if (q.size() >= kInboxHardLimit)
      return false;
  }
  // seq_ is shared by all inboxes and the system queue, which lets Receive find the oldest message
  // across them.
  q.push_back({++seq_, from, std::vector<std::uint8_t>(data, data + size), guaranteed});
  if (!guaranteed) ++plain_[to];
  return true;
}

void Node::QueueSystem(const std::vector<std::uint8_t>& message) {
  // The service's notices are few (players are bounded); the cap only keeps
  // a receiver that never reads from growing without end.
  if (system_.size() >= kInboxHardLimit) system_.pop_front();
  system_.push_back({++seq_, DPID_SYSMSG, message});
}

// The first message of a machine creates its budget. The warning is printed once per budget, while
// floodDropped_ counts each refused message. OnMachineGone discards the budget.
bool Node::Spend(MachineId machine) {
  Budget& b = budgets_[machine];
  if (b.rate.Take(now_ ? now_() : os::GetTickCount64())) return true;
  ++floodDropped_;
  if (!b.told) {
    b.told = true;
    std::fprintf(stderr, "skyduel: session: machine %u sends more than %u messages a second; the rest are dropped\n",
                 machine, kMachineRatePerSecond);
  }
  return false;
}

// Acts only on a welcomed machine. Should drop_ report the departure back by itself, the second
// OnMachineGone finds the machine gone from the list and does nothing.
void Node::CutOff(MachineId machine) {
  if (!Welcomed(machine)) return;
  std::fprintf(stderr, "skyduel: session: machine %u is cut off: a receiver's queue is full\n", machine);
  drop_(machine);
  OnMachineGone(machine);
}

bool Node::Welcomed(MachineId machine) const {
  return std::find(machines_.begin(), machines_.end(), machine) != machines_.end();
}

void Node::StartJoin() { send_(kHostMachine, wire::EncodeHello(desc_.guidApplication, desc_.guidInstance), true); }

// Host only. Local receivers are queued directly, while each client machine gets one packet
// however many of its players are meant; the client spreads it over its own queues. A broadcast
// also returns to the sending machine if it has a second player, but never to the sending player.
// Queue stands before `&& kept` so that one full inbox does not keep the message from the next.
bool Node::Route(MachineId origin, bool guaranteed, DPID from, DPID to, const std::uint8_t* data, std::size_t size) {
  auto target = [from, to](const Player& p) { return to == DPID_ALLPLAYERS ? p.id != from : p.id == to; };
  bool kept = true;
  for (const Player& p : players_)
    if (p.machine == kHostMachine && target(p)) kept = Queue(p.id, from, data, size, guaranteed) && kept;
  (void)origin;
  for (MachineId m : machines_) {
    bool wanted = false;
    for (const Player& p : players_) wanted = wanted || (p.machine == m && target(p));
    if (wanted) send_(m, wire::EncodeData(guaranteed, from, to, data, size), guaranteed);
  }
  return kept;
}

void Node::OnPacket(MachineId from, const std::uint8_t* data, std::size_t size) {
  wire::Packet p;
  if (!wire::DecodePacket(data, size, p)) return;  // a malformed packet is dropped whole
  if (host_)
    HostPacket(from, p);
  else if (from == kHostMachine && !lost_)
    ClientPacket(p);
}

// Hello is handled before the welcome check, as it is the only kind a new machine may send.
// Everything else needs a welcomed machine and costs one unit of its budget, including creates and
// destroys.
void Node::HostPacket(MachineId from, const wire::Packet& p) {
  if (from == kHostMachine) return;
  const bool welcomed = std::find(machines_.begin(), machines_.end(), from) != machines_.end();
  if (p.kind == wire::Kind::Hello) {
    if (welcomed) return;
    std::uint8_t result = wire::kWelcomeOk;
    if (p.version != wire::kVersion || !(p.application == desc_.guidApplication) || !(p.instance == desc_.guidInstance))
      result = wire::kWelcomeWrongSession;
    else if ((desc_.dwFlags & DPSESSION_JOINDISABLED) != 0)
      result = wire::kWelcomeClosed;
    else if (Named() >= desc_.dwMaxPlayers || players_.size() >= kServiceMaxPlayers)
      result = wire::kWelcomeFull;
    // Stays empty on a refusal, so a refused machine learns no players.
    std::vector<wire::WirePlayer> list;
    if (result == wire::kWelcomeOk)
      for (const Player& pl : players_) list.push_back({pl.id, pl.name});
    // The Welcome goes out before the machine joins machines_, so the player list is handed to the
    // transport ahead of any later PlayerAdd or PlayerDel for that machine.
    send_(from, wire::EncodeWelcome(result, desc_.dwMaxPlayers, desc_.dwFlags, list), true);
    if (result == wire::kWelcomeOk)
      machines_.push_back(from);
    else
      drop_(from);
    return;
  }
  if (!welcomed) return;
  if (!Spend(from)) return;
  switch (p.kind) {
    case wire::Kind::Create: {
      // Counts named and nameless players alike: with two already held, a third request is
      // answered with id 0, which means refused.
      const auto own = static_cast<std::uint32_t>(
          std::count_if(players_.begin(), players_.end(), [from](const Player& pl) { return pl.machine == from; }));
      if (!Room(p.name) || own >= kPlayersPerMachine) {
        send_(from, wire::EncodeCreateAnswer(p.tag, 0), true);
        return;
      }
      const DPID id = nextId_++;
      // The creator learns its id from this answer alone, because AddPlayer leaves its machine out
      // of the announcement.
      send_(from, wire::EncodeCreateAnswer(p.tag, id), true);
      AddPlayer(id, p.name, from);
      return;
    }
    case wire::Kind::Destroy: {
      // A machine removes its own players only; the host removes the others.
      const Player* target = Find(p.id);
      if (target != nullptr && target->machine == from) RemovePlayer(p.id);
      return;
    }
    case wire::Kind::Data: {
      const Player* sender = Find(p.from);
      if (sender == nullptr || sender->machine != from) return;  // only a machine's own players speak
      // A message to an unknown player or to the sender itself is ignored without further
      // consequence; the target may have left while the message was on its way.
      if (p.to != DPID_ALLPLAYERS && (!Exists(p.to) || p.to == p.from)) return;
      // False means a host player's inbox was at the hard limit for a guaranteed message. The
      // sending machine then loses its place, and its players are removed with it.
      if (!Route(from, (p.flags & 1) != 0, p.from, p.to, p.payload, p.payloadSize)) CutOff(from);
      return;
    }
    default:
      return;  // host-to-client kinds are not taken from a client
  }
}

// Until the Welcome arrives all other kinds are ignored, and a refusal is final for this node.
// Afterwards the packets keep the local list in step with the host's.
void Node::ClientPacket(const wire::Packet& p) {
  if (joinState_ == 0) {
    if (p.kind != wire::Kind::Welcome) return;
    if (p.result != wire::kWelcomeOk) {
      joinState_ = 2;
      return;
    }
    players_.clear();
    // Every player is stored under machine 0 here, the client's own included later on; local_ is
    // what tells its own players apart.
    for (const wire::WirePlayer& wp : p.players) players_.push_back({wp.id, wp.name, kHostMachine});
    desc_.dwMaxPlayers = std::min(p.maxPlayers == 0 ? kServiceMaxPlayers : p.maxPlayers, kServiceMaxPlayers);
    desc_.dwFlags = p.flags;
    desc_.dwCurrentPlayers = static_cast<std::uint32_t>(players_.size());
    joinState_ = 1;
    return;
  }
  if (joinState_ != 1) return;
  switch (p.kind) {
    case wire::Kind::PlayerAdd:
      if (Exists(p.id) || players_.size() >= kServiceMaxPlayers) return;
      AddPlayer(p.id, p.name, kHostMachine);
      QueueSystem(CreateMessage(p.id, p.name));
      return;
    case wire::Kind::PlayerDel:
      if (Exists(p.id)) RemovePlayer(p.id);
      return;
    case wire::Kind::CreateAnswer:
      // Tags start at 1, so 0 and anything from nextTag_ up were never issued. A second answer is
      // also ignored while the first still waits to be collected.
      if (answers_.count(p.tag) != 0 || p.tag == 0 || p.tag >= nextTag_) return;  // never asked for
      // Recorded even when the id is 0, so that TakeCreateAnswer can report the refusal.
      answers_[p.tag] = p.id;
      if (p.id != 0 && !Exists(p.id) && players_.size() < kServiceMaxPlayers) {
        // Our own name is not on the wire back; the list shows what we asked for.
        players_.push_back({p.id, pendingNames_[p.tag], kHostMachine});
        local_.push_back(p.id);
        desc_.dwCurrentPlayers = static_cast<std::uint32_t>(players_.size());
      }
      pendingNames_.erase(p.tag);
      return;
    case wire::Kind::Data: {
      if (!Exists(p.from)) return;
      if (p.to != DPID_ALLPLAYERS && !IsLocal(p.to)) return;
      bool kept = true;
      // A broadcast reaches each local player except the sender; a direct message reaches the one
      // addressed. The loss of the session is handled after the loop, once every receiver has been
      // tried.
      for (DPID id : local_)
        if (p.to == DPID_ALLPLAYERS ? id != p.from : id == p.to)
          kept = Queue(id, p.from, p.payload, p.payloadSize, (p.flags & 1) != 0) && kept;
      // A guaranteed message that cannot be kept ends the session here, as
      // a lost host would: never a silent gap.
      if (!kept) OnHostLost();
      return;
    }
    default:
      return;
  }
}

void Node::OnMachineGone(MachineId machine) {
  if (!host_) return;
  const auto it = std::find(machines_.begin(), machines_.end(), machine);
  if (it == machines_.end()) return;
  // The machine leaves the list first, so the removals below are not sent to it.
  machines_.erase(it);
  budgets_.erase(machine);
  // Ids are gathered before removing, since RemovePlayer changes the list being walked.
  std::vector<DPID> gone;
  for (const Player& p : players_)
    if (p.machine == machine) gone.push_back(p.id);
  for (DPID id : gone) RemovePlayer(id);
}

// Runs once, and lost_ makes OnPacket ignore whatever still arrives. A client not yet welcomed
// just becomes refused, with no notices.
void Node::OnHostLost() {
  if (host_ || lost_) return;
  lost_ = true;
  if (joinState_ != 1) {
    joinState_ = 2;
    return;
  }
  // Own players and their inboxes stay, and Receive does not look at lost_, so messages already
  // queued can still be read. The session-lost notice comes after the removals, and so is read
  // after them.
  std::vector<DPID> gone;
  for (const Player& p : players_)
    if (!IsLocal(p.id)) gone.push_back(p.id);
  for (DPID id : gone) RemovePlayer(id);
  std::vector<std::uint8_t> m(DPSYS_SESSIONLOST_SIZE, 0);
  PutU32(m, 0, DPSYS_SESSIONLOST);
  QueueSystem(m);
}

// The host fills `id` at once and leaves `tag` 0. A client gets a tag and id 0, and the player
// exists only once the host's answer has been handled.
HRESULT Node::CreateLocal(const std::string& name, DPID& id, std::uint32_t& tag) {
  id = 0;
  tag = 0;
  if (lost_ || joinState_ != 1) return DPERR_INVALIDOBJECT;
  if (host_) {
    if (!Room(name)) return DPERR_CANTCREATEPLAYER;
    id = nextId_++;
    local_.push_back(id);
    AddPlayer(id, name, kHostMachine);
    return DP_OK;
  }
  tag = nextTag_++;
  pendingNames_[tag] = name;
  send_(kHostMachine, wire::EncodeCreate(tag, name), true);
  return DP_OK;
}

// Gives each answer out once. True with id 0 means the host refused the player.
bool Node::TakeCreateAnswer(std::uint32_t tag, DPID& id) {
  const auto it = answers_.find(tag);
  if (it == answers_.end()) return false;
  id = it->second;
  answers_.erase(it);
  return true;
}

// The host removes the player at once. On a client DP_OK means only that the request was sent; the
// player stays listed until the host's PlayerDel arrives.
HRESULT Node::Destroy(DPID id) {
  if (lost_ || joinState_ != 1) return DPERR_INVALIDOBJECT;
  if (!Exists(id)) return DPERR_INVALIDPLAYER;
  // A client removes only its own players; the host's relay refuses the rest.
  if (!host_ && !IsLocal(id)) return DPERR_INVALIDPLAYER;
  if (host_)
    RemovePlayer(id);
  else
    send_(kHostMachine, wire::EncodeDestroy(id), true);
  return DP_OK;
}

// Takes effect at the next Hello the host handles. Nothing is sent to clients already in the
// session.
HRESULT Node::SetFlags(std::uint32_t flags) {
  if (!host_) return DPERR_INVALIDPARAMS;
  desc_.dwFlags = flags;
  return DP_OK;
}

HRESULT Node::Send(DPID from, DPID to, std::uint32_t flags, const void* data, std::uint32_t length) {
  if (lost_ || joinState_ != 1) return DPERR_INVALIDOBJECT;
  if (data == nullptr && length != 0) return DPERR_INVALIDPARAMS;
  if (length > DP_MAXMESSAGE) return DPERR_SENDTOOBIG;
  if (!IsLocal(from)) return DPERR_INVALIDPLAYER;
  if (to != DPID_ALLPLAYERS && (!Exists(to) || to == from)) return DPERR_INVALIDPLAYER;
  const bool guaranteed = (flags & DPSEND_GUARANTEED) != 0;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  // Every local receiver is checked before anything is queued or sent, so DPERR_BUSY means that
  // nobody got the message and the caller may try again. This is also why Route's result is not
  // needed below.
  if (host_)
    for (const Player& p : players_)
      if (p.machine == kHostMachine && (to == DPID_ALLPLAYERS ? p.id != from : p.id == to) &&
          !HasRoom(p.id, guaranteed))
        return DPERR_BUSY;
  if (host_)
    Route(kHostMachine, guaranteed, from, to, bytes, length);
  else
    send_(kHostMachine, wire::EncodeData(guaranteed, from, to, bytes, length), guaranteed);
  return DP_OK;
}

// Looks for the lowest seq among the queues in question. Null `data` is accepted with a length of
// 0. With DPRECEIVE_PEEK the message stays where it is.
HRESULT Node::Receive(DPID* from, DPID* to, std::uint32_t flags, void* data, std::uint32_t* length) {
  if (length == nullptr || (data == nullptr && *length != 0)) return DPERR_INVALIDPARAMS;
  const bool toPlayer = (flags & DPRECEIVE_TOPLAYER) != 0;
  const bool fromPlayer = (flags & DPRECEIVE_FROMPLAYER) != 0;
  if ((toPlayer && to == nullptr) || (fromPlayer && from == nullptr)) return DPERR_INVALIDPARAMS;
  if (toPlayer && !IsLocal(*to)) return DPERR_INVALIDPLAYER;

  // The oldest matching message among the receiver's queue (or all) and the
  // system queue.
  std::deque<Message>* bestQueue = nullptr;
  std::deque<Message>::iterator best;
  DPID bestTo = 0;
  // Each queue is in seq order, so its first match is its oldest and the search can stop there.
  auto consider = [&](std::deque<Message>& q, DPID owner) {
    for (auto it = q.begin(); it != q.end(); ++it) {
      if (fromPlayer && it->from != *from) continue;
      if (bestQueue == nullptr || it->seq < best->seq) {
        bestQueue = &q;
        best = it;
        bestTo = owner;
      }
      return;
    }
  };
  if (toPlayer) {
    const auto it = inbox_.find(*to);
    if (it != inbox_.end()) consider(it->second, *to);
  } else {
    for (auto& [owner, q] : inbox_) consider(q, owner);
  }
  // System notices compete in both modes. They are reported as sent to the asking player, or to 0
  // when no receiver was named; a sender filter passes them only if it names DPID_SYSMSG.
  consider(system_, toPlayer ? *to : 0);
  if (bestQueue == nullptr) return DPERR_NOMESSAGES;

  const std::uint32_t size = static_cast<std::uint32_t>(best->data.size());
  const std::uint32_t copied = std::min(size, *length);
  if (copied != 0) std::memcpy(data, best->data.data(), copied);
  *length = copied;
  if (from != nullptr) *from = best->from;
  if (to != nullptr) *to = bestTo;
  if ((flags & DPRECEIVE_PEEK) == 0) {
    // Keeps plain_ equal to the plain messages left in the inbox, which Queue relies on to find
    // one to give up. System messages are not counted there.
    if (!best->guaranteed && bestQueue != &system_) --plain_[bestTo];
    bestQueue->erase(best);
  }
  return DP_OK;
}

std::size_t Node::Queued() const {
  std::size_t n = system_.size();
  for (const auto& [owner, q] : inbox_) n += q.size();
  return n;
}

}  // namespace dp::internal
