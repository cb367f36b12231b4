/*
 * Checks what the map's information pop-ups show for a route waypoint, a world item and a mission
 * marker, and that a click closes one. The fixture prepares the state they read: route markers,
 * mission record bytes, the UID table, the locale and the map projection. Two recorders collect
 * printed texts and drawn pictures in file-level vectors. Most tests fill that state first, then
 * draw a new pop-up through DrawBox and look texts up by their offset from the box's corner. The
 * click test runs the frame loop instead, and the paper sheet test calls its function directly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "3d/items.h"
#include "bfields/uidtable.h"
#include "ui/datafixture.h"
#include "general/gamestate.h"
#include "general/settings.h"
#include "input/keytests.h"
#include "text/textbuild.h"
#include "text/textrefs.h"
#include "ui/career/hotspotpage.h"
#include "ui/maps/mappopups.h"
#include "ui/maps/mapproj.h"

namespace {

// One print in absolute screen units. The text is a copy, so it can still be compared after
// DrawBox has deleted the sheet that printed it.
struct Printed {
  std::int32_t x, y, w, h;
  std::uint16_t flags;
  std::string text;
};
// The recorders are plain functions with no object to write to, so their results live at file
// level and outlast a test; SetUp and DrawBox empty them.
std::vector<Printed> printed;
std::vector<FileNum> pictures;

// Text passed as a character pointer wins over the text reference, which is looked up only when
// that pointer is null.
void Watch(Sheet*, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint16_t flags, TextRef text,
           const char* outside) {
  printed.push_back({x, y, w, h, flags, outside != nullptr ? std::string(outside) : TextNow(text)});
}
void RecordPicture(WindowNode&, FileNum file) { pictures.push_back(file); }

// What a text with one number reads as.
std::string WithNumber(TextRef text, std::int32_t n) {
  const TextRef t = SnipN1(TEXTSYSTEM, text, NumberText(TEXTSYSTEM, n, 1, 0));
  // The characters must be copied out before the temporary string behind the reference is freed.
  std::string s = TextNow(t);
  FreeTempString(TEXTSYSTEM, t);
  return s;
}
// The number alone, formatted with the same arguments as in WithNumber, for places where no text
// surrounds it.
std::string Plain(std::int32_t n) {
  const TextRef t = NumberText(TEXTSYSTEM, n, 1, 0);
  std::string s = TextNow(t);
  FreeTempString(TEXTSYSTEM, t);
  return s;
}

// Expected positions are offsets from this corner: a text looked up at (640, 2160) was printed at
// (3640, 4160).
constexpr ScreenXY kBox{3000, 2000};

class MapPopupsTest : public UIDataTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenData("mappopups", 0));
    printed.clear();
    pictures.clear();
    SetTabPrintObserver(Watch);
    CurrentFormsHooks().drawPicture = RecordPicture;
    // Altitude divisor: a height in centimetres is shown as height * 100 / divisor, so 91440 gives
    // 3000 before any rounding.
    Settings.locale[0] = 3048;
    GameMode = GM_CAREER0;
    // A zeroed record leaves the attack count at 0 and no war event with a target, so a test sees
    // only the entries it writes itself.
    std::memset(MissionRec.bytes, 0, sizeof MissionRec.bytes);
    ClearUIDTable();
    for (RouteMarker& m : RouteMarkers) m = RouteMarker{};
    // Marker() converts metres with this projection, so it has to be in place before a test sets a
    // route marker.
    SharedMapProjection() = {MAP_AREA1.originX, MAP_AREA1.originZ, MAP_AREA1.scale};
  }
  void TearDown() override {
    SetTabPrintObserver(nullptr);
    // The table was given bare pointers to the items, so it is emptied before items_ destroys
    // them.
    ClearUIDTable();
    items_.clear();
    CloseData();
  }

  // A pop-up drawn once: its information box's draw callback over the screen.
  void DrawBox(Sheet* made) {
    // Takes ownership of the sheet, which is gone when this returns; only the recorded prints and
    // pictures remain. A failed ASSERT here leaves this function but not the calling test.
    std::unique_ptr<Sheet> sheet(made);
    ASSERT_NE(sheet, nullptr);
    InfoBoxItem* box = nullptr;
    for (SheetItem* i = sheet->drawn; i != nullptr; i = i->link1)
      if (auto* b = dynamic_cast<InfoBoxItem*>(i)) box = b;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->x, kBox.x);
    EXPECT_EQ(box->y, kBox.y);
    // Emptied just before drawing, so At, Row and the picture checks see this draw alone, even
    // when a test draws several pop-ups.
    printed.clear();
    pictures.clear();
    box->draw(sheet.get(), box);
  }
  // The text printed with its top-left at (dx, dy) from the box's corner, or
  // "<none>"; every print of the boxes has the box's size.
  std::string At(std::int32_t dx, std::int32_t dy) const {
    // If two prints share a position, the later one is returned. The marker text keeps a missing
    // print distinct from an empty one.
    std::string found = "<none>";
    for (const Printed& p : printed)
      if (p.x == kBox.x + dx && p.y == kBox.y + dy) found = p.text;
    return found;
  }
  // All texts on one line of the box, in the order they were printed, which also shows when a line
  // holds more or fewer entries than expected.
  std::vector<std::string> Row(std::int32_t dy) const {
    std::vector<std::string> row;
    for (const Printed& p : printed)
      if (p.y == kBox.y + dy) row.push_back(p.text);
    return row;
  }
  // A world item of the UID at (x, z) metres.
  Item* AddItem(std::uint16_t uid, std::int32_t xMetres, std::int32_t zMetres, std::uint8_t damage = 0) {
    auto item = std::make_unique<Item>();
    // Clears the whole item, so this must come before the fields below are set.
    std::memset(static_cast<void*>(item.get()), 0, sizeof(Item));
    item->uidWord = uid;
    item->X = xMetres * 100;
    item->Z = zMetres * 100;
    item->SetDamageLevel(damage);
    SetItemUID(uid, item.get());
    // items_ keeps each item alive until TearDown, including those a test has dropped from the
    // table with ClearUIDTable. The local pointer is empty after the move, hence the return
    // through back().
    items_.push_back(std::move(item));
    return items_.back().get();
  }
  // Fills a route marker in map units from a place in metres; the height stays in centimetres. The
  // reference lets a test overwrite a field afterwards, as the sheet edge check does with x.
  RouteMarker& Marker(int i, std::uint16_t uid, std::int32_t xMetres, std::int32_t zMetres, std::int32_t heightCm,
                      std::uint8_t action) {
    const MapProjection& p = SharedMapProjection();
    RouteMarker& m = RouteMarkers[i];
    m.uid = uid;
    m.x = MapFromWorld(xMetres * 100, p.originX, p.scale);
    m.z = MapFromWorld(zMetres * 100, p.originZ, p.scale);
    m.y = heightCm;
    m.action = action;
    m.flags = 0;
    return m;
  }
  // Writes only the target UID (offset 0) and the height (offset 6) of a 26-byte marker record.
  // For index 1 the height therefore starts 32 bytes after MR_OBJECTIVE1.
  void SetMarker(int index, std::uint16_t uid, std::int32_t heightCm) {
    std::uint8_t* m = MissionRec.bytes + MR_OBJECTIVE1 + 26 * index;
    Put16At(m, 0, uid);
    Put32At(m, 6, static_cast<std::uint32_t>(heightCm));
  }
  // Each slot starts with three 16-bit words: the target's UID, the file and the size.
  void SetWarEvent(int slot, std::uint16_t target, std::uint16_t file, std::uint16_t size) {
    const int at = MR_WAREVENTS + MR_WAREVENT_SIZE * slot;
    MissionRec.Set16(at, target);
    MissionRec.Set16(at + 2, file);
    MissionRec.Set16(at + 4, size);
  }

  std::vector<std::unique_ptr<Item>> items_;
};

// The title depends on the target, while the number is the route index itself: marker 3 reads as
// 3. 0x1FF is the last UID of the two lowest bands, which get the plain waypoint title.
TEST_F(MapPopupsTest, WaypointTitleByTargetAndName) {
  const TextRef named = UIDTextRef(TEXTSYSTEM, 0x300);
  ASSERT_NE(named, 0);  // the sample names give scenery UID 0x300 a name
  ASSERT_EQ(UIDTextRef(TEXTSYSTEM, 0x301), 0);
  struct Case {
    std::uint16_t uid;
    std::string title;
  } cases[] = {
      {0, WithNumber(TEXT_WAYPOINT, 3)},      // no target
      {0x1FF, WithNumber(TEXT_WAYPOINT, 3)},  // a target of the two lowest bands
      {0x300, TextNow(named)},                // a target with a name
      {0x301, WithNumber(TEXT_WPTITLE, 3)},   // a target without one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uid);
    Marker(3, c.uid, 200000, 250000, 1000, 1);
    DrawBox(MakeWaypointInfoSheet(kBox, &screen, 3));
    EXPECT_EQ(At(0, 400), c.title);
    EXPECT_EQ(printed.front().flags, 0x8010);  // centred
    EXPECT_EQ(printed.front().w, INFOBOX_WIDTH);
    EXPECT_EQ(At(4000, 1520), Plain(3));
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0], 25995);
  }
}

TEST_F(MapPopupsTest, WaypointMapSheetsWithSeparator) {
  // (225000, 265000) m lies on sheets 3 and 5 only.
  Marker(2, 0, 225000, 265000, 0, 1);
  // Sheet numbers start at offset 4000 and step by 640. Each one but the last carries the comma,
  // so sheets 3 and 5 give two different texts, and the label makes three prints.
  DrawBox(MakeWaypointInfoSheet(kBox, &screen, 2));
  EXPECT_EQ(At(640, 2160), TextNow(TEXT_MAPS));
  EXPECT_EQ(At(4000, 2160), WithNumber(TEXT_COMMA, 3));
  EXPECT_EQ(At(4640, 2160), Plain(5));
  EXPECT_EQ(Row(2160).size(), 3u);

  // Map x 0 turns back into the west edge of sheets 1 and 3: on none of them.
  RouteMarker& edge = Marker(2, 0, 200000, 250000, 0, 1);
  edge.x = 0;
  DrawBox(MakeWaypointInfoSheet(kBox, &screen, 2));
  EXPECT_EQ(Row(2160), std::vector<std::string>{TextNow(TEXT_MAPS)});
}

// West edge of sheet 3 at z 250000: x 179569 is on no sheet and 179570 is on sheet 3. A point may
// lie on several sheets, as (235000, 265000) does on 3, 4 and 5, or on none.
TEST_F(MapPopupsTest, PaperSheetsAreStrictlyInside) {
  const std::pair<std::int32_t, std::int32_t> points[] = {{190000, 300000}, {235000, 265000}, {179569, 250000},
                                                          {179570, 250000}, {235931, 250000}, {500000, 50000}};
  const std::vector<int> expected[] = {{1}, {3, 4, 5}, {}, {3}, {4}, {}};
  // The bound must match the length of both arrays, which are paired by index.
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(PaperSheetsHolding(points[k].first, points[k].second), expected[k]);
  }
}

// The figure is the next multiple of 100 strictly above the converted height. 91440 converts to
// exactly 3000 and shows 3100, 91439 falls just short and shows 3000, and -5 is just below zero
// and shows 0. With a zero or negative divisor the height number is rounded unconverted, so 1000
// shows 1100.
TEST_F(MapPopupsTest, WaypointAltitudeRaisedToTheNextHundred) {
  struct Case {
    std::int16_t divisor;
    std::int32_t heightCm, figure;
  } cases[] = {
      {3048, 91440, 3100}, {3048, 0, 100},    {3048, -5, 0},
      {3048, 91439, 3000}, {0, 91440, 91500},  // no divisor in the locale: metres
      {-7, 1000, 1100},                        // nor a negative one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.divisor * 100000 + c.heightCm);
    Settings.locale[0] = static_cast<std::uint16_t>(c.divisor);
    Marker(1, 0, 200000, 250000, c.heightCm, 1);
    DrawBox(MakeWaypointInfoSheet(kBox, &screen, 1));
    EXPECT_EQ(At(640, 2800), TextNow(TEXT_ALTITUDE));
    EXPECT_EQ(At(4000, 2800), WithNumber(TEXT_ALTFIGURE, c.figure));
  }
}

// The action number runs across two lists: 0 to 14 index the first, and from 15 on the second is
// indexed by action - 15, so 21 is its element 6. The cases sit on both sides of the switch.
TEST_F(MapPopupsTest, WaypointActionFromEitherList) {
  const std::pair<int, std::string> cases[] = {{0, ListText(LIST_WPACTIONS0, 0)},
                                               {14, ListText(LIST_WPACTIONS0, 14)},
                                               {15, ListText(LIST_WPACTIONS1, 0)},
                                               {21, ListText(LIST_WPACTIONS1, 6)}};
  for (const auto& [action, text] : cases) {
    SCOPED_TRACE(action);
    Marker(4, 0, 200000, 250000, 0, static_cast<std::uint8_t>(action));
    DrawBox(MakeWaypointInfoSheet(kBox, &screen, 4));
    EXPECT_EQ(At(640, 3440), TextNow(TEXT_ACTION));
    EXPECT_EQ(At(640, 4080), text);
  }
}

// The sheet line follows the same strict edges and comma rule as for waypoints, here from the
// item's world position instead of a marker's map position.
TEST_F(MapPopupsTest, ItemSheetsDamageAndPicture) {
  struct Case {
    std::int32_t x, z;
    std::vector<std::string> sheets;
  } cases[] = {
      {190000, 300000, {Plain(1)}},
      {235000, 265000, {WithNumber(TEXT_COMMA, 3), WithNumber(TEXT_COMMA, 4), Plain(5)}},
      {179569, 250000, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    ClearUIDTable();
    AddItem(0x301, c.x, c.z);
    DrawBox(MakeMapItemInfoSheet(kBox, &screen, 0x301));
    std::vector<std::string> row = Row(2160);
    ASSERT_FALSE(row.empty());
    EXPECT_EQ(row.front(), TextNow(TEXT_MAPS));
    row.erase(row.begin());
    EXPECT_EQ(row, c.sheets);
    for (std::size_t k = 0; k < c.sheets.size(); ++k)
      EXPECT_EQ(At(4000 + 640 * static_cast<int>(k), 2160), c.sheets[k]);
    EXPECT_EQ(At(0, 400), TextNow(TEXT_TARGETONLY));  // a scenery item without a name
    EXPECT_TRUE(pictures.empty());                    // and its band has no picture
  }

  // Pairs of damage level and status element: 0 is its own status, 1 to 5 share the second and 6
  // upwards the third, tried here up to 31.
  const std::pair<int, int> damage[] = {{0, 0}, {1, 1}, {5, 1}, {6, 2}, {31, 2}};
  for (const auto& [level, element] : damage) {
    SCOPED_TRACE(level);
    ClearUIDTable();
    AddItem(0x300, 190000, 300000, static_cast<std::uint8_t>(level));
    DrawBox(MakeMapItemInfoSheet(kBox, &screen, 0x300));
    EXPECT_EQ(At(0, 400), TextNow(UIDTextRef(TEXTSYSTEM, 0x300)));
    EXPECT_EQ(At(640, 1520), TextNow(TEXT_STATUS));
    EXPECT_EQ(At(4000, 1520), ListText(LIST_DAMAGESTATUS, element));
  }
}

// The picture does not follow from the UID's high byte alone: 3456 (0x0D80) and 3330 (0x0D02)
// share it but draw different pictures. Where no fixed title is listed, the UID's own name is
// expected, and the target-only title if it has none.
TEST_F(MapPopupsTest, ItemPictureAndTitleByBand) {
  struct Case {
    std::uint16_t uid;
    FileNum picture;  // 0xFFFF none
    TextRef title;    // 0: the target-only title
  } cases[] = {
      {3952, 25993, TEXT_TANKS}, {3840, 25993, TEXT_TANKS}, {640, 25995, TEXT_TRUCKS}, {3712, 25992, TEXT_AAASITE},
      {3136, 25991, 0},          {3456, 25990, 0},          {3330, 25994, 0},          {0x600, 0xFFFF, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uid);
    ClearUIDTable();
    AddItem(c.uid, 190000, 300000);
    DrawBox(MakeMapItemInfoSheet(kBox, &screen, c.uid));
    EXPECT_EQ(pictures, c.picture == 0xFFFF ? std::vector<FileNum>{} : std::vector<FileNum>{c.picture});
    const TextRef title = c.title != 0 ? c.title : UIDTextRef(TEXTSYSTEM, c.uid);
    EXPECT_EQ(At(0, 400), TextNow(title != 0 ? title : TEXT_TARGETONLY));
  }
}

// The attack count is set for every mode, so an empty row in the other two comes from the mode and
// not from a zero count.
TEST_F(MapPopupsTest, AircraftRowOnlyInTheThirdCareer) {
  MissionRec.Set32(MR_ATTACKCOUNT, 6);
  for (const std::uint8_t mode : {GM_CAREER3, GM_CAREER0, GM_CAREER1}) {
    SCOPED_TRACE(int(mode));
    GameMode = mode;
    ClearUIDTable();
    AddItem(3136, 190000, 300000);
    DrawBox(MakeMapItemInfoSheet(kBox, &screen, 3136));
    if (mode == GM_CAREER3) {
      EXPECT_EQ(At(640, 2800), TextNow(TEXT_TNKAIRCRAFT));
      EXPECT_EQ(At(4000, 2800), Plain(6));
    } else {
      EXPECT_TRUE(Row(2800).empty());
    }
  }
}

// The size and type rows appear only for an item that is the target of a war event. The first slot
// naming it is used: 3953 shows size 9 from slot 5, not 1 from slot 7.
TEST_F(MapPopupsTest, WarEventTargetsShowSizeAndType) {
  AddItem(640, 190000, 300000);
  AddItem(641, 190000, 300000);
  AddItem(3953, 190000, 300000);
  SetWarEvent(2, 641, 31288, 4);
  SetWarEvent(5, 3953, 31287, 9);
  SetWarEvent(7, 3953, 31288, 1);  // a later slot of the same target is not read

  // Item 640 is in the truck band like 641, yet without a war event it gets neither row.
  DrawBox(MakeMapItemInfoSheet(kBox, &screen, 640));  // no war event
  EXPECT_TRUE(Row(2800).empty());
  EXPECT_TRUE(Row(3440).empty());

  DrawBox(MakeMapItemInfoSheet(kBox, &screen, 641));
  EXPECT_EQ(At(640, 2800), TextNow(TEXT_SIZE));
  EXPECT_EQ(At(4000, 2800), Plain(4));
  EXPECT_EQ(At(640, 3440), TextNow(TEXT_TYPE));
  EXPECT_EQ(At(4000, 3440), TextNow(TEXT_TRUCKS));

  DrawBox(MakeMapItemInfoSheet(kBox, &screen, 3953));
  EXPECT_EQ(At(4000, 2800), Plain(9));
  EXPECT_EQ(At(4000, 3440), TextNow(TEXT_TANKS));
}

// The target decides the layout. A patrol has its action at 2160 and altitude at 2800; an attack
// puts the target's title at 2160 and moves these to 3200 and 3840. The title counts from one, so
// marker 1 reads as 2, unlike a route waypoint's.
TEST_F(MapPopupsTest, MarkerPatrolOrAttack) {
  // Marker 1 on a free point: a patrol, the height one row up.
  Settings.locale[0] = 10000;
  // With divisor 10000, a height of 100000 gives exactly 1000.
  SetMarker(1, 0, 100000);
  DrawBox(MakeMarkerInfoSheet(kBox, &screen, 1));
  EXPECT_EQ(pictures, std::vector<FileNum>{25995});
  EXPECT_EQ(At(0, 400), WithNumber(TEXT_WPTITLE, 2));
  EXPECT_EQ(At(640, 1520), TextNow(TEXT_TARGET));
  EXPECT_EQ(At(4000, 1520), TextNow(TEXT_TARGETNONE));
  EXPECT_EQ(At(640, 2160), TextNow(TEXT_TNKACTION));
  EXPECT_EQ(At(4000, 2160), TextNow(TEXT_TNKPATROL));
  EXPECT_EQ(At(640, 2800), TextNow(TEXT_ALTITUDE));
  EXPECT_EQ(At(4000, 2800), WithNumber(TEXT_ALTFIGURE, 1000));

  // Snapped to an anti-aircraft site: an attack, the height further down.
  Settings.locale[0] = 3048;
  // 100000 * 100 / 3048 is 3280.8 and shows as 3280: marker heights drop the fraction and are not
  // raised to the next hundred as waypoint heights are.
  SetMarker(1, 3712, 100000);
  DrawBox(MakeMarkerInfoSheet(kBox, &screen, 1));
  EXPECT_EQ(At(640, 2160), TextNow(TEXT_AAASITE));
  EXPECT_EQ(At(640, 3200), TextNow(TEXT_TNKACTION));
  EXPECT_EQ(At(4000, 3200), TextNow(TEXT_ATTACK));
  EXPECT_TRUE(Row(2800).empty());
  EXPECT_EQ(At(4000, 3840), WithNumber(TEXT_ALTFIGURE, 3280));

  // Marker 0 on a band-2816 item reads as a patrol; on a named item, its name.
  SetMarker(0, 2816, 0);
  DrawBox(MakeMarkerInfoSheet(kBox, &screen, 0));
  EXPECT_EQ(At(0, 400), WithNumber(TEXT_WPTITLE, 1));
  EXPECT_EQ(At(4000, 2160), TextNow(TEXT_TNKPATROL));
  SetMarker(0, 0x300, 0);
  DrawBox(MakeMarkerInfoSheet(kBox, &screen, 0));
  EXPECT_EQ(At(640, 2160), TextNow(UIDTextRef(TEXTSYSTEM, 0x300)));
  EXPECT_EQ(At(4000, 3200), TextNow(TEXT_ATTACK));

  // No divisor in the locale: metres, never a division by zero.
  Settings.locale[0] = 0;
  SetMarker(1, 0, 12345);
  DrawBox(MakeMarkerInfoSheet(kBox, &screen, 1));
  EXPECT_EQ(At(4000, 2800), WithNumber(TEXT_ALTFIGURE, 12345));
}

// Tries one click near the box's corner and one far across the screen; both must close the pop-up.
TEST_F(MapPopupsTest, AnyClickClosesThePopup) {
  AddItem(0x300, 190000, 300000);
  for (const ScreenXY click : {ScreenXY{kBox.x + 5000, kBox.y + 4000}, ScreenXY{25000, 18000}}) {
    SCOPED_TRACE(click.x);
    auto* root = new Sheet;
    AttachChildSheet(nullptr, root, screen);
    Sheet* popup = MakeMapItemInfoSheet(kBox, &screen, 0x300);
    ASSERT_NE(popup, nullptr);
    // The pop-up draws in a window it holds itself, not in the screen window it was made with.
    EXPECT_EQ(popup->window, &static_cast<MapInfoSheet*>(popup)->ownWindow);
    ChildSheet(root, popup);
    Frame();
    ASSERT_EQ(Launch.current, popup);
    EXPECT_FALSE(Row(1520).empty());  // drawn with the frame
    *MousePosition() = click;
    // The mouse position is set before the button event is posted, and the next frame has to
    // handle the click and detach the pop-up from its parent.
    PostInputEvent(KeyTests, {KEYCODE_LEFTMOUSE, 0, KEYHIT});
    Frame();
    EXPECT_EQ(root->child, nullptr);
    // Ends the turn with no sheet open, so the next one can attach a fresh root.
    CloseAllSheets();
  }
}

}  // namespace
