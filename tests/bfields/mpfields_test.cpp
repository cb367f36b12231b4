// The multiplayer session's three battlefields (0x7A49 to 0x7A4B), loaded as
// a session's mission loads them: the mission's own flights, twelve aircraft
// in flights of four, become one group led by the first player's aircraft,
// in the formation the session's mission names, every aircraft at a place of
// its own in the air; the preview load shows the title the session sheet
// lists for the mission.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "3d/items.h"
#include "3d/simlink.h"
#include "bfields/bfload.h"
#include "bfields/bfreader.h"
#include "bfields/persons.h"
#include "common/fataltext.h"
#include "general/commsession.h"
#include "general/gamestate.h"
#include "loadfixture.h"
#include "movecode/flymodel.h"
#include "movecode/warevents.h"
#include "text/textformat.h"
#include "text/textref.h"
#include "text/textrefs.h"

namespace {

constexpr std::int32_t GROUND = 5000;  // cm: the flat ground of every load here

std::uint16_t missionFile = 0;

class MultiplayerFieldTest : public BFLoadTest {
 protected:
  void SetUp() override {
    OpenLoad("mpfields", GROUND, SampleSource);
    Session.multiplayer = 0;
    Session.host = 0;
    TextSystemInit(TEXTSYSTEM);
    // What the session's mission entry sets up: twelve aircraft shared out
    // into flights of four.
    for (int f = 0; f < 4; ++f) MissionRec.Set16(MR_FLIGHTSIZES + 2 * f, f < 3 ? 4 : 0);
    MissionRec.Set16(MR_FLIGHTSTRIDE, 4);
    MissionRec.Set16(MR_FLIGHTCOUNT, 3);
    MissionRec.Set16(MR_PLAYERPILOT, 0);
    MissionRec.Set32(MR_AIRCRAFTINUSE, 1);
    for (int p = 0; p < ROSTER_PILOTS; ++p) {
      std::uint8_t* pilot = MissionRec.Pilot(MR_WORKROSTER, p);
      pilot[2] = 8;
      pilot[5] = 100;
    }
  }
  void TearDown() override {
    SetMissionEntryBattlefieldSource(nullptr);
    TextSystemInit(TEXTSYSTEM);
    CloseLoad();
  }

  static std::string Text(TextRef ref) {
    TextBlock* block = GetTextBlock(TEXTSYSTEM, ref);
    if (block == nullptr || block->kind != TK_SNIP0) return "";
    const char* text = TextElement(TEXTSYSTEM, block, ref);
    return text != nullptr ? text : "";
  }
};

// The session's mission table: mission choice, battlefield, and the flight
// byte (the formation) it puts into every flight.
struct Mission {
  int choice;
  std::uint16_t file;
  int formation;
};
constexpr Mission kMissions[] = {{0, 0x7A49, 9}, {1, 0x7A4B, 10}, {2, 0x7A4A, 11}};

TEST_F(MultiplayerFieldTest, EachMissionPutsTwelveAircraftApartInOneGroup) {
  for (const Mission& m : kMissions) {
    SCOPED_TRACE("battlefield " + std::to_string(m.file));
    missionFile = m.file;
    // What the session's mission entry puts into every flight.
    MissionRec.Set16(MR_FORMATION, static_cast<std::uint16_t>(m.formation));
    for (int f = 0; f < 4; ++f) MissionRec.Set16(MR_FLIGHTFORMATIONS + 2 * f, static_cast<std::uint16_t>(m.formation));
    SetMissionEntryBattlefieldSource([]() -> std::uint16_t { return missionFile; });
    ASSERT_EQ(FatalTextOf([&] { LoadMissionBattlefields(ThePersons, world); }), "");
    AirItem* player = TheFlightModel.aircraft;
    ASSERT_NE(player, nullptr);
    // The first player's aircraft leads (the allocation of a session hands
    // the players the leader and the aircraft after it in turn).
    EXPECT_EQ(player->slot, 0);
    std::vector<AirItem*> group{player};
    for (Item* i : Items()) {
      if (i->ClassCode() != ICC_AIR || i == player) continue;
      auto* a = reinterpret_cast<AirItem*>(i);
      if (a->groupLeader == player) group.push_back(a);
    }
    ASSERT_EQ(group.size(), 12u);
    for (const AirItem* a : group) {
      EXPECT_EQ(a->FormationNumber(), m.formation) << "aircraft " << a->UID();
      EXPECT_GT(a->Y, GROUND + 100000) << "aircraft " << a->UID();  // in the air, over 1000 m
    }
    // No two start closer than 20 m to each other.
    for (std::size_t x = 0; x < group.size(); ++x)
      for (std::size_t y = x + 1; y < group.size(); ++y) {
        const std::int64_t dx = std::int64_t{group[x]->X} - group[y]->X;
        const std::int64_t dy = std::int64_t{group[x]->Y} - group[y]->Y;
        const std::int64_t dz = std::int64_t{group[x]->Z} - group[y]->Z;
        EXPECT_GT(dx * dx + dy * dy + dz * dz, std::int64_t{2000} * 2000)
            << "aircraft " << group[x]->UID() << " and " << group[y]->UID();
      }
    // Nothing of the fields shoots (the guns' shapes are 92 and 101 to 106):
    // the players fight only each other.
    for (Item* i : Items())
      if (i->ClassCode() != ICC_AIR && i->ClassCode() != ICC_WAYPOINT) {
        EXPECT_TRUE(i->shape != 92 && (i->shape < 101 || i->shape > 106)) << "item " << i->UID();
      }
    FreeBattlefieldLoad(ThePersons, world);
    TheFlightModel = FlightModel{};
  }
}

TEST_F(MultiplayerFieldTest, PreviewShowsTheTitleTheSessionListsForTheMission) {
  for (const Mission& m : kMissions) {
    SCOPED_TRACE("battlefield " + std::to_string(m.file));
    ASSERT_EQ(FatalTextOf([&] { LoadBattlefieldForUI(m.file); }), "");
    const std::string listed = Text(TextListRef(TEXTSYSTEM, LIST_SESSIONMISSION, m.choice));
    ASSERT_NE(listed, "");
    EXPECT_EQ(std::string(BFPreview.title), listed);
    EXPECT_NE(BFPreview.comment[0], '\0');
  }
}

}  // namespace
