// Kills, scores and revival of a multiplayer flight: the kill messages queued
// for the others and those applied here, the players' and sides' counters,
// downed aircraft repaired and back in play, the SUICIDE key and players who
// leave.
#include "movecode/netplay.h"

#include <array>
#include <deque>

#include "3d/animdata.h"
#include "3d/shapes.h"
#include "3d/simlink.h"
#include "3d/viewsel.h"
#include "ai/messages.h"
#include "common/fataltext.h"
#include "general/commsession.h"
#include "input/keytests.h"
#include "movecode/achandlers.h"
#include "movecode/handlers.h"
#include "movecode/impacts.h"
#include "movecode/simframe.h"
#include "simfixture.h"

namespace {

std::array<ShapeHeader, 300> headers{};
const ShapeHeader* TestHeader(int shape) {
  return shape >= 0 && shape < static_cast<int>(headers.size()) ? &headers[static_cast<std::size_t>(shape)] : nullptr;
}
void SetStrength(int shape, int strength) {
  headers[static_cast<std::size_t>(shape)] = ShapeHeader{};
  headers[static_cast<std::size_t>(shape)].damage = static_cast<std::uint16_t>(strength);
  headers[static_cast<std::size_t>(shape)].radius = 10;
}

// The scripted shared generator of the hits: the queued draws, then 0.
std::deque<std::uint16_t> draws;
std::uint16_t Scripted() {
  if (draws.empty()) return 0;
  const std::uint16_t v = draws.front();
  draws.pop_front();
  return v;
}

int revives = 0;
void CountRevive() { ++revives; }

constexpr std::uint16_t kPlayerShape = 100;
constexpr std::uint16_t kGroundShape = 127;  // destroyed, it launches nothing
constexpr std::int16_t kPlayerSide = 1;

class NetKillsTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    savedSession = Session;
    savedView = GameView;
    Net = NetPlay{};
    Session.multiplayer = 1;
    Session.gameType = 0;
    Session.ownNumber = 1;
    Session.playersInGame = 3;
    for (int i = 0; i < 8; ++i) Session.sideTotals[i] = 0;
    for (SessionPlayer& p : Session.players) ClearSessionPlayer(p);
    for (int n = 1; n <= 3; ++n) Session.players[n - 1].state = PLAYER_SETUP;
    ClearMessageQueue(ThePersons.messages);
    ClearKeyTables();
    headers = {};
    SetStrength(GUN_BULLET_SHAPE, 4);
    SetStrength(SHAPE_HIT_BLAST, 63);
    SetStrength(kPlayerShape, 10);
    draws.clear();
    ImpactSources s{};
    s.header = TestHeader;
    s.member = [](const Item& item, int, std::uint16_t& shape, std::int32_t*) {
      shape = item.shape;
      return item.AnimData;
    };
    s.allMembersDestroyed = [](const Item&) { return 1; };
    s.groundHeight = [](const Item&) { return 0; };
    s.uidText = [](int uid) { return static_cast<std::uint16_t>(7000 + uid); };
    SetImpactSources(s);
    SetImpactRandomSource(Scripted);
    ResetTransientManager(Transients);
    TransientShapeSource shapes{};
    shapes.newAnimData = [](Item& item) {
      item.AnimData = AllocAnimData(8);
      return 8;
    };
    shapes.headerWord = [](int, int) { return 0; };
    shapes.ground = [](const Item&) { return 0; };
    SetTransientShapeSource(shapes);
    GameView.hiddenMode = 0;
    GameView.sequenceState = 0;
    GameView.crashState = 2;  // a crash view already runs: the hits leave it
    SetSimulatedWorld(&world);
    MoveWorld = &world;
    revives = 0;
    SetNetReviveHook(CountRevive);
  }
  void TearDown() override {
    for (TransientItem* t = ThePersons.transientList; t; t = t->transientLink)
      if (t->MoveCode() != TRANSIENT_DEAD) KillTransient(Transients, *t);
    PurgeTransients(Transients, world);
    ResetTransientManager(Transients);
    SetTransientShapeSource(TransientShapeSource{});
    SetImpactSources(ImpactSources{});
    SetImpactRandomSource(nullptr);
    SetNetReviveHook(nullptr);
    SetAircraftHandlerSources({});
    SetSimulatedWorld(nullptr);
    ClearKeyTables();
    for (auto& m : mobiles) FreeAnimData(m->AnimData);
    Net = NetPlay{};
    Session = savedSession;
    GameView = savedView;
    SimTest::TearDown();
  }

  // Player n's aircraft, of UID 100 + n, on side 1 of the movecode.
  AirItem& Flyer(int n) {
    const auto uid = static_cast<std::uint16_t>(100 + n);
    AirItem& a = Aircraft(0, 100000, 1000 * n, 0, uid);
    a.AnimData = AllocAnimData(AIRCRAFT_ANIM_SIZE);
    a.shape = kPlayerShape;
    a.movecode = 1 << 6;
    Net.allocation.aircraftUid[n - 1] = uid;
    Net.playerShape[n - 1] = kPlayerShape;
    return a;
  }
  // Three players, this machine's the first.
  void ThreePlayers() {
    own = &Flyer(1);
    second = &Flyer(2);
    third = &Flyer(3);
    player = own;
  }
  MobileItem& GroundTarget(int strength, std::uint16_t uid) {
    MobileItem& m = Mobile(0, 0, 0, uid);
    m.AnimData = AllocAnimData(3);
    m.shape = kGroundShape;
    m.movecode = 2 << 6;
    SetStrength(kGroundShape, strength);
    return m;
  }

  // A fresh world for the next case of a table.
  void SetUpAgain() {
    TearDown();
    airs.clear();
    mobiles.clear();
    route.clear();
    SetUp();
    ThreePlayers();
  }
  static bool OnTransientList(std::uint16_t shape) {
    for (const TransientItem* t = ThePersons.transientList; t; t = t->transientLink)
      if (t->shape == shape && t->MoveCode() != TRANSIENT_DEAD) return true;
    return false;
  }

  static std::int16_t Counter(int n, int i) { return Session.players[n - 1].counters[i]; }
  static bool IsDown(int n) { return (Net.downMask & (1u << (n - 1))) != 0; }
  static const MessageEntry& Newest() { return ThePersons.messages.entries[0]; }
  static NetKillEntry Entry(int i) { return Net.kills[(Net.killRead + i) % NET_TABLE]; }
  static bool Destroyed(const Item& item) { return (item.uidWord & ITEM_DESTROYED) != 0; }
  static void Apply(int sender, int type, std::uint8_t d1 = 0, std::uint8_t d2 = 0, std::uint8_t d3 = 0) {
    const std::uint8_t data[3] = {d1, d2, d3};
    ApplyKillMessage(sender, type, data);
  }
  static void ApplyAbout(int sender, int type, const Item& about) {
    Apply(sender, type, static_cast<std::uint8_t>(about.UID() >> 8), static_cast<std::uint8_t>(about.UID() & 0xFF));
  }

  AirItem* own = nullptr;
  AirItem* second = nullptr;
  AirItem* third = nullptr;
  CommsSession savedSession;
  View savedView{};
};

// ---------------------------------------------------------------------------
// What goes out.

// Each type names what its receivers need and tells this player what
// happened; a type about nobody of this machine stays here.
TEST_F(NetKillsTest, AKillMessageCarriesWhatItsTypeNames) {
  ThreePlayers();
  MobileItem& truck = GroundTarget(10, 400);
  struct Case {
    int type;
    Item* victim;
    Item* killer;
    int value;
    bool queued;
    std::uint16_t uid;
    std::uint8_t data1High, value3;
    int messageText;  // -1 none
    std::uint8_t kind;
  };
  const Case cases[] = {
      {4, own, nullptr, -1, true, 101, 0, 0, 1, 11},
      {5, own, nullptr, -1, true, 101, 0, 0, 8, 11},
      {1, own, second, -1, true, 102, 0, 0, 2, 12},
      {10, second, own, -1, true, 102, 0, 0, -1, 0},
      {50, nullptr, &truck, 3, true, 400, 0x10, 3, -1, 0},
      {50, nullptr, &truck, -1, true, 400, 0x10, 255, -1, 0},
      {51, nullptr, nullptr, 0, true, 0, 0, 0, -1, 0},
      {12, second, nullptr, -1, false, 0, 0, 0, -1, 0},  // about another player
      {10, second, third, -1, false, 0, 0, 0, -1, 0},
      {1, own, nullptr, -1, false, 0, 0, 0, -1, 0},  // a collision with nobody
  };
  for (const Case& c : cases) {
    Net.killRead = Net.killCount = 0;
    ClearMessageQueue(ThePersons.messages);
    NetSendKill(c.victim, 6, c.type, c.killer, c.value);
    ASSERT_EQ(Net.killCount, c.queued ? 1 : 0) << "type " << c.type;
    if (c.queued) {
      EXPECT_EQ(Entry(0).deathType, c.type);
      EXPECT_EQ(Entry(0).victimUid, c.uid) << "type " << c.type;
      EXPECT_EQ(Entry(0).data1High, c.data1High) << "type " << c.type;
      EXPECT_EQ(Entry(0).value, c.value3) << "type " << c.type;
    }
    if (c.messageText < 0) {
      EXPECT_EQ(Newest().kind, 0) << "type " << c.type;
    } else {
      EXPECT_EQ(Newest().text, c.messageText) << "type " << c.type;
      EXPECT_EQ(Newest().kind, c.kind) << "type " << c.type;
    }
  }
}

TEST_F(NetKillsTest, NothingGoesOutAloneInTheWorldAtStateSeventeenOrWhileAFrameHitRuns) {
  ThreePlayers();
  MissionEndState = 17;
  NetSendKill(own, 17, 4, nullptr, -1);
  MissionEndState = 6;
  Net.applyingNetHit = true;
  NetSendKill(own, 6, 4, nullptr, -1);
  Net.applyingNetHit = false;
  Session.multiplayer = 0;
  NetSendKill(own, 6, 4, nullptr, -1);
  EXPECT_EQ(Net.killCount, 0);
  EXPECT_EQ(Newest().kind, 0);
  Session.multiplayer = 1;
  NetSendKill(own, 6, 4, nullptr, -1);
  EXPECT_EQ(Net.killCount, 1);
}

TEST_F(NetKillsTest, ASecondDestructionOfADownedPlayerIsNotReported) {
  ThreePlayers();
  Net.downMask = 1;
  NetSendKill(own, 6, 11, nullptr, -1);
  EXPECT_EQ(Net.killCount, 0);
  Net.downMask = 0;
  NetSendKill(own, 6, 11, nullptr, -1);
  EXPECT_EQ(Net.killCount, 1);
  EXPECT_EQ(Newest().text, 1);
}

TEST_F(NetKillsTest, AnUnknownDeathTypeIsFatal) {
  ThreePlayers();
  for (int type : {0, 2, 3, 6, 13, 49, 52}) {
    EXPECT_EQ(FatalTextOf([&] { NetSendKill(own, 6, type, nullptr, -1); }),
              "invalid sendkill message, deathtype=" + std::to_string(type));
  }
  EXPECT_EQ(Net.killCount, 0);
}

TEST_F(NetKillsTest, ThirtyTwoKillsWaitAndTheThirtyThirdIsFatal) {
  ThreePlayers();
  for (int i = 0; i < NET_TABLE; ++i) NetSendKill(nullptr, 0, 51, nullptr, 0);
  EXPECT_EQ(Net.killCount, NET_TABLE);
  EXPECT_EQ(FatalTextOf([] { NetSendKill(nullptr, 0, 51, nullptr, 0); }), "Collision Table Full");
}

// The old entry points of the simulation and of the 3-D world reach the queue.
TEST_F(NetKillsTest, TheEntryPointsOfTheSimulationAndTheWorldQueueKills) {
  ThreePlayers();
  SendKillMessage(*own, 6, 12, nullptr, -1);
  RegisterSimHooks();
  TheFlightModel.aircraft = own;
  SendKillMessage(Session, nullptr, &world, 51, nullptr, 0);
  ASSERT_EQ(Net.killCount, 2);
  EXPECT_EQ(Entry(0).deathType, 12);
  EXPECT_EQ(Entry(1).deathType, 51);
}

// ---------------------------------------------------------------------------
// The counters.

TEST_F(NetKillsTest, ADeathCountsByItsTypeAndOnlyOnceUntilTheRevival) {
  ThreePlayers();
  struct Case {
    int type;
    std::int16_t deaths, losses;
  };
  for (const Case c : {Case{5, 1, 0}, Case{11, 0, 1}, Case{1, 0, 1}, Case{4, 0, 1}}) {
    Net.downMask = 0;
    Session.players[1] = SessionPlayer{};
    Clock.gameTime = 1234;
    QueueNetEvent(*second, 0, c.type);
    QueueNetEvent(*second, 0, c.type);
    EXPECT_TRUE(IsDown(2));
    EXPECT_EQ(Counter(2, 1), c.deaths) << "type " << c.type;
    EXPECT_EQ(Counter(2, 2), c.losses) << "type " << c.type;
    EXPECT_EQ(Net.reviveTime, 1734u);
  }
  // An aircraft no player flies counts nowhere.
  AirItem& stranger = Aircraft(0, 0, 0, 0, 300);
  QueueNetEvent(stranger, 101, 10);
  EXPECT_EQ(Counter(1, 0), 0);
}

// A kill goes to the killer named, else to the victim's last attacker; in a
// team match one of the victim's own side is a team kill.
TEST_F(NetKillsTest, AShotDownCountsForTheKillerAndTheSides) {
  struct Case {
    std::uint8_t gameType;
    std::int32_t killerSide;
    bool byAttackerWord;
    std::int16_t kills, teamKills;
    std::int32_t sideKills, sideTeamKills, sideDeaths;  // the killer's side, the victim's
  };
  const Case cases[] = {
      {0, 0, false, 1, 0, 0, 0, 0},  // outside a team match the sides count nothing
      {0, 0, true, 1, 0, 0, 0, 0},
      {2, 0, false, 1, 0, 1, 0, 1},  // the other side
      {2, 1, false, 0, 1, 0, 1, 1},  // the victim's own side
  };
  for (const Case& c : cases) {
    SetUpAgain();
    Session.gameType = c.gameType;
    Session.players[0].side = 1;  // own side: 1
    Session.players[1].side = 1;  // the victim: own side
    Session.players[2].side = c.killerSide;
    std::uint16_t killer = third->UID();
    if (c.byAttackerWord) {
      second->AnimData[AIR_ATTACKER_WORD] = static_cast<std::uint8_t>(third->uidWord & 0xFF);
      second->AnimData[AIR_ATTACKER_WORD + 1] = static_cast<std::uint8_t>(third->uidWord >> 8);
      killer = 0;
    }
    QueueNetEvent(*second, killer, 10);
    EXPECT_EQ(Counter(2, 1), 1);
    EXPECT_EQ(Counter(2, 2), 0);
    EXPECT_EQ(Counter(3, 0), c.kills);
    EXPECT_EQ(Counter(3, 3), c.teamKills);
    const int killerSide = c.killerSide == 1 ? 0 : 4;
    EXPECT_EQ(Session.sideTotals[killerSide + 0], c.sideKills) << int(c.gameType) << " " << c.killerSide;
    EXPECT_EQ(Session.sideTotals[0 + 3], c.sideTeamKills);
    EXPECT_EQ(Session.sideTotals[0 + 1], c.sideDeaths);
    EXPECT_EQ(Net.killCount, 0);  // the killer's machine tells the others
  }
}

TEST_F(NetKillsTest, TheOwnKillIsShownAndToldUnlessEveryMachineCountsItAnyway) {
  ThreePlayers();
  QueueNetEvent(*second, own->UID(), 10);
  EXPECT_EQ(Counter(1, 0), 1);
  EXPECT_EQ(Newest().text, 6);
  EXPECT_EQ(Newest().kind, 12);
  ASSERT_EQ(Net.killCount, 1);
  EXPECT_EQ(Entry(0).deathType, 10);
  EXPECT_EQ(Entry(0).victimUid, second->UID());

  Net.applyingNetHit = true;
  QueueNetEvent(*third, own->UID(), 10);
  Net.applyingNetHit = false;
  EXPECT_EQ(Counter(1, 0), 2);
  EXPECT_EQ(Newest().kind, 13);
  EXPECT_EQ(Net.killCount, 1);
}

TEST_F(NetKillsTest, AnOwnDeathWithoutAKillerIsReportedAsACrash) {
  ThreePlayers();
  QueueNetEvent(*own, 0, 10);
  EXPECT_EQ(Counter(1, 1), 1);
  ASSERT_EQ(Net.killCount, 1);
  EXPECT_EQ(Entry(0).deathType, 5);
}

TEST_F(NetKillsTest, TheSideOfAPlayerFollowsHisMarkings) {
  ThreePlayers();
  for (int choice = 0; choice <= 8; ++choice) {
    Session.players[1].markings = static_cast<std::uint8_t>(choice);
    const int side = choice == 2 || choice == 3 || choice == 7 ? 0 : 1;
    EXPECT_EQ(NetPlayerSide(2), side) << choice;
  }
  EXPECT_EQ(NetPlayerSide(0), 1);
  EXPECT_EQ(NetPlayerSide(9), 1);
  Session.players[0].side = 0;
  Session.players[1].side = 0;
  Session.players[2].side = 1;
  EXPECT_TRUE(NetSameTeam(2));
  EXPECT_FALSE(NetSameTeam(3));
  EXPECT_FALSE(NetSameTeam(9));
}

// ---------------------------------------------------------------------------
// What arrives.

TEST_F(NetKillsTest, ADestructionFromAPlayerAlreadyDownChangesNothing) {
  for (int type : {4, 5, 11}) {
    SetUpAgain();
    Net.downMask = 1u << 1;
    const std::int32_t population = TransientPopulation;
    Apply(2, type);
    EXPECT_EQ(second->shape, kPlayerShape) << type;
    EXPECT_EQ(Counter(2, 1) + Counter(2, 2), 0) << type;
    EXPECT_EQ(Newest().kind, 0) << type;
    EXPECT_EQ(TransientPopulation, population) << type;
  }
}

TEST_F(NetKillsTest, ADestructionElsewhereIsShownCountedAndBlownUp) {
  struct Case {
    int type;
    std::uint16_t shapeBefore, shapeAfter;
    std::uint16_t text;
    std::int16_t deaths, losses;
  };
  const Case cases[] = {
      {4, kPlayerShape, SHAPE_EXPLODED_WRECK, 3, 0, 1},
      {11, kPlayerShape, SHAPE_EXPLODED_WRECK, 3, 0, 1},
      {11, SHAPE_EXPLODED_WRECK, SHAPE_BURNT_OUT, 3, 0, 1},
      {5, kPlayerShape, kPlayerShape, 9, 1, 0},
  };
  for (const Case& c : cases) {
    SetUpAgain();
    second->shape = c.shapeBefore;
    Apply(2, c.type);
    EXPECT_TRUE(IsDown(2));
    EXPECT_EQ(second->shape, c.shapeAfter) << c.type;
    EXPECT_EQ(Newest().text, c.text);
    EXPECT_EQ(Newest().kind, 12);
    EXPECT_EQ(Counter(2, 1), c.deaths);
    EXPECT_EQ(Counter(2, 2), c.losses);
  }
}

// A peer's message about nothing this world has is dropped whole.
TEST_F(NetKillsTest, UnknownSendersTypesAndUidsAreIgnored) {
  ThreePlayers();
  SetItemUID(500, reinterpret_cast<Item*>(&Waypoint(0, 0, 0, 0, 500)));
  struct Case {
    int sender, type;
    std::uint16_t uid;
  };
  const Case cases[] = {
      {0, 4, 0},    {9, 4, 0},    {-1, 15, 0},  {4, 4, 0},  // no such sender's aircraft
      {2, 2, 0},    {2, 60, 0},   {2, 255, 0},              // no such type
      {2, 1, 0},    {2, 1, 999},  {2, 1, 4095}, {2, 1, 500}, {2, 10, 999},
      {2, 10, 500}, {2, 50, 999}, {2, 50, 500}, {2, 50, 0},
  };
  for (const Case& c : cases) {
    Apply(c.sender, c.type, static_cast<std::uint8_t>(c.uid >> 8), static_cast<std::uint8_t>(c.uid & 0xFF));
    EXPECT_EQ(Net.downMask, 0u) << c.sender << " " << c.type << " " << c.uid;
    EXPECT_EQ(Newest().kind, 0) << c.sender << " " << c.type << " " << c.uid;
    EXPECT_EQ(TransientPopulation, 0) << c.sender << " " << c.type << " " << c.uid;
  }
  ApplyKillMessage(2, 4, nullptr);
  EXPECT_EQ(Net.downMask, 0u);
}

// Both aircraft of a collision go down; the one of this machine's player is
// told so and may revive after 5 s.
TEST_F(NetKillsTest, ACollisionDestroysBothAndCountsThemOnce) {
  ThreePlayers();
  Clock.gameTime = 1000;
  ApplyAbout(2, 1, *own);
  EXPECT_EQ(Newest().text, 2);
  EXPECT_EQ(Newest().kind, 12);
  EXPECT_TRUE(IsDown(1));
  EXPECT_TRUE(IsDown(2));
  EXPECT_EQ(Counter(1, 2), 1);
  EXPECT_EQ(Counter(2, 2), 1);
  EXPECT_EQ(Counter(1, 1) + Counter(2, 1) + Counter(3, 0), 0);  // not shot down
  EXPECT_EQ(own->shape, SHAPE_EXPLODED_WRECK);
  EXPECT_EQ(second->shape, SHAPE_EXPLODED_WRECK);
  EXPECT_EQ(Net.reviveTime, 1500u);
  EXPECT_EQ(Net.killCount + Net.damageCount, 0);
  EXPECT_FALSE(Net.applyingNetHit);

  Clock.gameTime = 2000;
  ApplyAbout(3, 1, *second);
  EXPECT_EQ(Newest().text, 4);
  EXPECT_EQ(Newest().kind, 13);
  EXPECT_EQ(Newest().subject, second);
  EXPECT_TRUE(IsDown(3));
  EXPECT_EQ(Counter(2, 2), 1);
  EXPECT_EQ(Net.reviveTime, 2500u);
}

// Another player's collision, applied here with its frame, brings down the
// two aircraft it names and nothing of this machine's own: its player flies
// on by hand, his mission goes on and his view stays where it was.
TEST_F(NetKillsTest, ACollisionOfTwoOthersLeavesTheOwnFlightAlone) {
  ThreePlayers();
  TheFlightModel.aircraft = own;
  TheFlightModel.mode = FLIGHT_MANUAL;
  MissionEndState = 0;
  ApplyAbout(2, 1, *third);
  EXPECT_EQ(second->shape, SHAPE_EXPLODED_WRECK);
  EXPECT_EQ(third->shape, SHAPE_EXPLODED_WRECK);
  EXPECT_TRUE(IsDown(2));
  EXPECT_TRUE(IsDown(3));
  EXPECT_FALSE(IsDown(1));
  EXPECT_EQ(TheFlightModel.mode, FLIGHT_MANUAL);
  EXPECT_EQ(MissionEndState, 0);
  EXPECT_EQ(own->shape, kPlayerShape);

  // Without a crash view running, none starts here for it.
  GameView.crashState = 0;
  const std::uint8_t flags = GameView.crashFlags;
  ApplyAbout(3, 1, *second);
  EXPECT_EQ(GameView.crashFlags, flags);

  // A collision with this machine's aircraft takes it down here too (its
  // crash view already runs).
  GameView.crashState = 2;
  ApplyAbout(3, 1, *own);
  EXPECT_EQ(own->shape, SHAPE_EXPLODED_WRECK);
  EXPECT_EQ(TheFlightModel.mode, FLIGHT_LOCKED);
}

TEST_F(NetKillsTest, AShotDownElsewhereCountsForTheSender) {
  ThreePlayers();
  Clock.gameTime = 100;
  ApplyAbout(2, 10, *third);
  EXPECT_EQ(Newest().text, 0);
  EXPECT_EQ(Newest().kind, 12);
  EXPECT_EQ(Newest().subject, third);
  EXPECT_EQ(Counter(2, 0), 1);
  EXPECT_EQ(Counter(3, 1), 1);
  ApplyAbout(3, 10, *own);
  EXPECT_EQ(Newest().text, 5);
  EXPECT_EQ(Newest().kind, 13);
  EXPECT_EQ(Counter(3, 0), 1);
  EXPECT_EQ(Counter(1, 1), 1);
  EXPECT_EQ(Net.killCount, 0);
}

// A hit this machine's own player scored is applied with the frame like
// everyone's: when it brings the target down, nothing more goes out.
TEST_F(NetKillsTest, AnOwnHitAppliedWithTheFrameSendsNothingFurther) {
  ThreePlayers();
  SetPart(*second, PART_PILOT, 2);
  // Damage (the player's hits only do it half the time), the pilot, then
  // destroyed.
  draws = {0, 47663, 65535};
  Apply(1, 50, static_cast<std::uint8_t>(0x10 | (second->UID() >> 8)), static_cast<std::uint8_t>(second->UID() & 0xFF),
        255);
  EXPECT_EQ(PartLevel(*second, PART_PILOT), 3);
  EXPECT_TRUE(Destroyed(*second));
  EXPECT_TRUE(IsDown(2));
  EXPECT_EQ(Counter(1, 0), 1);
  EXPECT_EQ(Counter(2, 1), 1);
  EXPECT_EQ(Newest().text, 6);
  EXPECT_EQ(Net.killCount, 0);
  EXPECT_EQ(Net.damageCount, 0);
  EXPECT_FALSE(Net.applyingNetHit);
  EXPECT_EQ(second->AnimData[AIR_ATTACKER_WORD], own->uidWord & 0xFF);
}

TEST_F(NetKillsTest, AGroundHitIsAppliedByItsKindAndCount) {
  ThreePlayers();
  GunnerSideB = 1;
  // Bullets on a target they cannot destroy: three hits claimed.
  MobileItem& strong = GroundTarget(63, 400);
  draws = {65535, 65535, 65535};
  Apply(2, 50, static_cast<std::uint8_t>(0x10 | (2 << 6) | 1), 400 & 0xFF, 255);
  ASSERT_NE(ThePersons.hitTallyB, nullptr);
  EXPECT_EQ(ThePersons.hitTallyB->total, 3);
  EXPECT_FALSE(Destroyed(strong));
  // A collision destroys whatever can be, and nothing goes out for it.
  MobileItem& weak = GroundTarget(1, 401);
  Apply(2, 50, static_cast<std::uint8_t>(0x30 | 1), 401 & 0xFF, 255);
  EXPECT_TRUE(Destroyed(weak));
  EXPECT_EQ(Net.killCount, 0);
}

TEST_F(NetKillsTest, BackInPlayAndRevivedComeFromTheSender) {
  ThreePlayers();
  Net.downMask = 1u << 1;
  second->movecode = static_cast<std::uint8_t>((1 << 6) | MC_RESPAWN);
  SetPart(*second, PART_TAIL, 3);
  Apply(2, 7);
  EXPECT_FALSE(IsDown(2));
  EXPECT_EQ(second->MoveCode(), 0);
  EXPECT_EQ(second->Side(), 1);
  EXPECT_EQ(PartDamageWord(*second), 0u);

  second->SetMoveCode(7);
  Apply(2, 9);
  EXPECT_EQ(second->MoveCode(), MC_RESPAWN);
  EXPECT_EQ(Net.killCount, 0);
}

TEST_F(NetKillsTest, WrecksAndExplosionsOfTheSenderLaunchTheirEffects) {
  struct Case {
    int type;
    std::uint16_t shape;
  };
  for (const Case c : {Case{8, kPlayerShape}, Case{12, 231}, Case{14, 231}, Case{15, kPlayerShape}}) {
    SetUpAgain();
    const std::int32_t before = TransientPopulation, ownBefore = Transients.ownLiveCount;
    Apply(2, c.type);
    EXPECT_EQ(second->shape, c.shape) << c.type;
    // The sender's own machine made its effects itself, when it sent the
    // message: here they are this machine's own, and the shared ones stay
    // as on every machine.
    EXPECT_GT(Transients.ownLiveCount, ownBefore) << c.type;
    EXPECT_EQ(TransientPopulation, before) << c.type;
    EXPECT_EQ(Net.downMask, 0u);
  }
  Apply(2, 51);
  EXPECT_EQ(Newest().text, 10);
  EXPECT_EQ(Newest().kind, 12);
}

// A frame's part damage from another player's shot: the shooter made its
// effects as its own, so here they are this machine's own too.
TEST_F(NetKillsTest, AFramesPartDamageSetsOffOnlyThisMachinesOwnEffects) {
  ThreePlayers();
  for (const int part : {PART_TAIL, PART_MOTOR, PART_LEFT_INNER_PANEL}) {
    SetUpAgain();
    const std::int32_t before = TransientPopulation, ownBefore = Transients.ownLiveCount;
    NetworkPartDamage(Transients, *second, world, 3, part);
    EXPECT_EQ(PartLevel(*second, part), 3) << part;
    EXPECT_GT(Transients.ownLiveCount, ownBefore) << part;
    EXPECT_EQ(TransientPopulation, before) << part;
  }
}

// ---------------------------------------------------------------------------
// Revival.

TEST_F(NetKillsTest, RepairMakesTheOwnAircraftWholeAndLeavesTheWreckBehind) {
  ThreePlayers();
  own->shape = SHAPE_EXPLODED_WRECK;
  SetPart(*own, PART_TANK, 3);
  own->uidWord = static_cast<std::uint16_t>(own->uidWord | ITEM_DESTROYED);
  own->statusByte = 0x9F;
  own->AnimData[0] = 0x18;
  own->pilotKilled = 1;
  own->throttle = 0;
  Transients.burstTime = 300;
  Transients.gunJammed = 1;
  Net.wreckOnRevive = 0;
  Net.records[2].pending = true;
  Net.pendingObject.present = true;
  GameView.SceneTint[1] = 9;
  RepairAircraft(*own);
  EXPECT_EQ(PartDamageWord(*own), 0u);
  EXPECT_FALSE(Destroyed(*own));
  EXPECT_EQ(own->statusByte, 0x80);
  EXPECT_EQ(own->AnimData[0] & 0x18, 0);
  EXPECT_EQ(own->pilotKilled, 0);
  EXPECT_EQ(own->shape, kPlayerShape);
  EXPECT_EQ(own->throttle, 100);
  EXPECT_EQ(Transients.burstTime, 0u);
  EXPECT_EQ(Transients.gunJammed, 0);
  EXPECT_FALSE(Net.records[2].pending);
  EXPECT_FALSE(Net.pendingObject.present);
  EXPECT_EQ(GameView.SceneTint[1], 0);
  EXPECT_EQ(Net.wreckOnRevive, 2);
  EXPECT_TRUE(OnTransientList(42));
  const std::int32_t population = TransientPopulation;
  RepairAircraft(*own);
  EXPECT_EQ(TransientPopulation, population);  // the wreck is left once

  MobileItem& truck = GroundTarget(1, 400);
  EXPECT_EQ(FatalTextOf([&] { RepairAircraft(truck); }), "Repair ac not aircraftsize");
}

// Message 9 revives the sender's aircraft on every machine: only the own
// aircraft's revival goes out.
TEST_F(NetKillsTest, ARevivalIsToldOnlyForTheOwnAircraft) {
  ThreePlayers();
  TheFlightModel.mode = FLIGHT_MANUAL;
  SetKeyState(KeyTests, RESURRECTKEY, false, true);
  ReviveAircraft(*second, true);
  EXPECT_EQ(second->MoveCode(), MC_RESPAWN);
  EXPECT_EQ(second->Side(), 1);
  EXPECT_EQ(Net.killCount, 0);
  EXPECT_EQ(TheFlightModel.mode, FLIGHT_MANUAL);
  EXPECT_FALSE(KeyPressed(KeyTests, RESURRECTKEY));

  ReviveAircraft(*own, true);
  EXPECT_EQ(TheFlightModel.mode, FLIGHT_LOCKED);
  ASSERT_EQ(Net.killCount, 1);
  EXPECT_EQ(Entry(0).deathType, 9);
  // Already coming back: nothing again.
  ReviveAircraft(*own, true);
  EXPECT_EQ(Net.killCount, 1);
  Session.multiplayer = 0;
  ReviveAircraft(*third, false);
  EXPECT_EQ(third->MoveCode(), 0);
}

TEST_F(NetKillsTest, TheSuicideKeyIsFirstAStepOfTheHiddenSequence) {
  ThreePlayers();
  struct Case {
    std::uint8_t hidden, before, after;
  };
  for (const Case c : {Case{0, 1, 3}, Case{1, 3, 1}}) {
    GameView.hiddenMode = c.hidden;
    GameView.sequenceState = c.before;
    Net.downMask = 1;
    Clock.gameTime = 10000;
    SuicidePlayer();
    EXPECT_EQ(GameView.sequenceState, c.after);
    EXPECT_EQ(own->MoveCode(), 0);
    EXPECT_EQ(Net.killCount, 0);
  }
}

// Five seconds after the death, once, and only while the climb back allows.
TEST_F(NetKillsTest, TheSuicideKeyRevivesADownedPlayerAfterFiveSeconds) {
  ThreePlayers();
  Clock.gameTime = 2000;
  QueueNetEvent(*own, 0, 11);
  MissionEndState = 6;
  GameView.crashState = 2;
  for (std::uint32_t t : {2000u, 2499u, 2500u}) {
    Clock.gameTime = t;
    SuicidePlayer();
    EXPECT_EQ(own->MoveCode(), 0) << t;
  }
  Net.reviveAllowed = 0;
  Clock.gameTime = 2501;
  SuicidePlayer();
  EXPECT_EQ(own->MoveCode(), 0);
  Net.reviveAllowed = 1;
  SuicidePlayer();
  EXPECT_EQ(own->MoveCode(), MC_RESPAWN);
  EXPECT_EQ(MissionEndState, 0);
  EXPECT_EQ(GameView.crashState, 0);
  EXPECT_EQ(GameView.playerItem, own);
  EXPECT_EQ(Net.reviveAllowed, 0);
  EXPECT_EQ(revives, 1);
  ASSERT_EQ(Net.killCount, 2);
  EXPECT_EQ(Entry(0).deathType, 15);
  EXPECT_EQ(Entry(1).deathType, 9);
}

// The climb back releases the player into play: no longer down, here and on
// every machine, and the SUICIDE key may revive again.
TEST_F(NetKillsTest, TheClimbBackEndsThePlayersDeath) {
  ThreePlayers();
  SetTerrainContactSource(NoContact);
  SetGroundUnderSource(NoGroundUnder);
  AircraftHandlerSources sources{};
  sources.groundUnder = [](const Item&) { return 0; };
  sources.releaseKey = [] { return false; };
  SetAircraftHandlerSources(sources);
  TheFlightModel.aircraft = own;
  Net.downMask = 1;
  Net.reviveAllowed = 0;
  own->SetMoveCode(MC_RESPAWN);
  own->Y = 1000;
  // The dive that ended in the crash left its velocity: the climb does not
  // move by it, it rises 150 a step.
  own->velocityX = 900;
  own->velocityY = -2000;
  const std::int32_t x = own->X;
  RespawnClimbStep(*own, world);
  EXPECT_EQ(own->MoveCode(), MC_RESPAWN);
  EXPECT_EQ(Net.killCount, 0);
  EXPECT_EQ(own->Y, 1150);
  EXPECT_EQ(own->X, x);
  RespawnClimbStep(*own, world);
  EXPECT_EQ(own->Y, 1300);
  own->Y = 304800;
  RespawnClimbStep(*own, world);
  EXPECT_EQ(own->MoveCode(), 0);
  EXPECT_FALSE(IsDown(1));
  EXPECT_EQ(Net.reviveAllowed, 1);
  ASSERT_EQ(Net.killCount, 1);
  EXPECT_EQ(Entry(0).deathType, 7);
}

// ---------------------------------------------------------------------------
// Players who leave.

TEST_F(NetKillsTest, ALeaverIsParkedAndCountedOutOnce) {
  ThreePlayers();
  Net.lock.activeMask = 7;
  lockhub::Seat seats[3] = {{11, 1}, {12, 2}, {13, 3}};
  ASSERT_TRUE(Net.hub.Start(seats, 3, 8, 1));
  Net.hubRunning = true;
  for (int n = 1; n <= 3; ++n) {
    Net.slotId[n - 1] = static_cast<std::uint32_t>(10 + n);
    Net.lock.slotOfNumber[n - 1] = n - 1;
  }
  NetPlayerLeft(2);
  EXPECT_EQ(Net.leftPlayer, 2u);
  EXPECT_EQ(Net.lock.activeMask, 5u);
  EXPECT_EQ(Net.hub.ActiveMask(), 5u);
  EXPECT_EQ(Session.playersInGame, 2);
  EXPECT_EQ(second->Y, 609600);
  EXPECT_EQ(second->shape, 231);
  EXPECT_TRUE(Destroyed(*second));
  EXPECT_EQ(second->AnimData[0] & 0x18, 0x18);
  // The session's word after the frames': he is out already.
  EXPECT_TRUE(NetSessionLeft(2));
  EXPECT_EQ(Session.playersInGame, 2);
  // The session's word first: the frames then no longer carry him.
  EXPECT_TRUE(NetSessionLeft(3));
  EXPECT_EQ(Session.playersInGame, 1);
  EXPECT_EQ(Net.lock.activeMask, 1u);
  TheFlightModel.mode = FLIGHT_MANUAL;
  NetPlayerLeft(1);
  EXPECT_EQ(TheFlightModel.mode, FLIGHT_LOCKED);
}

TEST_F(NetKillsTest, OutsideAFlightALeaverIsNoneOfTheLockStepsBusiness) {
  ThreePlayers();
  Net.lock.activeMask = 7;
  Session.players[0].state = PLAYER_PRESENT;
  EXPECT_FALSE(NetSessionLeft(2));
  NetPlayerLeft(2);
  NetPlayerLeft(0);
  NetPlayerLeft(9);
  EXPECT_EQ(Net.lock.activeMask, 7u);
  EXPECT_EQ(Session.playersInGame, 3);
  EXPECT_EQ(second->shape, kPlayerShape);
}

}  // namespace
