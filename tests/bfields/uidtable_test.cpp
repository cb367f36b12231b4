// The UID bands' hand-out and the UID table.
#include "bfields/uidtable.h"

#include <gtest/gtest.h>

#include <string>

#include "3d/items.h"
#include "bfields/persons.h"
#include "bfields/uidbands.h"
#include "common/fataltext.h"

namespace {

const std::string kBandOverlap = "C:bfields\\persons31910 ";

class UIDTableTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetUIDBands(ThePersons); }
  void TearDown() override { ClearUIDTable(); }
};

// Each band hands out its UIDs in order, from its start up to two below the
// next band's start; the request that would give the band's last UID is fatal.
TEST_F(UIDTableTest, BandsHandOutUpToTwoBelowTheNextStart) {
  struct Case {
    std::uint16_t start, last;
  } cases[] = {
      {0, 254},      // band 0
      {256, 510},    // waypoints
      {640, 766},    // ground mobiles of the other sides
      {1472, 1598},  // a band with no default use
      {3952, 4093},  // the last band below 4095
  };
  for (const Case& c : cases) {
    ResetUIDBands(ThePersons);
    for (std::uint32_t expect = c.start; expect <= c.last; ++expect)
      ASSERT_EQ(AllocateBandUID(ThePersons, c.start), expect) << "band " << c.start;
    EXPECT_EQ(FatalTextOf([&] { AllocateBandUID(ThePersons, c.start); }), kBandOverlap) << "band " << c.start;
  }
}

TEST_F(UIDTableTest, RequestsThatNameNoBandOrAnEmptyOne) {
  std::uint16_t before[UID_BANDS];
  for (int i = 0; i < UID_BANDS; ++i) before[i] = BandCursor(i);
  // Not a band start: no UID, and no cursor moves.
  EXPECT_EQ(AllocateBandUID(ThePersons, 300), UID_NONE);
  EXPECT_EQ(AllocateBandUID(ThePersons, 0xFFFF), UID_NONE);
  for (int i = 0; i < UID_BANDS; ++i) EXPECT_EQ(BandCursor(i), before[i]) << i;
  // The band at 4095, and the two unassigned ones that became 4095, hand out
  // nothing, however often they are asked.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(FatalTextOf([] { AllocateBandUID(ThePersons, 4095); }), kBandOverlap);
  EXPECT_EQ(UIDBandStarts[28], 4095);
  EXPECT_EQ(UIDBandStarts[29], 4095);
  // A reset starts every band again.
  AllocateBandUID(ThePersons, 2560);
  ResetUIDBands(ThePersons);
  EXPECT_EQ(AllocateBandUID(ThePersons, 2560), 2560);
}

TEST_F(UIDTableTest, BandOfAUID) {
  struct Case {
    std::uint16_t uid, band;
  } cases[] = {{0, 0},       {255, 0},     {256, 256},   {511, 256},   {700, 640},    {2600, 2560},
               {3951, 3840}, {3952, 3952}, {4094, 3952}, {4095, 4095}, {0xFFFF, 4095}};
  for (const Case& c : cases) EXPECT_EQ(UIDBandOf(c.uid), c.band) << c.uid;
}

// The entry for 4095 stays null whatever is entered: an item that no band
// could give a UID is not entered at all, and earlier entries stay.
TEST_F(UIDTableTest, NoItemIsEverFoundUnder4095) {
  Item a{}, b{};
  a.SetUID(4094);
  AddToUIDTable(ThePersons, &a);
  b.SetUID(AllocateBandUID(ThePersons, 300));  // 4095
  AddToUIDTable(ThePersons, &b);
  SetItemUID(4095, &b);
  EXPECT_EQ(ItemFromUID(4095), nullptr);
  EXPECT_EQ(ItemFromUID(0xFFFF), nullptr);
  EXPECT_EQ(ItemFromUID(4094), &a);
  ResetUIDBands(ThePersons);
  EXPECT_EQ(ItemFromUID(4094), nullptr);
}

// A later item asking for a UID already held gets the next fresh UID of
// that UID's band; the first keeps its UID and its entry.
TEST_F(UIDTableTest, AHeldUIDGivesTheNextFreshOfItsBand) {
  Item first{}, second{}, third{};
  first.SetUID(UIDForNewItem(ThePersons, 2600));
  AddToUIDTable(ThePersons, &first);
  EXPECT_EQ(first.UID(), 2600);
  second.SetUID(UIDForNewItem(ThePersons, 2600));
  AddToUIDTable(ThePersons, &second);
  EXPECT_EQ(second.UID(), 2560);
  third.SetUID(UIDForNewItem(ThePersons, 2600));
  EXPECT_EQ(third.UID(), 2561);
  EXPECT_EQ(ItemFromUID(2600), &first);
  EXPECT_EQ(ItemFromUID(2560), &second);
  // A later item replaces an entry it is entered under.
  AddToUIDTable(ThePersons, &third);
  third.SetUID(2600);
  AddToUIDTable(ThePersons, &third);
  EXPECT_EQ(ItemFromUID(2600), &third);
}

}  // namespace
