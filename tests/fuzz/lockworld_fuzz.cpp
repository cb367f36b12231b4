// Frames from the hub decoded in a small world: one machine of a game of
// three (the own aircraft, two others and a ground target), past its
// handshake, polled step after step while the input is cut into frames of
// every length (a byte of the input chooses each one's length, near the real
// one's mostly) and, now and then, a random list and an allocation list as a
// client takes them at a mission's start. Whatever the peers send, nothing
// reads or writes outside its records; a refusal that ends the program is a
// fatal error with its own text, never a crash.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "3d/animdata.h"
#include "3d/shapes.h"
#include "3d/simlink.h"
#include "3d/viewsel.h"
#include "3d/world.h"
#include "ai/knownac.h"
#include "bfields/bfglobalvars.h"
#include "bfields/persons.h"
#include "bfields/uidtable.h"
#include "fuzz/fuzzgame.h"
#include "fuzz/fuzzshape.h"
#include "general/commsession.h"
#include "general/gameclock.h"
#include "general/lockwire.h"
#include "general/maths.h"
#include "files/fileman.h"
#include "movecode/actypes.h"
#include "movecode/flymodel.h"
#include "movecode/movelist.h"
#include "movecode/netplay.h"
#include "movecode/simframe.h"
#include "movecode/transients.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The input, taken off the front.
struct Input {
  const std::uint8_t* p;
  std::size_t n;
  bool Empty() const { return n == 0; }
  std::uint8_t U8() {
    if (n == 0) return 0;
    --n;
    return *p++;
  }
  Bytes Take(std::size_t length) {
    const std::size_t k = std::min(length, n);
    Bytes b(p, p + k);
    p += k;
    n -= k;
    return b;
  }
};

std::deque<Bytes> frames;
std::deque<Bytes> messages;
std::uint64_t now = 0;

bool Take(std::deque<Bytes>& q, std::uint8_t* buffer, std::size_t& length) {
  if (q.empty()) return false;
  const Bytes b = q.front();
  q.pop_front();
  const std::size_t n = std::min(b.size(), length);
  if (n) std::memcpy(buffer, b.data(), n);
  length = n;
  return true;
}

NetTransport Transport() {
  NetTransport t{};
  t.sendToHub = [](const std::uint8_t*, std::size_t) { return true; };
  t.receiveFrame = [](std::uint8_t* b, std::size_t& n) { return Take(frames, b, n); };
  t.sendToAll = [](const std::uint8_t*, std::size_t) { return true; };
  t.receiveToMe = [](std::uint8_t* b, std::size_t& n, std::uint32_t& sender) {
    sender = 101;  // the host
    return Take(messages, b, n);
  };
  t.receiveFromPlayer = [](std::uint32_t, std::uint8_t* b, std::size_t& n) { return Take(messages, b, n); };
  t.sendSync = [] { return true; };
  t.nowMs = [] { return now; };
  t.waitStep = [] { now += 50; };
  return t;
}

struct SmallWorld {
  World world{};
  AirItem air[3]{};
  MobileItem ground{};

  void Build() {
    WorldInit(world);
    ResetPersons(ThePersons);
    ClearUIDTable();
    ClearKnownAC();
    ClearMoveLists();
    for (int i = 0; i < 3; ++i) {
      AirItem& a = air[i];
      if (a.AnimData) FreeAnimData(a.AnimData);
      a = AirItem{};
      a.SetClassCode(ICC_AIR);
      a.SetUID(static_cast<std::uint16_t>(10 + i));
      a.X = 20000 * i;
      a.Y = 100000;
      a.type = &AircraftTypeOf(0);
      a.movecode = 0x40 | 10;
      MakeAircraftAnimData(a);
      AddItemToSector(world, a);
      SetItemUID(a.UID(), &a);
      LinkAircraft(a);
    }
    ground = MobileItem{};
    ground.SetClassCode(ICC_BFITEM);
    ground.SetUID(300);
    ground.X = 5000;
    AddItemToSector(world, ground);
    SetItemUID(300, &ground);
    TheFlightModel.aircraft = &air[0];
    TheFlightModel.mode = FLIGHT_LOCKED;
    ThePersons.playerAircraft = &air[0];
    ThePersons.playerWorkCopy = air[0];
    ThePersons.playerWorkCopy.AnimData = nullptr;
    SetSimulatedWorld(&world);
    // A view that follows whatever it is given, as the flight's does.
    GameView.camera = [](View&) {};
  }
};

SmallWorld small;

// A refused step may leave a transient half made: on the list but in no
// sector, or in another sector than its place names. The purge takes each
// from the sector of its place, and a refusal in the middle of it would leave
// the kill list naming transients it had already freed; so before the
// clean-up each transient is put in the sector of its place, once.
void ResettleTransients(World& world) {
  for (TransientItem* t = ThePersons.transientList; t; t = t->transientLink) {
    for (Item*& head : world.sectors) {
      for (Item** at = &head; *at; at = &(*at)->NextInSector) {
        if (*at == t) {
          *at = t->NextInSector;
          break;
        }
      }
    }
    t->NextInSector = nullptr;
    AddItemToSector(world, *t);
  }
}

void Game() {
  Session.multiplayer = 1;
  Session.host = 0;
  Session.lobbyLaunch = 0;
  Session.linkClass = 1;
  Session.ownNumber = 1;
  Session.ownId = 101;
  for (int n = 0; n < 3; ++n) Session.idTable[n] = Session.orderedIds[n] = 101 + n;
  Session.orderedIdCount = 3;
  Session.playersInGame = 3;
  Net = NetPlay{};
  for (int n = 0; n < 3; ++n) {
    Net.allocation.aircraftUid[n] = 10 + n;
    Net.allocation.playerId[n] = 101 + n;
  }
  lockwire::LockStep& s = Net.lock;
  lockwire::StartLockStep(s);
  s.phase1Done = s.phase2Done = true;
  s.activeMask = 7;
  for (int n = 0; n < 3; ++n) s.slotOfNumber[n] = n;
  s.ownNumber = 1;
  s.needed = 2;
  Net.slotCount = 3;
  for (int n = 0; n < 3; ++n) Net.slotId[n] = 101 + n;
  MissionEndState = 0;
  Maths.ResetRandom();
  ClockReset(Clock);
  Clock.stepLength = 3;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Game();
  fuzz::PutPlainShapes();
  SetNetTransport(Transport());
  Input in{data, size};
  fuzz::Refused([&] {
    FILEMAN.FileManStart();
    ShapeTableInit(Shapes());
    small.Build();
    Game();
    for (int round = 0; round < 64 && !in.Empty(); ++round) {
      const std::uint8_t choice = in.U8();
      frames.clear();
      messages.clear();
      if (choice < 8) {
        // A mission's start as a client: the random list, then the
        // allocation list, of whatever bytes come.
        const std::size_t a = choice < 4 ? lockwire::RANDOM_LIST_BYTES : in.U8();
        messages.push_back(in.Take(a));
        messages.push_back(in.Take(lockwire::RANDOM_LIST_BYTES));
        Session.ownNumber = 2;
        ExchangeRndList();
        messages.push_back(in.Take(choice % 2 ? lockwire::ALLOCATION_LIST_BYTES : in.U8()));
        messages.push_back(in.Take(lockwire::ALLOCATION_LIST_BYTES));
        SendAllocationList();
        Game();
        Session.ownNumber = 1;
        continue;
      }
      // A frame of the length the choice gives: the real one mostly.
      std::size_t length = lockwire::FRAME_BYTES;
      if (choice < 24)
        length = choice * 8;
      else if (choice < 32)
        length = lockwire::FRAME_BYTES - 1 + (choice & 3);
      Bytes frame = in.Take(length);
      if (!frame.empty() && choice >= 32) frame[0] = Net.lock.sequence;
      frames.push_back(frame);
      Clock.now.fetch_add(30);
      processloop();
      // The records it works on stay its own.
      if (Net.killCount < 0 || Net.killCount > NET_TABLE || Net.damageCount < 0 || Net.damageCount > NET_TABLE)
        std::abort();
      if (Net.lock.got > static_cast<std::uint32_t>(lockwire::RING)) std::abort();
      if (MissionEndState == 16) Game();
    }
  });
  // Whatever the frames launched goes with the input. After a refused step
  // the transients may be half made: their clean-up may refuse too, and a
  // refusal here is one like any other, never an exception that escapes.
  const bool cleanUpRefused = fuzz::Refused([] {
    ResettleTransients(small.world);
    for (TransientItem* t = ThePersons.transientList; t; t = t->transientLink)
      if (t->MoveCode() != TRANSIENT_DEAD) KillTransient(Transients, *t);
    PurgeTransients(Transients, small.world);
  });
  // Whatever a refused clean-up left is dropped, never reached again by the
  // next input.
  if (cleanUpRefused) {
    ResetTransientManager(Transients);
    ClearMoveLists();
  }
  SetSimulatedWorld(nullptr);
  SetNetTransport(NetTransport{});
  Session.multiplayer = 0;
  ShapeTableClose(Shapes());
  FILEMAN.Reset();
  return 0;
}
