// The data kit's shape assembler and checker, and the sample shapes read by
// the program's own load pass.
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "3d/animdata.h"
#include "3d/simlink.h"
#include "H/shapeops.h"
#include "manifest.h"
#include "shapefixture.h"

namespace {

using namespace shapeops;

// Assembles and checks a source; "" when accepted, else "line: text".
std::string Verdict(const std::string& source, const std::set<int>& known = {80, 81}) {
  mkshape::Assembled shape;
  mkshape::Diagnostic why;
  if (!mkshape::AssembleText(source, "bad.shp", shape, why) || !mkshape::CheckShape(shape, known, why)) {
    return std::to_string(why.line) + ": " + why.text;
  }
  return "";
}

TEST(ShapeKitTest, TheCheckerRefusesEachFaultAtItsLine) {
  struct Case {
    const char* source;
    const char* verdict;  // "line: start of the text"
  };
  const Case cases[] = {
      {"dolineno 0, 0\n.byte 0\n", "2: unknown opcode byte 0"},
      {"doretno\n.byte 148\n", "2: unknown opcode byte 148"},
      {"dolineno 0, 0\n.byte 230\n", "2: unknown opcode byte 230"},
      {"dolineno 0, 0\ndonopno\ndoretno\n", "2: opcode donopno ends the program"},
      {"dolineno 0, 0\ndogroupno 80, 0, 0, 0, 0\ndoretno\n", "2: opcode dogroupno ends the program"},
      {"dolineno 0, 0\n.byte 58, 12\ndoretno\n", "2: dotextureonno: operand byte not doimagemapno"},
      {"doswitchno 2\ndolineno 0, 0\ndoretno\n", "1: doswitchno lands on offset 27"},
      {"doswitchno 0\ndoretno\n", "1: doswitchno with n = 0"},
      {"dolineno 0, 0\ndoifcaseno 4\ndoretno\n", "2: doifcaseno with n = 0"},
      {"dolineno 0, 0\n.byte 26, 24, 0\ndoretno\n", "2: a jump to offset 24, which is no instruction"},
      {"top: dolineno 0, 0\ndoifcrossno 0, 0, 0, top\ndoretno\n", "2: a jump backward"},
      {"dolineno 0, 0\ndopointno 300, 0, 0, 0\ndoretno\n", "2: point index 300 is 300 or more"},
      {"dolineno 0, 0\ndonpointsno 299, 1, 1, 1, 2, 2, 2\ndoretno\n", "2: points run past index 299"},
      {"dolineno 0, 0\ndopolygonno 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 "
       "31 32\n"
       "doretno\n",
       "2: a polygon of 33 vertices"},
      {"dolineno 0, 0\ndocreateipolyno -512\ndoretno\n", "2: image map -512 beyond 511"},
      {"dolineno 0, 0\ndosetcolourno 27, 3\ndoretno\n", "2: animation byte 27 beyond 26"},
      {".group\ndogroupno 80, 0, 0, 0, 0\ndogroupno 82, 0, 0, 0, 0\ndoretno\n", "3: unknown member shape 82"},
      {".group\ndrawbetween m, 10, 100\nm: dogroupno 80, 0, 0, 0, 0\ndoretno\n",
       "2: the first level must begin at a depth of 0"},
      {".group\ndogroupno 80, 0, 0, 0, 0\ndolineno 0, 0\n", "3: a group's members must end with doretno"},
      {".group\ndrawbetween m, 0, 100\ndogroupno 81, 0, 0, 0, 0\nm: dogroupno 80, 0, 0, 0, 0\ndoretno\n",
       "2: the first level must jump to the first member"},
      {".type 10\n.launcher 41 0 0 0\n.launcher 41 0 0 0\ndoretno\n",
       "2: a shape of type 10 takes exactly one launcher"},
      {".type 13\n.launcher 1 0 0 0\n.launcher 1 0 0 0\n.launcher contact 0 0 0\ndoretno\n",
       "4: a shape of type 13 takes at most two launchers"},
      {".type 1\n.launcher 40 0 0 0\n.launcher 40 0 0 0\n.launcher 40 0 0 0\n.launcher 40 0 0 0\n"
       ".launcher contact 0 0 0\n.launcher 40 0 0 0\ndoretno\n",
       "7: a fifth weapon launcher"},
      // The assembler's own refusals.
      {"dolineno 0\n", "1: dolineno takes 2 operands"},
      {"doretno\ndoplaneno 1\n", "2: unknown opcode doplaneno"},
      {"dogotono nowhere\n", "1: unknown label nowhere"},
      {".point a 0 0 0\n.point a 1 1 1\n", "2: point defined twice: a"},
      {"doretno\ndorelpolyno 0, 9, 1\n", "2: point 9 lies too far"},
  };
  for (const Case& c : cases) {
    const std::string v = Verdict(c.source);
    EXPECT_EQ(v.rfind(c.verdict, 0), 0u) << c.source << "gave: " << v;
  }
}

TEST(ShapeKitTest, TheHeaderIsComputed) {
  mkshape::Assembled s;
  mkshape::Diagnostic why;
  ASSERT_TRUE(
      mkshape::AssembleText(".type 1\n.strength 9\n.damage 3\n.flags 2\n"
                            ".point a 100 -300 0\n.point b 0 0 40000\n"
                            ".launcher contact 0 -300 0\n"
                            "points\ndopolygonno a b a\ndoretno\n",
                            "h.shp", s, why))
      << why.Format();
  auto w = [&](int at) {
    return static_cast<std::uint8_t>(s.bytes[at]) | (static_cast<std::uint8_t>(s.bytes[at + 1]) << 8);
  };
  EXPECT_EQ(w(0), static_cast<int>(s.bytes.size()));
  EXPECT_EQ(static_cast<std::uint8_t>(s.bytes[3]), 0x40 | 0x02 | 0x01);  // class 1 (40000 > 32767), launchers
  EXPECT_EQ(w(4), 2500);                                                 // radius 40000 / 16
  EXPECT_EQ(w(8), 1);                                                    // type
  EXPECT_EQ(w(10), 7);                                                   // 100 / 16 rounded up
  EXPECT_EQ(w(12), 19);                                                  // 300 / 16 rounded up
  EXPECT_EQ(w(14), 2500);
  EXPECT_EQ(w(16), 20);  // main program at the first instruction
  EXPECT_EQ(w(18), 20);  // alternative = main without a damage model
  EXPECT_EQ(w(20), 0x0309);
  // Coordinates are stored shifted down by the class: 40000 >> 2.
  EXPECT_EQ(w(22 + 1 + 4 + 6 + 4), 10000);
  // The launcher list follows the program and is ended by doretno.
  const int list = w(6) + 2;
  EXPECT_EQ(static_cast<std::uint8_t>(s.bytes[list]), OpByte(dolauncherno));
  EXPECT_EQ(static_cast<std::uint8_t>(s.bytes[list + 8]), OpByte(doretno));
  EXPECT_TRUE(mkshape::CheckShape(s, {}, why)) << why.Format();
}

// The sample set's shapes with their manifest.
class SampleShapeTest : public SampleDataTest {
 protected:
  void SetUp() override {
    SampleDataTest::SetUp();
    std::string why;
    ASSERT_TRUE(mkdata::ReadManifest(std::string(SKYDUEL_SOURCE_DIR) + "/data/shapes/manifest", manifest, &why)) << why;
  }
  mkdata::Manifest manifest;
};

std::map<std::string, int> ShapeConstants() {
  std::ifstream in(std::string(SKYDUEL_SOURCE_DIR) + "/src/H/bftypes.h");
  std::stringstream text;
  text << in.rdbuf();
  const std::string all = text.str();
  const std::string body =
      all.substr(all.find("enum ShapeNum"), all.find("};", all.find("enum ShapeNum")) - all.find("enum ShapeNum"));
  std::map<std::string, int> out;
  std::regex line(R"((SHAPE_\w+) = (\d+))");
  for (std::sregex_iterator it(body.begin(), body.end(), line), end; it != end; ++it)
    out[(*it)[1]] = std::stoi((*it)[2]);
  return out;
}

// Shapes the weapons and their effects launch or hit by number, which have
// no ShapeNum constant yet: the transients, the ground objects by the effect
// of their destruction, and the column.
const std::set<int> kEffectShapes = {34, 44, 45, 46,  47,  48,  52,  54,  57,  74,  75,  78,  89,  95, 96,
                                     97, 98, 99, 100, 108, 117, 125, 127, 133, 136, 139, 142, 145, 177};

TEST_F(SampleShapeTest, EverySampleShapeBuildsAndPassesBothWalks) {
  const std::set<int> known = mkshape::ShapesOfManifest(std::string(SKYDUEL_SOURCE_DIR) + "/data/shapes/manifest");
  std::set<int> numbers = kEffectShapes;
  for (const auto& [name, value] : ShapeConstants()) numbers.insert(value);
  int shapes = 0;
  for (const mkdata::Entry& e : manifest.entries) {
    if (e.writer != "tool:shape" || (e.file >> 8) != 0x6F) continue;
    const int n = e.file - 0x6F00;
    ++shapes;
    EXPECT_GE(n, 1);
    EXPECT_LE(n, 255);
    EXPECT_TRUE(numbers.count(n)) << n << " has no ShapeNum constant";
    mkshape::Assembled s;
    mkshape::Diagnostic why;
    ASSERT_TRUE(mkshape::Assemble(e.source, s, why)) << why.Format();
    EXPECT_TRUE(mkshape::CheckShape(s, known, why)) << why.Format();
    EXPECT_EQ(FatalText([&] { LoadShape(Shapes(), n); }), "") << e.source;
    // The load pass marked what it needs, and the animation data lays out.
    AirItem item{};
    ItemBaseInit(item);
    item.SetClassCode(ICC_AIR);
    item.shape = static_cast<std::uint16_t>(n);
    EXPECT_EQ(FatalText([&] { NewAnimData(item, 2); }), "") << e.source;
    FreeAnimData(item.AnimData);
  }
  EXPECT_GT(shapes, 40);
  LoadWantedShapes(Shapes());
  LoadWantedImageMaps(ImageMaps());
  // The textured polygons' image maps (billboards fetch theirs when drawn).
  for (int i : {2, 5, 262}) EXPECT_TRUE(ImageMapLoaded(ImageMaps(), i)) << i;
}

TEST_F(SampleShapeTest, TheSampleSetHasWhatTheWorldAsksFor) {
  const std::map<std::string, int> c = ShapeConstants();
  // The biplane: type 1, six contact points, two fixed guns (kind 0: the
  // pilot's, which no gunner aims) and an emitter, a wreck.
  const ShapeHeader* plane = GetShapeHeader(Shapes(), c.at("SHAPE_CAMEL"));
  EXPECT_EQ(plane->type, 1);
  EXPECT_NE(plane->altOffset, plane->mainOffset);
  int contacts = 0, guns = 0, emitters = 0;
  for (int i = 0; const std::uint8_t* l = GetLauncherPos(c.at("SHAPE_CAMEL"), i); ++i) {
    contacts += l[0] == LAUNCHER_CONTACT;
    emitters += l[0] == LAUNCHER_EMITTER;
    guns += l[0] == 0;
  }
  EXPECT_EQ(contacts, 6);
  EXPECT_EQ(guns, 2);
  EXPECT_EQ(emitters, 1);
  // The sky: large, type 6, a dusk-and-dawn program of its own.
  const ShapeHeader* sky = GetShapeHeader(Shapes(), 146);
  EXPECT_EQ(sky->type, 6);
  EXPECT_GE(sky->radius * 16, 500000);
  EXPECT_EQ(ShapeClass(*sky), 2);
  EXPECT_NE(sky->altOffset, sky->mainOffset);
  EXPECT_EQ(GetShapeHeader(Shapes(), c.at("SHAPE_WINDSOCK"))->type, 9);
  EXPECT_EQ(GetShapeHeader(Shapes(), c.at("SHAPE_AAGUN"))->type, 10);
  EXPECT_EQ(LauncherCount(c.at("SHAPE_AAGUN")), 1);
  EXPECT_EQ(ShapeClass(*GetShapeHeader(Shapes(), c.at("SHAPE_AERODROME"))), 3);
  EXPECT_TRUE(ShapeLoaded(Shapes(), 231) || GetShapeHeader(Shapes(), 231) != nullptr);
  // Every cockpit shape of the plane types exists.
  for (int n = 1; n <= 24; ++n) EXPECT_EQ(FatalText([&] { GetShapeHeader(Shapes(), n); }), "") << n;
}

TEST_F(SampleShapeTest, TheWeaponsShapesCarryWhatTheirEffectsNeed) {
  // Every shape a launch or a hit names is in the set.
  for (int n : {25,  30,  32,  34,  37,  38,  40,  41,  42,  44,  45,  46,  47,  48,  52,  53,  54,  56,  57,  74,
                75,  76,  77,  78,  83,  84,  85,  86,  95,  96,  97,  98,  99,  100, 108, 117, 120, 125, 126, 127,
                131, 132, 133, 135, 136, 137, 138, 139, 140, 141, 142, 144, 145, 147, 149, 150, 177, 231})
    EXPECT_EQ(FatalText([&] { GetShapeHeader(Shapes(), n); }), "") << n;
  // A bullet can destroy what it hits; a bomb's blast destroys anything
  // destructible; a target of strength 0 could never be destroyed.
  EXPECT_GT(ShapeStrength(53), 0);
  EXPECT_EQ(ShapeStrength(56), 63);
  for (int n : {75, 76, 77, 78, 95, 96, 97, 98, 99, 100, 108, 117, 120, 125, 126, 127, 136, 147, 177})
    EXPECT_GT(ShapeStrength(n), 0) << n;
  // Transients whose steps keep a frame counter have the counter word after
  // the flags byte; a runner keeps its shelter's position as well.
  for (int n : {30, 32, 34, 40, 41, 44, 52, 54, 132, 133, 135, 137, 138, 139, 145}) EXPECT_GE(AnimDataSize(n), 3) << n;
  EXPECT_GE(AnimDataSize(38), 13);
  // The sinking balloons and the shelter take the set-ups that animate them;
  // the wreck of a blown-up aircraft reads an aircraft's animation data.
  for (int n : {76, 77}) EXPECT_EQ(GetShapeHeader(Shapes(), n)->type, 8) << n;
  EXPECT_EQ(GetShapeHeader(Shapes(), 141)->type, 7);
  EXPECT_EQ(GetShapeHeader(Shapes(), 126)->type, 7);
  EXPECT_EQ(GetShapeHeader(Shapes(), 149)->type, 1);
  EXPECT_GT(GetShapeHeader(Shapes(), 126)->halfY, 0);  // lifts the fragments of its bursts
  // The column: a group whose vehicles are all vital members, each a target.
  Item column{};
  ItemBaseInit(column);
  column.shape = 89;
  NewAnimData(column, 0);
  int targets = 0;
  for (std::int32_t x, y, z; GroupMemberLauncherCount(column, targets, x, y, z);) ++targets;
  EXPECT_EQ(targets, 5);
  EXPECT_EQ(AllMembersDestroyed(column), 0);
  FreeAnimData(column.AnimData);
}

}  // namespace
