// Computer pilots in whole flights from the main menu. Against a player who
// does nothing (One on One) the scout must come after him, open fire (every
// burst tells its target that it is shot at, and the player hears of it as a
// "taking hits" message) and, against a keyboard pilot who holds no key, hit
// him and shoot him down. Against a player who attacks, every pilot of a
// squadron fight joins in, his own wingmen too, and both sides lose aircraft.
#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "pilotkit.h"

namespace {

using namespace pilotkit;

constexpr std::uint16_t kTakingHits = 319;  // the message of a burst at the player
constexpr int kOneOnOne = 3;
constexpr Key kSixtyPercent{0x36, 0x07};  // '6'
constexpr int kFiveMinutes = 10000;       // steps of 3 hundredths

void HandsOff(Flight& r, const AirItem&) { Stick(r, 0, 0); }

// A keyboard pilot who sets 60 % power and then holds no key; once his
// aircraft is lost he has seen enough.
void KeyboardHandsOff(Flight& r, const AirItem& a) {
  if (r.steps == 1) r.Press(kSixtyPercent);
  if ((a.uidWord & ITEM_DESTROYED) != 0 && !r.leave) {
    r.Note("player lost");
    r.leave = true;
  }
}

// The step of the first log line that ends with `tail`, or -1.
int FirstLine(const Flight& r, const std::string& tail) {
  for (const std::string& line : r.log) {
    if (line.size() > tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
      return std::stoi(line);
  }
  return -1;
}
int FirstBurst(const Flight& r) { return FirstLine(r, " message kind 4 text " + std::to_string(kTakingHits)); }

TEST(AiFight, HandsOffInOneOnOneTheScoutOpensFire) {
  Flight r;
  r.opt.name = "aifight";
  r.opt.missionRow = kOneOnOne;
  r.opt.pilot = HandsOff;
  r.opt.maxSteps = 8000;  // four minutes
  ASSERT_NO_FATAL_FAILURE(Fly(r));
  EXPECT_EQ(r.fatal, "");
  EXPECT_TRUE(r.flightOver);
  const int burst = FirstBurst(r);
  EXPECT_GE(burst, 0) << "the scout never fired at the player in " << r.opt.maxSteps << " steps";
}

// The keyboard pilot at 60 % flies straight and level-ish: a fair mark. The
// scout must close, fire, hit (the damage log shows the player's parts
// changing after its first burst) and shoot him down within five minutes.
TEST(AiFight, AKeyboardPilotWhoDoesNothingIsShotDownWithinFiveMinutes) {
  Flight r;
  r.opt.name = "aifightkeys";
  r.opt.missionRow = kOneOnOne;
  r.opt.keyboard = true;
  r.opt.pilot = KeyboardHandsOff;
  r.opt.maxSteps = kFiveMinutes;
  ASSERT_NO_FATAL_FAILURE(Fly(r));
  EXPECT_EQ(r.fatal, "");
  EXPECT_TRUE(r.flightOver);
  const int burst = FirstBurst(r);
  ASSERT_GE(burst, 0) << "the scout never fired";
  EXPECT_TRUE(r.playerHit);
  int firstHit = -1;
  for (const std::string& line : r.log)
    if (line.find(" damage player ") != std::string::npos) {
      firstHit = std::stoi(line);
      break;
    }
  EXPECT_GE(firstHit, burst) << "the player was damaged before the scout fired";
  const int lost = FirstLine(r, " player lost");
  EXPECT_GE(lost, 0) << "the player was not shot down in " << kFiveMinutes << " steps";
  EXPECT_LE(lost, kFiveMinutes);
}

// A player who goes for the nearest enemy at full power: he turns onto it,
// climbs or dives to its height and fires when it is close ahead. What each
// aircraft did is kept by its UID: in combat (movecodes 55 to 57), hit, lost.
struct Seen {
  std::uint16_t uid;
  int side;
  bool own;  // the player's group
  bool fought, hit, lost;
};
std::vector<Seen> seen;  // in the flight's own (child) process

void Interceptor(Flight& r, const AirItem& a) {
  if (r.steps == 1) r.Press(kFullThrottle);
  if (const AirItem* e = NearestEnemy(a)) {
    const std::uint16_t bearing = BearingTo(a, e->X, e->Z);
    Stick(r, HoldRoll(a, BankFor(a, bearing, 9000)), HoldPitch(a, Clamp((e->Y - a.Y) / 8, -1500, 1500)));
    const std::int32_t range = Maths.Distance3D(e->X - a.X, e->Y - a.Y, e->Z - a.Z);
    r.fireWanted = range < 20000 && std::abs(S16(static_cast<std::uint16_t>(bearing - a.Heading))) < 1000;
  } else {
    Stick(r, HoldRoll(a, 0), HoldPitch(a, 0));
  }
  for (MobileItem* m = AircraftListHead(); m != nullptr; m = m->listLink) {
    const AirItem& x = *static_cast<const AirItem*>(m);
    auto it = std::find_if(seen.begin(), seen.end(), [&](const Seen& s) { return s.uid == x.UID(); });
    if (it == seen.end()) {
      seen.push_back({x.UID(), x.Side(), x.tally == a.tally, false, false, false});
      it = seen.end() - 1;
    }
    it->fought = it->fought || (x.MoveCode() >= 55 && x.MoveCode() <= 57);
    it->hit = it->hit || PartDamageWord(x) != 0;
    it->lost = it->lost || (x.uidWord & ITEM_DESTROYED) != 0;
  }
  if (r.steps == r.opt.maxSteps - 1) {
    for (const Seen& s : seen) {
      if (s.uid == a.UID()) continue;
      r.Note("census " + std::to_string(s.uid) + " side " + std::to_string(s.side) + (s.own ? " own" : " other") +
             (s.fought ? " fought" : " idle") + (s.hit ? " hit" : " unhit") + (s.lost ? " lost" : " flying"));
    }
  }
}

struct Outcome {
  int aircraft = 0, idle = 0, ownWingmen = 0, ownWingmenFought = 0;
  int lost[4] = {}, hit[4] = {};
  std::string idleList;
};
Outcome Read(const Flight& r) {
  Outcome o;
  for (const std::string& line : r.log) {
    const std::size_t at = line.find(" census ");
    if (at == std::string::npos) continue;
    std::istringstream in(line.substr(at + 8));
    std::string uid, sideWord, own, fought, hit, lost;
    int side = 0;
    in >> uid >> sideWord >> side >> own >> fought >> hit >> lost;
    ++o.aircraft;
    if (fought == "idle") {
      ++o.idle;
      o.idleList += " " + uid;
    }
    if (own == "own") {
      ++o.ownWingmen;
      o.ownWingmenFought += fought == "fought";
    }
    if (hit == "hit") ++o.hit[side & 3];
    if (lost == "lost" && hit == "hit") ++o.lost[side & 3];
  }
  return o;
}

// The interceptor's flight of a quick mission: what became of the others.
Outcome Intercept(const char* name, int missionRow, int steps) {
  Flight r;
  r.opt.name = name;
  r.opt.missionRow = missionRow;
  r.opt.pilot = Interceptor;
  r.opt.maxSteps = steps;
  Fly(r);
  EXPECT_EQ(r.fatal, "");
  return Read(r);
}

// Squadron Encounter: the player's flight and a flight of four meet an enemy
// squadron of nine. Every pilot of both sides joins the fight (none of the
// big formation sits it out), the player's own wingman among them, and in
// six minutes both sides have taken hits from the other's guns and
// aircraft have been shot down (which side's depends on the fight's course).
TEST(AiFight, InASquadronEncounterEveryoneFightsAndBothSidesAreHit) {
  const Outcome o = Intercept("aifightsquadron", 5, 12000);
  ASSERT_EQ(o.aircraft, 14);  // all but the player
  EXPECT_EQ(o.idle, 0) << "never in combat:" << o.idleList;
  EXPECT_GE(o.ownWingmen, 1);
  EXPECT_EQ(o.ownWingmenFought, o.ownWingmen);
  EXPECT_GT(o.hit[1], 0) << "no Allied aircraft was hit";
  EXPECT_GT(o.hit[2], 0) << "no enemy aircraft was hit";
  EXPECT_GT(o.lost[1] + o.lost[2], 0) << "nobody was shot down";
}

// Turkey Shoot: the two-seaters keep to their route (they have no fighting
// engine kind), but the player's wingman attacks beside him.
TEST(AiFight, InTurkeyShootThePlayersWingmanAttacksWithHim) {
  const Outcome o = Intercept("aifightturkey", 2, 10000);
  ASSERT_GE(o.ownWingmen, 1);
  EXPECT_EQ(o.ownWingmenFought, o.ownWingmen);
}

}  // namespace
