// The lock step in a world: one machine of a two-player game with a
// transport of the test's (the frames it gets, the packets it sends): what a
// decoded frame does to the aircraft, the step's shared draws, the lists of a
// mission's start, the handshake, and what a hostile peer cannot do.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "3d/animdata.h"
#include "common/fataltext.h"
#include "general/lockwire.h"
#include "3d/viewsel.h"
#include "movecode/achandlers.h"
#include "movecode/automove.h"
#include "movecode/handlers.h"
#include "movecode/impacts.h"
#include "movecode/moveprim.h"
#include "movecode/netplay.h"
#include "movecode/simframe.h"
#include "movecode/simfixture.h"
#include "movecode/transients.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kOwnId = 101, kOtherId = 102, kHubId = 900;
constexpr std::uint16_t kOwnUid = 10, kOtherUid = 11;

// What the machine sends and is given.
struct Wire {
  std::deque<Bytes> frames;                              // for receiveFrame
  std::deque<std::pair<std::uint32_t, Bytes>> messages;  // for receiveToMe / receiveFromPlayer
  std::vector<Bytes> packets;                            // sent to the hub
  std::vector<Bytes> broadcasts;
  std::uint64_t now = 0;
  // With a mirror, every frame asked for is made from the last own packet: the
  // other player carries the same event (a peer always in step).
  bool mirror = false;
  std::size_t mirrored = 0;     // packets answered by a mirror frame
  std::uint8_t hostNeeded = 0;  // with a mirror: the lag slot 0 offers in its phase-2 packets
};
Wire wire;

bool Take(std::deque<Bytes>& q, std::uint8_t* buffer, std::size_t& length) {
  if (q.empty()) return false;
  const Bytes b = q.front();
  q.pop_front();
  std::memcpy(buffer, b.data(), std::min(b.size(), length));
  length = b.size();
  return true;
}

NetTransport TestTransport() {
  NetTransport t{};
  t.sendToHub = [](const std::uint8_t* b, std::size_t n) {
    wire.packets.emplace_back(b, b + n);
    return true;
  };
  t.receiveFrame = [](std::uint8_t* buffer, std::size_t& length) {
    if (wire.mirror && wire.frames.empty() && wire.packets.size() > wire.mirrored) {
      wire.mirrored = wire.packets.size();
      const Bytes& p = wire.packets.back();
      Bytes f(lockwire::FRAME_BYTES, 0);
      f[0] = p[0];
      for (int k = 0; k < lockwire::FRAME_SLOTS; ++k) f[1 + k * lockwire::SLOT_BYTES + lockwire::SLOT_EVENT] = 205;
      for (int k = 0; k < 2; ++k) std::memcpy(f.data() + 1 + k * lockwire::SLOT_BYTES, p.data() + 1, 11);
      if (wire.hostNeeded != 0 && p[lockwire::PACKET_EVENT] == 241) f[1 + lockwire::SLOT_EVENT + 1] = wire.hostNeeded;
      wire.frames.push_back(f);
    }
    return Take(wire.frames, buffer, length);
  };
  t.sendToAll = [](const std::uint8_t* b, std::size_t n) {
    wire.broadcasts.emplace_back(b, b + n);
    return true;
  };
  t.receiveToMe = [](std::uint8_t* buffer, std::size_t& length, std::uint32_t& sender) {
    if (wire.messages.empty()) return false;
    sender = wire.messages.front().first;
    std::deque<Bytes> one{wire.messages.front().second};
    wire.messages.pop_front();
    return Take(one, buffer, length);
  };
  t.receiveFromPlayer = [](std::uint32_t id, std::uint8_t* buffer, std::size_t& length) {
    for (auto it = wire.messages.begin(); it != wire.messages.end(); ++it) {
      if (it->first != id) continue;
      std::deque<Bytes> one{it->second};
      wire.messages.erase(it);
      return Take(one, buffer, length);
    }
    return false;
  };
  t.sendSync = [] { return true; };
  t.nowMs = [] { return wire.now; };
  t.waitStep = [] { wire.now += 10; };
  return t;
}

Bytes Sync() { return {0xDF, 0x00, 0x00, 0xF0}; }

// A frame numbered `number` whose slot 0 (the own player) and slot 1 (the
// other) carry the given 11 bytes.
Bytes Frame(std::uint8_t number, const Bytes& own, const Bytes& other) {
  Bytes f(lockwire::FRAME_BYTES, 0);
  f[0] = number;
  for (int k = 2; k < lockwire::FRAME_SLOTS; ++k) f[1 + k * lockwire::SLOT_BYTES + lockwire::SLOT_EVENT] = 205;
  std::memcpy(f.data() + 1, own.data(), 11);
  std::memcpy(f.data() + 1 + lockwire::SLOT_BYTES, other.data(), 11);
  return f;
}
// A slot: shift 0, the six deltas, the event and its data.
Bytes Slot(std::uint8_t event, std::uint8_t dx = 0, std::uint8_t d1 = 0, std::uint8_t d2 = 0, std::uint8_t d3 = 0) {
  return {0, dx, 0, 0, 0, 0, 0, event, d1, d2, d3};
}

class LockStepWorldTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    wire = Wire{};
    Net = NetPlay{};
    SetNetTransport(TestTransport());
    Session.multiplayer = 1;
    Session.host = 0;
    Session.lobbyLaunch = 0;
    Session.linkClass = 1;
    Session.ownNumber = 1;
    Session.ownId = kOwnId;
    Session.hostReplyId = kHubId;
    Session.idTable[0] = kOwnId;
    Session.idTable[1] = kOtherId;
    Session.orderedIds[0] = kOwnId;
    Session.orderedIds[1] = kOtherId;
    Session.orderedIdCount = 2;
    Session.playersInGame = 2;
    Session.syncMask = 0;
    Session.framePending = 0;
    Session.timeLimitHundredths = 0;
    own = &Aircraft(0, 100000, 0, 0, kOwnUid);
    other = &Aircraft(50000, 100000, 0, 0, kOtherUid);
    // Movecodes that move nothing: only the lock step moves them.
    own->movecode = other->movecode = 0x40 | 10;
    LinkAircraft(*own);
    LinkAircraft(*other);
    player = own;
    TheFlightModel.aircraft = own;
    TheFlightModel.mode = FLIGHT_LOCKED;
    SetSimulatedWorld(&world);
    Net.allocation.aircraftUid[0] = kOwnUid;
    Net.allocation.aircraftUid[1] = kOtherUid;
    Net.allocation.playerId[0] = kOwnId;
    Net.allocation.playerId[1] = kOtherId;
  }
  void TearDown() override {
    SetSimulatedWorld(nullptr);
    SetNetTransport(NetTransport{});
    Net = NetPlay{};
    Session.multiplayer = 0;
    Session.framePending = 0;
    std::memset(Session.idTable, 0, sizeof Session.idTable);
    std::memset(Session.orderedIds, 0, sizeof Session.orderedIds);
    Session.orderedIdCount = 0;
    Session.playersInGame = 0;
    ClearMoveLists();
    SimTest::TearDown();
  }

  // Past the handshake: both players active, frames decoded as they come.
  void Exchanging(std::uint32_t needed = 1) {
    ThePersons.playerWorkCopy = *own;
    ThePersons.playerWorkCopy.AnimData = nullptr;
    lockwire::LockStep& s = Net.lock;
    lockwire::StartLockStep(s);
    s.phase1Done = s.phase2Done = true;
    s.activeMask = 3;
    s.slotOfNumber[0] = 0;
    s.slotOfNumber[1] = 1;
    s.ownNumber = 1;
    s.needed = needed;
    Net.slotCount = 2;
    Net.slotId[0] = kOwnId;
    Net.slotId[1] = kOtherId;
  }
  // One poll with a step due.
  void Step() {
    Clock.now.fetch_add(Clock.stepLength * 10);
    processloop();
  }

  // Out of its sector's list, wherever it stands in it.
  bool TakeOutOfSector(Item& item) {
    for (Item** p = &world.sectors[SectorOfItem(item)]; *p != nullptr; p = &(*p)->NextInSector) {
      if (*p != &item) continue;
      *p = item.NextInSector;
      return true;
    }
    return false;
  }

  AirItem* own = nullptr;
  AirItem* other = nullptr;
};

TEST_F(LockStepWorldTest, ADecodedFrameMovesTheOtherAircraftAndTheOwnWorkCopy) {
  Exchanging();
  other->speed = 0;
  ThePersons.playerWorkCopy.speed = 0;
  const std::int32_t otherX = other->X, copyX = ThePersons.playerWorkCopy.X;
  // The other player moved 100 cm east; the own slot answers 40 cm the own
  // machine never sent (the remainder stays to be sent).
  wire.frames.push_back(Frame(0, Slot(255, 40), Slot(255, 100)));
  Step();
  EXPECT_EQ(other->X, otherX + 100);
  EXPECT_EQ(ThePersons.playerWorkCopy.X, copyX + 40);
  EXPECT_EQ(Net.lock.accumulator.x, 0) << "the packet of the step went out with the remainder";
  ASSERT_EQ(wire.packets.size(), 1u);
  EXPECT_EQ(wire.packets[0][2], lockwire::SignMagnitude(-40)) << "what the others applied is taken back";
  // The next step's frame is not there: nothing runs and the poll waits.
  const std::int32_t movedX = other->X;
  Step();
  EXPECT_EQ(Session.framePending, 1);
  EXPECT_EQ(other->X, movedX);
}

// A machine that fell behind the hub (its frames held up on the line, then
// there all at once) runs a step for each waiting frame without waiting for
// its clock, and waits for the clock again once no frame is left.
TEST_F(LockStepWorldTest, FramesThatWaitRunTheirStepsWithoutTheClock) {
  Exchanging();
  for (std::uint8_t n = 0; n < 3; ++n) wire.frames.push_back(Frame(n, Slot(255), Slot(255, 10)));
  const std::int32_t otherX = other->X;
  other->speed = 0;
  Step();
  EXPECT_EQ(Net.stepsSimulated, 1u);
  EXPECT_EQ(Session.framePending, 1) << "the next frame is here: the next poll runs at once";
  processloop();  // no clock step due
  processloop();
  EXPECT_EQ(Net.stepsSimulated, 3u);
  EXPECT_EQ(other->X, otherX + 30);
  EXPECT_EQ(Session.framePending, 0) << "no frame left: back to the clock";
  processloop();
  EXPECT_EQ(Net.stepsSimulated, 3u);
  EXPECT_EQ(wire.packets.size(), 3u) << "one packet a step, as on time";
}

// While the shared stages run, the own aircraft's record shows what every
// other machine holds for it: its work copy's position and everything its
// flight model writes (a wingman holding formation on a player copies his
// controls and wing angles); afterwards its own flying is back.
TEST_F(LockStepWorldTest, TheSharedStagesSeeThePlayersAircraftAsEveryMachineHasIt) {
  Exchanging();
  AirItem& copy = ThePersons.playerWorkCopy;
  own->aileron = 9000, copy.aileron = 0;
  own->throttle = 80, copy.throttle = 50;
  own->rightWingAngle = 1200, copy.rightWingAngle = 0;
  own->Y = copy.Y + 500;
  const std::int32_t ownY = own->Y, copyY = copy.Y;
  NetSharedStagesBegin();
  EXPECT_EQ(own->aileron, 0);
  EXPECT_EQ(own->throttle, 50);
  EXPECT_EQ(own->rightWingAngle, 0);
  EXPECT_EQ(own->Y, copyY);
  NetSharedStagesEnd();
  EXPECT_EQ(own->aileron, 9000);
  EXPECT_EQ(own->throttle, 80);
  EXPECT_EQ(own->rightWingAngle, 1200);
  EXPECT_EQ(own->Y, ownY);
  EXPECT_EQ(copy.aileron, 0);
}

// The own flight breaks its own wings (overspeed in a dive, a load past 4 g on
// a broken wing) and falls as a wreck after its crash: every other machine's
// copy keeps its wings until the damage entry's frame (below,
// TheOwnFlightsDamageComesToItsSharedStateWithItsFrame) and its movecode. The
// record showed them to the shared stages: the sighting passes over a badly
// damaged observer, a wingman follows a leader on his leg only, so on that
// machine alone the step drew other shared numbers and every computer aircraft
// parted (seen in runs: three machines diving, one machine's wingmen apart from
// step 648; after the leader's crash, his own machine's wingmen from the step
// after it). From the frames to the stages' end the record shows what every
// machine holds; what the frames and the stages change, the own flight takes
// over; the own revival and return to play (kill messages 9 and 7) change the
// shared values when their frame comes, as on every other machine, and leave
// the own flight alone.
std::uint32_t damageSeen[2];  // in the shared stages, in the own flight
std::uint8_t movecodeSeen[2];
std::uint8_t statusSeen[2];
TEST_F(LockStepWorldTest, TheSharedStagesSeeTheOwnAircraftsDamageAndMovecodeAsEveryMachineHasThem) {
  Exchanging();
  NetResetSharedScratch();
  MakeAircraftAnimData(*own);
  auto setWord = [&](std::uint32_t w) {
    for (int i = 0; i < 4; ++i) own->AnimData[AIR_PART_DAMAGE + i] = static_cast<std::uint8_t>(w >> (8 * i));
  };
  constexpr std::uint32_t kOuterWings = (3u << 2) | (3u << 6);  // both outer panels lost
  constexpr std::uint32_t kTailHit = 2u << 8;
  constexpr std::uint32_t kInnerHit = 1u << 4;
  const std::uint8_t side = own->movecode & 0xC0;
  const std::uint8_t route = own->movecode, wreck = static_cast<std::uint8_t>(side | 20);
  setWord(kInnerHit);  // as the mission began: every machine has it
  NetSharedStagesBegin();
  EXPECT_EQ(PartDamageWord(*own), kInnerHit);
  NetSharedStagesEnd();

  setWord(kInnerHit | kOuterWings);  // the own flight's overspeed
  own->movecode = wreck;             // and its fall
  NetSharedStagesBegin();
  EXPECT_EQ(PartDamageWord(*own), kInnerHit);
  EXPECT_FALSE(IsBadlyDamaged(*own));
  EXPECT_EQ(own->movecode, route);
  // A shared bullet hits the tail, a repair clears the inner panel: on
  // every machine's copy alike.
  setWord(kTailHit);
  NetSharedStagesEnd();
  EXPECT_EQ(PartDamageWord(*own), kOuterWings | kTailHit) << "the own flight flies on with the stages' changes";
  EXPECT_EQ(own->movecode, wreck);
  NetSharedStagesBegin();
  EXPECT_EQ(PartDamageWord(*own), kTailHit);
  NetSharedStagesEnd();

  // What the stages make of the movecode (the sighting's reaction to the
  // player's copy, as every machine has it) stays the shared copy's: taken
  // over, a player climbing back was flown on as a computer pilot.
  const std::uint8_t combat = static_cast<std::uint8_t>(side | MC_COMBAT);
  NetSharedStagesBegin();
  own->movecode = combat;
  NetSharedStagesEnd();
  EXPECT_EQ(own->movecode, wreck) << "the own flight keeps its own movecode";
  NetSharedStagesBegin();
  EXPECT_EQ(own->movecode, combat);
  own->movecode = route;
  NetSharedStagesEnd();
  EXPECT_EQ(own->movecode, wreck);

  // The crash marks the own aircraft destroyed and gives it the wreck's
  // damage in its status byte: the copies keep neither, so the sighting
  // still looks at it and from it (seen in a run: a wrecked player's own
  // machine passed over him, and drew one number fewer than the others).
  // A change the stages make to the status shows in the own flight after.
  // Its shape becomes the wreck's too, and a collision's message destroys
  // every copy that is not a wreck yet: the own machine's alike.
  const std::uint8_t status = own->statusByte;
  const std::int16_t flying = own->shape;
  own->uidWord = static_cast<std::uint16_t>(own->uidWord | ITEM_DESTROYED);
  own->statusByte = static_cast<std::uint8_t>(status | 0x07);
  own->shape = SHAPE_WRECK_AIRCRAFT;
  NetSharedStagesBegin();
  EXPECT_EQ(own->uidWord & ITEM_DESTROYED, 0);
  EXPECT_EQ(own->statusByte, status);
  EXPECT_EQ(own->shape, flying);
  own->statusByte = static_cast<std::uint8_t>(status | 0x40);
  NetSharedStagesEnd();
  EXPECT_NE(own->uidWord & ITEM_DESTROYED, 0) << "the own flight's crash stays";
  EXPECT_EQ(own->statusByte, status | 0x47);
  EXPECT_EQ(own->shape, SHAPE_WRECK_AIRCRAFT);
  NetSharedStagesBegin();
  EXPECT_EQ(own->statusByte, status | 0x40);
  EXPECT_EQ(own->uidWord & ITEM_DESTROYED, 0);
  NetSharedStagesEnd();

  // Through whole steps: the frame's decoding, the shared stages, then the
  // own flight. The second frame brings the own revival back.
  damageSeen[0] = damageSeen[1] = 0xFFFFFFFF;
  SetSimStageWatcher([](SimStage stage) {
    const AirItem* a = TheFlightModel.aircraft;
    const int k = stage == SIM_MOBILES ? 0 : stage == SIM_PLAYER_FLIGHT ? 1 : -1;
    if (k < 0) return;
    damageSeen[k] = PartDamageWord(*a);
    movecodeSeen[k] = a->movecode;
    statusSeen[k] = a->statusByte;
  });
  wire.frames.push_back(Frame(Net.lock.sequence, Slot(255), Slot(255)));
  Step();
  EXPECT_EQ(damageSeen[0], kTailHit);
  EXPECT_EQ(movecodeSeen[0], route);
  EXPECT_EQ(damageSeen[1], kOuterWings | kTailHit);
  EXPECT_EQ(movecodeSeen[1], wreck);
  const std::uint8_t climbing = static_cast<std::uint8_t>(side | MC_RESPAWN);
  own->movecode = climbing;  // the own flight revived it and sent 9
  setWord(0);
  wire.frames.push_back(Frame(Net.lock.sequence, Slot(lockwire::EVENT_KILL + 9), Slot(255)));
  Step();
  EXPECT_EQ(damageSeen[0], 0u) << "repaired with the frame, as every copy";
  EXPECT_EQ(statusSeen[0], (status | 0x40) & 0x80) << "its status cleared as every copy's";
  EXPECT_EQ(movecodeSeen[0], climbing);
  EXPECT_EQ(movecodeSeen[1], climbing);
  own->movecode = route;  // released: 7 goes out
  wire.frames.push_back(Frame(Net.lock.sequence, Slot(lockwire::EVENT_KILL + 7), Slot(255)));
  Step();
  EXPECT_EQ(movecodeSeen[0], side) << "route following from the frame on";
  EXPECT_EQ(movecodeSeen[1], route);
  SetSimStageWatcher(nullptr);
  EXPECT_EQ(own->movecode, route);
  EXPECT_EQ(PartDamageWord(*own), 0u);
}

// The steering scratch and the looks' generator are globals every machine
// also uses for itself between the steps: its own flight draws a creak when
// its wings strain in a dive, and its crash sound; its bar turns the bearing
// to a message's place into "left"/"right". The shared stages read and drew
// on from what was left there, so the computer's aircraft parted (seen in a
// run: a dive's creaks, every wingman different on each of three machines,
// the players alike). The shared stages start from what the last shared
// stages left, on every machine; a new lock step from a fresh start.
TEST_F(LockStepWorldTest, TheSharedStagesStartFromWhatTheLastSharedStagesLeft) {
  Exchanging();
  MoveTarget.targetRange = 31337;  // the machine's own, before the start
  SimEffects.Seed(99);
  NetResetSharedScratch();
  NetSharedStagesBegin();
  EXPECT_EQ(MoveTarget.targetRange, 0);
  EXPECT_EQ(SimEffects.state, LocalRandom{}.state);
  MoveTarget.targetRange = 4321;
  MoveTarget.targetBearing = 1000;
  SimEffects.Next();
  NetSharedStagesEnd();
  LocalRandom expected = SimEffects;
  const std::uint16_t next = expected.Next();
  // This machine alone, between the steps.
  MoveTarget.targetRange = 99999;
  MoveTarget.targetBearing = 20000;
  MoveTarget.targetX = 77;
  for (int i = 0; i < 3; ++i) SimEffects.Next();
  NetSharedStagesBegin();
  EXPECT_EQ(MoveTarget.targetRange, 4321);
  EXPECT_EQ(MoveTarget.targetBearing, 1000);
  EXPECT_EQ(MoveTarget.targetX, 0);
  EXPECT_EQ(SimEffects.Next(), next);
  NetSharedStagesEnd();
}

// A sector keeps its items in the order they came in, and the shared stages
// meet them so. The own aircraft leaves and re-enters its sector by its own
// flight and by the swaps with its work copy, a player's copy elsewhere by
// the frames: the lists stood in other orders on each machine. The shared
// stages begin with every player's aircraft at its sector's head, in player
// order, and the other items as they were.
TEST_F(LockStepWorldTest, TheSharedStagesMeetThePlayersFirstInTheirSectors) {
  Exchanging();
  // The two players and two computer aircraft in one sector.
  ASSERT_TRUE(TakeOutOfSector(*other));
  other->X = own->X + 100;
  AddItemToSector(world, *other);
  AirItem& first = Aircraft(200, 100000, 200, 0, 0x333);
  AirItem& second = Aircraft(300, 100000, 300, 0, 0x334);
  const std::uint16_t sector = SectorOfItem(*own);
  ASSERT_EQ(SectorOfItem(*other), sector);
  ASSERT_EQ(SectorOfItem(second), sector);
  auto order = [&] {
    std::vector<const Item*> items;
    for (const Item* i = world.sectors[sector]; i != nullptr && items.size() < 8; i = i->NextInSector)
      items.push_back(i);
    return items;
  };
  ASSERT_EQ(order(), (std::vector<const Item*>{&second, &first, other, own}));
  NetSharedStagesBegin();
  EXPECT_EQ(order(), (std::vector<const Item*>{own, other, &second, &first}));
  NetSharedStagesEnd();
  // Whatever this machine's flight did with the own aircraft in between.
  ASSERT_TRUE(TakeOutOfSector(*own));
  AddItemToSector(world, *own);
  ASSERT_TRUE(TakeOutOfSector(*other));
  AddItemToSector(world, *other);
  NetSharedStagesBegin();
  EXPECT_EQ(order(), (std::vector<const Item*>{own, other, &second, &first}));
  NetSharedStagesEnd();
}

// Every step makes up the shared draws to 256 before its frame is applied,
// however many its stages drew, so that every machine's generator stands
// alike; more than 256 in one step is fatal.
TEST_F(LockStepWorldTest, EveryStepConsumesExactlyTwoHundredFiftySixSharedDraws) {
  Exchanging();
  for (std::uint16_t drawnBefore : {0, 10, 200}) {
    wire.frames.push_back(Frame(Net.lock.sequence, Slot(255), Slot(255)));
    Maths.count = drawnBefore;
    const RandomTable before = Maths.GetRandomTable();
    Step();
    const std::uint16_t drawnInStep = Maths.count;
    MathsObject reference = Maths;
    reference.SetRandomTable(before);
    for (int i = drawnBefore; i < 256 + drawnInStep; ++i) reference.RandomNext();
    const RandomTable now = Maths.GetRandomTable(), expected = reference.GetRandomTable();
    EXPECT_EQ(std::memcmp(&now, &expected, sizeof now), 0) << drawnBefore;
  }
  wire.frames.push_back(Frame(Net.lock.sequence, Slot(255), Slot(255)));
  Maths.count = 257;
  EXPECT_NE(FatalTextOf([this] { Step(); }).find("too many random numbers in one step"), std::string::npos);
}

// The movement the own flight makes, less what the dead reckoning of the
// other machines predicts, is what the next packet carries.
TEST_F(LockStepWorldTest, TheAccumulatorHoldsWhatThePredictionMissed) {
  Exchanging();
  AccumulateMovement(*own, false);
  own->X += 700;
  own->Heading = static_cast<std::uint16_t>(own->Heading + 65000);  // a turn of -536
  AccumulateMovement(*own, true);
  EXPECT_EQ(Net.lock.accumulator.x, 700);
  EXPECT_EQ(Net.lock.accumulator.heading, -536) << "angle totals wrap into -32768..32767";
  AddToStateSums(ThePersons.playerWorkCopy);
  ThePersons.playerWorkCopy.X += 650;
  SubtractFromStateSums(ThePersons.playerWorkCopy);
  EXPECT_EQ(Net.lock.accumulator.x, 50);
}

// The own player's hit changes nothing when it is found: it goes out with
// the next packet and is applied when the frame brings it back, on this
// machine as on every other.
TEST_F(LockStepWorldTest, AnOwnHitWaitsForItsFrame) {
  Exchanging();
  MakeAircraftAnimData(*other);
  QueueNetHit(NETHIT_BULLET, *other, -1);
  QueueNetHit(NETHIT_BULLET, *other, -1);  // a repeat: one message, two hits
  EXPECT_EQ(Net.killCount, 1);
  auto attacker = [&] { return other->AnimData[AIR_ATTACKER_WORD] | other->AnimData[AIR_ATTACKER_WORD + 1] << 8; };
  wire.frames.push_back(Frame(0, Slot(255), Slot(255)));
  Step();
  ASSERT_EQ(wire.packets.size(), 1u);
  const Bytes sent = wire.packets[0];
  EXPECT_EQ(sent[lockwire::PACKET_EVENT], 192 + 50);
  EXPECT_EQ(sent[lockwire::PACKET_EVENT + 1], 0x50) << "kind bullet, count 2, UID bits 8-11 zero";
  EXPECT_EQ(sent[lockwire::PACKET_EVENT + 2], kOtherUid);
  EXPECT_EQ(sent[lockwire::PACKET_EVENT + 3], 255) << "the aircraft itself";
  EXPECT_EQ(attacker(), 0) << "nothing happened yet";
  // The hub merged it: the frame's own slot carries the packet.
  wire.frames.push_back(Frame(1, Bytes(sent.begin() + 1, sent.end()), Slot(255)));
  Step();
  EXPECT_EQ(attacker(), own->uidWord) << "hit as by the own aircraft";
  EXPECT_EQ(Net.damageCount, 0) << "a hit that travelled sends no damage of its own";
}

// A bullet waiting to go out as a collision start keeps the values it had:
// the transient itself may be gone before the packet is built.
TEST_F(LockStepWorldTest, ACollisionStartCarriesTheBulletsValuesAfterTheBulletWent) {
  Exchanging();
  auto bullet = std::make_unique<TransientItem>();
  bullet->SetClassCode(ICC_TRANSIENT);
  bullet->shape = 53;
  bullet->X = ThePersons.playerWorkCopy.X + 320;
  bullet->Y = ThePersons.playerWorkCopy.Y - 64;
  bullet->Z = ThePersons.playerWorkCopy.Z + 3200;
  AddCollisionObject(*bullet);
  bullet.reset();
  wire.frames.push_back(Frame(0, Slot(255), Slot(255)));
  Step();
  ASSERT_EQ(wire.packets.size(), 1u);
  const Bytes& p = wire.packets[0];
  EXPECT_EQ(p[lockwire::PACKET_EVENT], 0) << "collision start, counter 0";
  EXPECT_EQ(p[lockwire::PACKET_EVENT + 1], 10);                           // 320 / 32
  EXPECT_EQ(p[lockwire::PACKET_EVENT + 2], lockwire::SignMagnitude(-2));  // -64 / 32
  EXPECT_EQ(p[lockwire::PACKET_EVENT + 3], 100);                          // 3200 / 32
}

TEST_F(LockStepWorldTest, HostilePeerInputChangesNothingItMustNot) {
  Exchanging();
  struct Case {
    const char* what;
    Bytes frame;
  };
  const Case cases[] = {
      {"a frame of 88 bytes", Bytes(88, 0)},
      {"a frame of 90 bytes", Bytes(90, 0)},
      {"damage to slot 9", Frame(0, Slot(255), Slot(128, 0, 9, 3, 2))},
      {"damage of level 7", Frame(0, Slot(255), Slot(128, 0, 0, 7, 2))},
      {"damage to part 99", Frame(0, Slot(255), Slot(128, 0, 0, 3, 99))},
      {"a kill message of no type", Frame(0, Slot(255), Slot(192 + 3, 0, 0x0F, 0xFF, 0))},
      {"a hit on no item", Frame(0, Slot(255), Slot(192 + 50, 0, 0x1F, 0xFF, 255))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Exchanging();
    const std::uint32_t ownDamage = PartDamageWord(*own);
    wire.frames.clear();
    wire.frames.push_back(c.frame);
    wire.frames.back()[0] = Net.lock.sequence;
    Step();
    EXPECT_EQ(PartDamageWord(*own), ownDamage);
    EXPECT_EQ(MissionEndState, 0);
  }
}

// The lists of a mission's start: a random list whose index lies outside the
// table and an allocation list naming an aircraft the world does not have
// are skipped, the good ones that follow taken; a PID_SYNC that comes before
// the list it waits for is counted, so the sync after it does not wait.
TEST_F(LockStepWorldTest, TheStartListsSkipWhatDoesNotFitAndCountAnEarlySync) {
  lockwire::RandomList bad, good;
  for (int i = 0; i < lockwire::RANDOM_LIST_WORDS; ++i)
    good.values[i] = bad.values[i] = static_cast<std::uint16_t>(i * 7);
  good.j = 3;
  good.k = 40;
  Bytes badBytes(lockwire::RANDOM_LIST_BYTES), goodBytes(lockwire::RANDOM_LIST_BYTES);
  lockwire::WriteRandomList(good, goodBytes.data());
  lockwire::WriteRandomList(bad, badBytes.data());
  badBytes[2 * lockwire::RANDOM_LIST_WORDS] = 60;     // j = 60
  wire.messages.push_back({kOwnId + 50, goodBytes});  // not the host's
  wire.messages.push_back({kOwnId, badBytes});
  wire.messages.push_back({kOwnId, goodBytes});
  Session.idTable[0] = kOwnId;  // the host
  Session.ownNumber = 2;
  Session.ownId = kOtherId;
  wire.messages.push_back({kOwnId, Sync()});
  ExchangeRndList();
  const RandomTable t = Maths.GetRandomTable();
  EXPECT_EQ(t.j, 3);
  EXPECT_EQ(t.k, 40);
  EXPECT_EQ(t.value[54], 54 * 7);
  EXPECT_TRUE(Net.lock.needInit);

  lockwire::AllocationList list;
  list.aircraftUid[0] = kOwnUid;
  list.aircraftUid[1] = kOtherUid;
  list.playerId[0] = kOwnId;
  list.playerId[1] = kOtherId;
  lockwire::AllocationList stranger = list;
  stranger.aircraftUid[1] = 77;  // no aircraft of this world
  Bytes a(lockwire::ALLOCATION_LIST_BYTES), s(lockwire::ALLOCATION_LIST_BYTES);
  lockwire::WriteAllocationList(list, a.data());
  lockwire::WriteAllocationList(stranger, s.data());
  wire.messages.push_back({kOwnId, Sync()});  // the host is already past its list
  wire.messages.push_back({kOwnId, s});
  wire.messages.push_back({kOwnId, a});
  // This machine loaded player 2's aircraft as its own.
  TheFlightModel.aircraft = other;
  player = other;
  const std::uint64_t before = wire.now;
  SendAllocationList();
  EXPECT_EQ(Net.allocation, list);
  EXPECT_EQ(TheFlightModel.aircraft, other);
  EXPECT_EQ(ThePersons.playerWorkCopy.X, other->X) << "the copy the others move starts at the own aircraft";
  EXPECT_LT(wire.now - before, 1000u) << "the early sync was counted: no wait for it";
  EXPECT_EQ(Net.playerShape[1], other->shape);

  // A list that gives this player another aircraft than the load did.
  TheFlightModel.aircraft = own;
  player = own;
  wire.messages.push_back({kOwnId, a});
  EXPECT_EQ(FatalTextOf([] { SendAllocationList(); }), "Could not get UNIQUEID from Allocation List");
}

// Two machines in step: the handshake's two phases end together and fix the
// lag from the attempts phase 2 took.
TEST_F(LockStepWorldTest, TheHandshakeEndsWithEveryPlayerInStep) {
  Net.lock.needInit = true;
  wire.mirror = true;
  Step();
  EXPECT_TRUE(Net.lock.phase1Done);
  EXPECT_TRUE(Net.lock.phase2Done);
  EXPECT_EQ(Net.lock.needed, 12u) << "one attempt of phase 2: the floor of 2, and 10 more";
  EXPECT_EQ(MissionEndState, 0);
  // A client takes the host's lag, whatever its own attempts gave.
  Session.ownNumber = 2;
  Session.ownId = kOtherId;
  Net.lock.needInit = true;
  wire.hostNeeded = 17;
  Step();
  EXPECT_TRUE(Net.lock.phase2Done);
  EXPECT_EQ(Net.lock.needed, 17u);
  // Without frames the handshake gives up: the game ends, not the program.
  Net.lock.needInit = true;
  wire.mirror = false;
  wire.frames.clear();
  Step();
  EXPECT_EQ(MissionEndState, 16);
}

// The hub goes silent (its player left): the game ends once, and the polls
// that come before the flight has left say nothing more (a joiner told it on
// every step, hundreds of lines).
TEST_F(LockStepWorldTest, AHubThatFallsSilentEndsTheGameWithOneWord) {
  Exchanging();
  wire.frames.push_back(Frame(0, Slot(255), Slot(255)));
  Step();
  ASSERT_EQ(MissionEndState, 0);
  testing::internal::CaptureStderr();
  Step();
  EXPECT_EQ(Session.framePending, 1) << "waiting, not yet given up";
  EXPECT_EQ(MissionEndState, 0);
  wire.now += 60000;
  for (int i = 0; i < 20; ++i) Step();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(MissionEndState, 16);
  const std::string why = "no frame from the hub in time";
  const std::size_t first = said.find(why);
  ASSERT_NE(first, std::string::npos) << said;
  EXPECT_EQ(said.find(why, first + 1), std::string::npos) << said;
  // The next mission's lock step starts afresh: it may end again, and say so.
  Net.lock.needInit = true;
  wire.mirror = true;
  Step();
  EXPECT_TRUE(Net.lock.phase2Done);
  EXPECT_EQ(MissionEndState, 0);
  EXPECT_FALSE(Net.ended);
}

// What only this machine has of a multiplayer world: its own shots, the
// copies of the others' shots (their own machines have none), what its
// drawing launches round its eye. None of it may move what every machine
// steps alike: the shared transients, the looks they draw, the items.
class SharedEffectsTest : public LockStepWorldTest {
 protected:
  static int AnimBytes(Item& item) {
    item.AnimData = AllocAnimData(64);
    return 64;
  }
  static int SmallShapes(int, int word) { return word == 1 ? 10 : 0; }
  static std::uint8_t* NoRack(Item&, int, std::int32_t&, std::int32_t&, std::int32_t&) { return nullptr; }
  static std::int32_t Flat(const Item&) { return 0; }
  static int PlainFlags(int) { return 0; }
  static Item* NothingHit(Item&, std::int32_t[3], std::int32_t&) { return nullptr; }

  void SetUp() override {
    LockStepWorldTest::SetUp();
    SetTransientShapeSource({AnimBytes, SmallShapes, NoRack, Flat});
    SetTransientMotionSource({Flat, PlainFlags, NothingHit, nullptr, nullptr});
    lorry = &Mobile(20000, 0, 20000, 0x281);
    wreck = &Mobile(-30000, 0, 40000, 0x282);
    lorry->AnimData = AllocAnimData(64);
    wreck->AnimData = AllocAnimData(64);
    known = KnownAC;
  }
  void TearDown() override {
    Clear();
    SetWorldHashLog(nullptr, 1000);
    SetTransientShapeSource({});
    SetTransientMotionSource({});
    FreeAnimData(lorry->AnimData);
    FreeAnimData(wreck->AnimData);
    lorry->AnimData = wreck->AnimData = nullptr;
    LockStepWorldTest::TearDown();
  }
  void Clear() {
    for (TransientItem* t = ThePersons.transientList; t; t = t->transientLink)
      if (t->MoveCode() != TRANSIENT_DEAD) KillTransient(Transients, *t);
    PurgeTransients(Transients, world);
  }

  // A fresh start of the same world, then `steps` steps with a frame each:
  // the hash lines (which hold the shared transients and the looks'
  // generator) and the two items' animation data at the end.
  struct Flown {
    std::vector<std::string> hashes;
    std::vector<std::uint8_t> lorryBytes, wreckBytes;
    int ownLive = 0, sharedLive = 0;
  };
  Flown Fly(bool ownToo, int steps) {
    Clear();
    ResetTransientManager(Transients);
    KnownAC = known;  // the sighting's turn too
    Maths.ResetRandom();
    SimEffects = LocalRandom{};
    NetResetSharedScratch();
    const auto allocation = Net.allocation;
    Net = NetPlay{};
    Net.allocation = allocation;
    SetSimulatedWorld(&world);
    Exchanging();
    wire = Wire{};
    std::memset(lorry->AnimData, 0, 64);
    std::memset(wreck->AnimData, 0, 64);
    MoveWorld = &world;
    {
      // What the frames or the battlefield set off: alike everywhere.
      const SharedLaunches shared;
      LaunchDelayedBlasts(Transients, *lorry, world);
      LaunchFire(Transients, *lorry, world);
    }
    if (ownToo) {
      // A drawn frame sees the wreck: its blasts are this machine's.
      FrameLaunch(AnimLaunch::DelayedBlasts, *wreck, 0, nullptr);
      // The own guns' rounds, more than the cap, and an own blast whose end
      // draws its looks.
      for (int i = 0; i < 140; ++i) {
        TransientItem* t = LaunchTransient(Transients, own, 53, 3000 + i, 22);
        if (t) LinkToWorld(Transients, *t, world);
      }
      LaunchDelayedBlasts(Transients, *other, world);
    }
    std::FILE* log = std::tmpfile();
    SetWorldHashLog(log, 1);
    for (int i = 0; i < steps; ++i) {
      wire.frames.push_back(Frame(Net.lock.sequence, Slot(255), Slot(255)));
      Step();
    }
    SetWorldHashLog(nullptr, 1000);
    Flown f;
    std::rewind(log);
    char line[128];
    while (std::fgets(line, sizeof line, log)) f.hashes.emplace_back(line);
    std::fclose(log);
    f.lorryBytes.assign(lorry->AnimData, lorry->AnimData + 64);
    f.wreckBytes.assign(wreck->AnimData, wreck->AnimData + 64);
    f.ownLive = Transients.ownLiveCount;
    f.sharedLive = Transients.liveCount;
    return f;
  }

  MobileItem* lorry = nullptr;
  MobileItem* wreck = nullptr;
  KnownACTable known{};
};

TEST_F(SharedEffectsTest, WhatOnlyThisMachineHasLeavesTheSharedWorldAsEveryMachineHasIt) {
  const Flown alone = Fly(false, 150);
  const Flown withOwn = Fly(true, 150);
  ASSERT_EQ(alone.hashes.size(), 150u);
  EXPECT_EQ(withOwn.hashes, alone.hashes) << "the shared transients and their looks";
  EXPECT_EQ(withOwn.lorryBytes, alone.lorryBytes);
  EXPECT_EQ(withOwn.wreckBytes, alone.wreckBytes) << "the frame's blasts left their counter on the wreck";
  EXPECT_EQ(withOwn.sharedLive, alone.sharedLive);
  EXPECT_LE(withOwn.ownLive, TRANSIENT_CAP) << "the own ones are culled apart";
  EXPECT_GT(withOwn.ownLive, 100);
  // The wreck's blasts counted on this machine's overlay: a frame that sees it
  // again while they wait launches no more.
  EXPECT_GT(OwnOverlayCount(), 0u);
}

// A frame's launch gates itself as a game of one does: once its blasts
// wait, the wreck launches no more, though its own bytes never changed.
TEST_F(SharedEffectsTest, AFramesBlastsWaitOnThisMachinesOverlay) {
  Exchanging();
  MoveWorld = &world;
  std::memset(wreck->AnimData, 0, 64);
  FrameLaunch(AnimLaunch::DelayedBlasts, *wreck, 0, nullptr);
  int blasts = 0;
  for (TransientItem* t = ThePersons.transientList; t; t = t->transientLink) {
    EXPECT_TRUE(t->own);
    blasts += t->MoveCode() == 34;
  }
  EXPECT_GE(blasts, 3);
  EXPECT_EQ(CountTransients(ThePersons.transientList), 0) << "none of them is shared";
  for (int i = 0; i < 64; ++i) ASSERT_EQ(wreck->AnimData[i], 0) << i;
  FrameLaunch(AnimLaunch::DelayedBlasts, *wreck, 0, nullptr);
  int after = 0;
  for (TransientItem* t = ThePersons.transientList; t; t = t->transientLink) after += t->MoveCode() == 34;
  EXPECT_EQ(after, blasts);
}

// While the frames are applied the own aircraft's record holds this
// machine's own flight; what they launch at it (the debris of a hit) starts
// from its shared copy, where every other machine launches it. This
// machine's own launches start from its own flight.
TEST_F(SharedEffectsTest, WhatTheFramesLaunchAtTheOwnAircraftStartsFromItsSharedCopy) {
  Exchanging();
  MoveWorld = &world;
  ThePersons.playerWorkCopy.X = own->X + 5000;
  ThePersons.playerWorkCopy.Heading = static_cast<std::uint16_t>(own->Heading + 0x2000);
  TransientItem* shared = nullptr;
  {
    const SharedLaunches frames;
    shared = LaunchTransientFrom(Transients, *own, 156, 3000, 26);
  }
  ASSERT_NE(shared, nullptr);
  LinkToWorld(Transients, *shared, world);
  EXPECT_FALSE(shared->own);
  EXPECT_EQ(shared->X, ThePersons.playerWorkCopy.X);
  EXPECT_EQ(shared->Heading, ThePersons.playerWorkCopy.Heading);
  EXPECT_EQ(shared->launcher, own) << "it still belongs to the aircraft";
  TransientItem* mine = LaunchTransientFrom(Transients, *own, 156, 3000, 26);
  ASSERT_NE(mine, nullptr);
  LinkToWorld(Transients, *mine, world);
  EXPECT_TRUE(mine->own);
  EXPECT_EQ(mine->X, own->X);
  EXPECT_EQ(mine->Heading, own->Heading);
}

// The own aircraft's state as the shared stages see it, and the other
// player's copy beside it: what this machine's frames made of each.
struct CopyState {
  std::uint16_t shape;
  std::uint32_t damage;
  std::uint8_t status, movecode, trail, smoke;
  std::uint16_t destroyed;
  bool operator==(const CopyState&) const = default;
};
CopyState StateOf(const AirItem& a) {
  return {a.shape,
          PartDamageWord(a),
          a.statusByte,
          static_cast<std::uint8_t>(a.movecode & 0x3F),
          a.AnimData[AIR_TRAIL_NUMBER],
          static_cast<std::uint8_t>(a.AnimData[AIR_SMOKE_FLAG_BYTE] & AIR_SMOKE_FLAG),
          static_cast<std::uint16_t>(a.uidWord & ITEM_DESTROYED)};
}
void PrintTo(const CopyState& c, std::ostream* os) {
  *os << "shape " << c.shape << " damage " << c.damage << " status " << int{c.status} << " movecode " << int{c.movecode}
      << " trail " << int{c.trail} << " smoke " << int{c.smoke} << " destroyed " << c.destroyed;
}
CopyState ownInStages, otherInStages, ownInFlight;

// A shared smoke trail lives while its aircraft's smoke bit stands. The own
// flight's crash ends its own smoke (as the wreck's shape, its destroyed
// flag) at once and sends its loss; every other machine changes its copy
// only by the loss's message when its frame comes. So the own machine's
// shared stages see the own aircraft as the others' copies are: smoking on
// after the crash, and changed by its own losses, revival and return to
// play when their frames come, exactly as the same messages change another
// player's copy here. (Seen in a run of eight: the crashed player's machine
// alone had lost his smoke trail and its puffs.) The revival ends the smoke
// of the last life on every machine alike.
TEST_F(SharedEffectsTest, TheOwnAircraftsSharedStateChangesByItsOwnMessagesAsEveryCopyDoes) {
  Exchanging();
  NetResetSharedScratch();
  for (AirItem* a : {own, other}) {
    MakeAircraftAnimData(*a);
    a->shape = 60;
    a->AnimData[AIR_TRAIL_NUMBER] = 3;
    a->AnimData[AIR_PART_DAMAGE] = 1u << 4;
  }
  // A hit's trail smokes from both, launched by the shared stages.
  NetSharedStagesBegin();
  ASSERT_NE(LaunchSmokeTrail(Transients, *own, world), nullptr);
  ASSERT_NE(LaunchSmokeTrail(Transients, *other, world), nullptr);
  NetSharedStagesEnd();
  const auto smoking = [](const AirItem* a) {
    for (const TransientItem* t = ThePersons.transientList; t; t = t->transientLink)
      if (t->MoveCode() == 27 && t->other == a) return true;
    return false;
  };
  Net.playerShape[0] = Net.playerShape[1] = 60;
  SetSimStageWatcher([](SimStage stage) {
    if (stage == SIM_MOBILES) {
      ownInStages = StateOf(*TheFlightModel.aircraft);
      otherInStages = StateOf(*NetAircraftOf(2));
    } else if (stage == SIM_PLAYER_FLIGHT) {
      ownInFlight = StateOf(*TheFlightModel.aircraft);
    }
  });
  const auto step = [&](int event) {
    wire.frames.push_back(
        Frame(Net.lock.sequence, Slot(static_cast<std::uint8_t>(event)), Slot(static_cast<std::uint8_t>(event))));
    Step();
  };
  step(255);
  EXPECT_EQ(ownInStages, otherInStages);

  // The own flight crashes: its smoke ends, it becomes a wreck.
  own->AnimData[AIR_SMOKE_FLAG_BYTE] &= static_cast<std::uint8_t>(~AIR_SMOKE_FLAG);
  own->AnimData[AIR_TRAIL_NUMBER] = 0;
  own->shape = SHAPE_EXPLODED_WRECK;
  own->uidWord = static_cast<std::uint16_t>(own->uidWord | ITEM_DESTROYED);
  const CopyState crashed = StateOf(*own);
  step(255);
  EXPECT_EQ(ownInStages, otherInStages) << "no message yet: smoking on in the shared stages";
  EXPECT_EQ(ownInStages.smoke, AIR_SMOKE_FLAG);
  EXPECT_EQ(ownInFlight, crashed) << "the own flight keeps its crash";
  EXPECT_TRUE(smoking(own));
  EXPECT_TRUE(smoking(other));

  // Its losses (destroyed, again while down, the wreck on the ground), its
  // revival and its return to play, and each one's message from the other
  // player changing his copy here alike.
  struct Case {
    int type;
    const char* what;
  };
  const Case cases[] = {
      {4, "destroyed"}, {11, "destroyed while down"}, {12, "the wreck down"}, {14, "burning wreck"},
      {9, "revived"},   {7, "back in play"},          {5, "crashed"},         {4, "destroyed while down"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    step(lockwire::EVENT_KILL + c.type);  // the frame after it applies it
    step(255);
    EXPECT_EQ(ownInStages, otherInStages);
  }
  EXPECT_EQ(ownInStages.shape, 60) << "a crash counts him down: the destroyed message after it changes nothing";
  // The revival repaired the smoke too: the trails of the last life ended
  // with it, on both.
  EXPECT_EQ(ownInStages.smoke, 0);
  EXPECT_FALSE(smoking(own));
  EXPECT_FALSE(smoking(other));
  SetSimStageWatcher(nullptr);
}

// The own flight breaks a wing (a dive past its speed): the damage goes out
// in the own packet and every other machine damages its copy of the aircraft
// when the frame brings it. The own machine's shared state takes it from the
// same frame, as another player's copy here takes his: seen in a run, the
// gunners of one machine let go of a diving player whose wing the others had
// broken, aimed on at him on his own machine, and the machines parted.
TEST_F(SharedEffectsTest, TheOwnFlightsDamageComesToItsSharedStateWithItsFrame) {
  // The damage routine marks the aircraft lost from its shape: no shapes here.
  ImpactSources none{};
  none.header = [](int) -> const ShapeHeader* { return nullptr; };
  SetImpactSources(none);
  Exchanging();
  NetResetSharedScratch();
  for (AirItem* a : {own, other}) {
    MakeAircraftAnimData(*a);
    a->shape = 60;
  }
  SetSimStageWatcher([](SimStage stage) {
    if (stage != SIM_MOBILES) return;
    ownInStages = StateOf(*TheFlightModel.aircraft);
    otherInStages = StateOf(*NetAircraftOf(2));
  });
  const auto step = [&](const Bytes& ownSlot, const Bytes& otherSlot) {
    wire.frames.push_back(Frame(Net.lock.sequence, ownSlot, otherSlot));
    Step();
  };
  step(Slot(255), Slot(255));
  FlightPartDamage(*own, PART_LEFT_OUTER_PANEL, 3, true);
  EXPECT_EQ(PartLevel(*own, PART_LEFT_OUTER_PANEL), 3) << "the own flight flies on without it at once";
  ASSERT_EQ(Net.damageCount, 1);
  step(Slot(255), Slot(255));
  EXPECT_EQ(ownInStages, otherInStages) << "the frame has not brought it yet";
  EXPECT_EQ(PartLevel(*own, PART_LEFT_OUTER_PANEL), 3);
  ASSERT_EQ(wire.packets.size(), 2u);
  const Bytes sent = wire.packets[1];
  ASSERT_EQ(sent[lockwire::PACKET_EVENT], 128);
  EXPECT_EQ(sent[lockwire::PACKET_EVENT + 1], 0) << "the own slot";
  // The frame carries it, and the other player's own broken wing beside it.
  step(Bytes(sent.begin() + 1, sent.end()), Slot(128, 0, 1, 3, PART_LEFT_OUTER_PANEL));
  EXPECT_EQ(ownInStages, otherInStages);
  EXPECT_EQ(ownInStages.damage, 3u << PART_LEFT_OUTER_PANEL);
  EXPECT_NE(ownInStages.destroyed, 0) << "a wing lost is the aircraft lost, as on every copy";
  EXPECT_EQ(Net.downMask, 3u) << "both count as down alike";
  SetSimStageWatcher(nullptr);
  SetImpactSources({});
}

// Another player's collision message names the own aircraft: the own flight
// falls as a wreck, whatever the shared stages had already made of its shared copy (seen
// in runs of eight: after such a message the pilot's aircraft was locked at
// the route's movecode, flew its waypoints, ignored his keys and never
// crashed). The shared copy was already a wreck (a burst from the guns on the
// ground destroyed it in the shared stages: the collision skips it), or had
// the falling wreck's movecode already while its shape was whole.
TEST_F(SharedEffectsTest, AnotherPlayersCollisionBringsTheOwnFlightDown) {
  ImpactSources none{};
  none.header = [](int) -> const ShapeHeader* { return nullptr; };
  SetImpactSources(none);
  struct Case {
    const char* what;
    std::int16_t sharedShape;
    std::uint8_t sharedMovecode;
  };
  const Case cases[] = {
      {"a whole shared copy", 60, 0},
      {"the shared copy a wreck already", static_cast<std::int16_t>(SHAPE_EXPLODED_WRECK), 7},
      {"the shared copy falling, its shape whole", 60, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Exchanging();
    NetResetSharedScratch();
    Net.downMask = 0;
    Net.killCount = 0;
    MoveWorld = &world;
    GameView.crashState = 1;  // no camera here: the crash view is the flight screen's
    for (AirItem* a : {own, other}) {
      MakeAircraftAnimData(*a);
      a->shape = 60;
      a->movecode = 0;
      a->uidWord = static_cast<std::uint16_t>(a->uidWord & ~ITEM_DESTROYED);
    }
    own->Y = other->Y = ThePersons.playerWorkCopy.Y = 20000;
    Net.playerShape[0] = Net.playerShape[1] = 60;
    wire.mirror = false;
    wire.frames.push_back(Frame(Net.lock.sequence, Slot(255), Slot(255)));
    Step();
    // What the shared stages made of the shared copy stays there.
    NetSharedStagesBegin();
    own->shape = c.sharedShape;
    own->SetMoveCode(c.sharedMovecode);
    NetSharedStagesEnd();
    own->shape = 60;  // the own flight flies on, whole
    own->SetMoveCode(0);
    TheFlightModel.mode = FLIGHT_AUTOMATIC;
    const Bytes collided = Slot(lockwire::EVENT_KILL + 1, 0, kOwnUid >> 8, kOwnUid & 0xFF, 0);
    wire.frames.push_back(Frame(Net.lock.sequence, Slot(255), collided));
    Step();
    EXPECT_EQ(TheFlightModel.mode, FLIGHT_LOCKED);
    EXPECT_EQ(own->MoveCode(), 7) << "the own flight falls as a wreck";
    EXPECT_NE(own->uidWord & ITEM_DESTROYED, 0);
    // And stays a falling wreck through its own flight's steps (its meeting
    // the ground sends its loss and brings the pilot back).
    for (int i = 0; i < 20; ++i) {
      wire.frames.push_back(Frame(Net.lock.sequence, Slot(255), Slot(255)));
      Step();
    }
    EXPECT_EQ(own->MoveCode(), 7);
    EXPECT_EQ(TheFlightModel.mode, FLIGHT_LOCKED);
    wire = Wire{};
  }
  GameView.crashState = 0;
  SetImpactSources({});
}

}  // namespace
