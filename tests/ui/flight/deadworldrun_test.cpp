// What a career mission destroyed stays destroyed: the whole program
// in-process on the headless backends flies a career mission, a ground item
// of it burns down, the flight ends; the game is saved and the dead world
// forgotten, the saved game taken up, and the mission flown again finds the
// item as it was left. The frame function plays the player between frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "3d/animdata.h"
#include "3d/items.h"
#include "3d/simlink.h"
#include "bfields/uidtable.h"
#include "general/deadworld.h"
#include "general/gameclock.h"
#include "general/gamestate.h"
#include "general/missionrec.h"
#include "general/savegame.h"
#include "general/winerror.h"
#include "movecode/flymodel.h"
#include "ui/shellrun.h"

namespace {

struct RunState {
  int frame = 0;
  int stage = 0;                    // 0 first flight, 1 saved and taken up, 2 second flight, 3 done
  int uid = 0;                      // the item burnt down in the first flight
  std::uint8_t statusAfter = 0;     // its status byte as the first flight left it
  std::uint16_t uidWordAfter = 0;   // and its UID word (the destroyed flag)
  std::vector<std::uint8_t> saved;  // the saved game
  bool loaded = false;
  bool secondFlight = false;
  std::uint8_t statusFound = 0, secondStatusFresh = 0;
  std::uint16_t uidWordFound = 0;
  bool itemFound = false;
} run;

// The mission again, from the record as the saved game gave it back.
Sheet* SameMissionAgain() {
  if (const MissionEntry* entry = SelectMissionEntry(MissionRec, GameMode)) SetupMission(MissionRec, *entry);
  return NewFlightScreen();
}
// A ground item of the mission whose animation the dead world can keep; not
// the player's home field (a mission whose home was damaged does not count,
// and keeps nothing).
int GroundItem() {
  const AirItem* player = TheFlightModel.aircraft;
  for (int uid = 1; uid < UIDTABLE_SIZE; ++uid) {
    Item* it = UIDTable[uid];
    if (it == nullptr || !OwnsAnimData(*it) || it->AnimData == nullptr || it->ClassCode() == ICC_AIR) continue;
    if (player != nullptr && it == player->home) continue;
    if (AnimDataSize(it->shape) > DEADWORLD_MAXFIELD || it->DamageLevel() != 0) continue;
    return uid;
  }
  return 0;
}

bool Frame() {
  ++run.frame;
  FlightScreen* f = CurrentFlightScreen();
  const bool flying = f != nullptr && Launch.root == f;
  if (run.stage == 0 && flying && run.uid == 0 && run.frame > 3) {
    run.uid = GroundItem();
    if (run.uid != 0) {
      // Burnt down for 31 weeks, marked destroyed, its animation at its
      // wreck (no career step runs here, so nothing ages).
      Item& it = *UIDTable[run.uid];
      it.SetDamageLevel(31);
      it.SetStatusPair(3);
      it.SetItemFlag(1, true);
      it.AnimData[0] = 0xFF;
      run.statusAfter = it.statusByte;
      run.uidWordAfter = it.uidWord;
    }
    // The flight ends as a player leaves it, to a screen after it.
    LaunchSheet(f, shellrun::PlainSheet);
  } else if (run.stage == 0 && run.uid != 0 && !flying && Launch.root != nullptr && Launch.builder == nullptr) {
    // The flight is gone and packed what it left.
    run.saved = SaveGameBytes(MissionRec);
    ClearDeadWorld(DeadWorld);
    MissionRecord taken{};
    run.loaded = LoadSavedGameBytes(run.saved.data(), run.saved.size(), taken) == LoadResult::Loaded;
    CopyMissionRecord(MissionRec, taken);
    run.stage = 1;
    LaunchSheet(Launch.root, SameMissionAgain);
  } else if (run.stage == 1 && flying) {
    run.secondFlight = true;
    if (Item* it = UIDTable[run.uid]) {
      run.itemFound = true;
      run.statusFound = it->statusByte;
      run.uidWordFound = it->uidWord;
    }
    run.stage = 2;
    LaunchSheet(f, shellrun::NoSheet);
  } else if (run.frame > 400 && Launch.builder == nullptr) {
    if (Launch.root != nullptr) LaunchSheet(Launch.root, shellrun::NoSheet);
  }
  ClockFrameStep(Clock);
  return DefaultFrame();
}

TEST(DeadWorldRun, AGroundItemDestroyedInACareerMissionStaysDestroyedAfterASaveAndATakeUp) {
  ClearDeadWorld(DeadWorld);
  run = RunState{};
  const int code = shellrun::Run(shellrun::CareerFlight, Frame);
  EXPECT_EQ(code, 0);

  ASSERT_NE(run.uid, 0) << "the career mission has no ground item to destroy";
  ASSERT_TRUE(run.loaded) << "the saved game was refused";
  ASSERT_TRUE(run.secondFlight) << "the mission taken up never started";
  ASSERT_TRUE(run.itemFound) << "the item is not in the mission flown again";
  EXPECT_EQ(run.statusFound, run.statusAfter);
  EXPECT_EQ(run.uidWordFound, run.uidWordAfter);
}

}  // namespace
