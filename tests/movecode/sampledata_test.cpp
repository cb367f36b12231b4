// Every aircraft type's shapes and texts are in the sample data's sources.
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "3d/lstream.h"
#include "movecode/formation.h"
#include "movecode/simfixture.h"

namespace {

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Shape numbers of the shape manifest (files 0x6F00 + n).
std::set<int> ManifestShapes() {
  std::set<int> shapes;
  std::istringstream lines(ReadFile(std::filesystem::path(SKYDUEL_SOURCE_DIR) / "data/shapes/manifest"));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("0x6F", 0) != 0 || line.size() < 6) continue;
    const int n = std::stoi(line.substr(4, 2), nullptr, 16);
    if (n != 0) shapes.insert(n);
  }
  return shapes;
}

// TextRefs the text sources give a text, by number or by a reserved name.
std::set<int> DefinedTexts() {
  std::set<int> refs;
  std::map<std::string, int> reserved;
  const std::filesystem::path dir = std::filesystem::path(SKYDUEL_SOURCE_DIR) / "data/text";
  const std::regex reserve(R"(^reserve\s+(\w+)\s+@(0x[0-9A-Fa-f]+|\d+))");
  const std::regex numbered(R"(^(?:list\s+)?\w+\s+@(0x[0-9A-Fa-f]+|\d+))");
  const std::regex named(R"(^(\w+)\s*:)");
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".txt") continue;
    std::istringstream lines(ReadFile(entry.path()));
    std::string line;
    std::smatch m;
    while (std::getline(lines, line)) {
      if (std::regex_search(line, m, reserve))
        reserved[m[1]] = static_cast<int>(std::stol(m[2], nullptr, 0));
      else if (std::regex_search(line, m, numbered))
        refs.insert(static_cast<int>(std::stol(m[1], nullptr, 0)));
      else if (std::regex_search(line, m, named))
        names.insert(m[1]);
    }
  }
  for (const auto& [name, value] : reserved)
    if (names.count(name)) refs.insert(value);
  return refs;
}

TEST(SampleData, EveryTypeRecordHasItsShapesAndName) {
  const std::set<int> shapes = ManifestShapes();
  const std::set<int> texts = DefinedTexts();
  for (int t = 0; t < AIRCRAFT_TYPE_COUNT; ++t) {
    const AircraftType& type = AircraftTypeOf(t);
    EXPECT_TRUE(shapes.count(type.shape)) << "type " << t << " shape " << +type.shape;
    EXPECT_TRUE(texts.count(type.nameText)) << "type " << t << " name " << +type.nameText;
    if (t >= 22) continue;
    for (std::int16_t c : type.cockpitShapes) EXPECT_TRUE(shapes.count(c)) << "type " << t << " cockpit " << c;
    EXPECT_TRUE(shapes.count(type.shadowShape));
  }
}

TEST(SampleData, FormationNamesAndTallyListsExist) {
  FormationTableInit();
  const std::set<int> texts = DefinedTexts();
  for (int n = 0; n < FORMATION_COUNT; ++n) {
    EXPECT_TRUE(texts.count(FlightFormationTable[n]->name)) << n;
    EXPECT_TRUE(texts.count(WingFormationTable[n]->name)) << n;
  }
  for (int list : {8705, 8960, 10752, 10753}) EXPECT_TRUE(texts.count(list)) << list;
  for (int notice : {1115, 1125, 1126, 1127, 1128}) EXPECT_TRUE(texts.count(notice)) << notice;
}

}  // namespace

namespace {

// A multiplayer flight never pushes the aircraft back from its region's
// edge (every machine must move it alike): the multiplayer battlefield keeps
// every place it names well inside the middle of landscape region B, twice
// the push's distance from each edge.
TEST(SampleData, TheMultiplayerBattlefieldKeepsToTheMiddleOfRegionB) {
  const std::string text = ReadFile(std::filesystem::path(SKYDUEL_SOURCE_DIR) / "data/battlefields/multiplayer.bf");
  const LandStream stream{};
  const RegionBounds& b = stream.regionB;
  constexpr std::int32_t kPushEdge = 0xC0000;
  const std::regex place(R"(Abs\s*\{\s*X\s+(-?\d+)\s*,\s*Y\s+[^,]+,\s*Z\s+(-?\d+))");
  int places = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), place); it != std::sregex_iterator(); ++it) {
    const std::int64_t x = std::stoll((*it)[1]), z = std::stoll((*it)[2]);
    ++places;
    EXPECT_GT(x, b.minX + 2 * kPushEdge) << it->str();
    EXPECT_LT(x, b.maxX - 2 * kPushEdge) << it->str();
    EXPECT_GT(z, b.minZ + 2 * kPushEdge) << it->str();
    EXPECT_LT(z, b.maxZ - 2 * kPushEdge) << it->str();
  }
  EXPECT_GT(places, 10) << "the battlefield's places were read";
}

}  // namespace
