// mkbadcampaigns: campaigns that the loader must refuse, made into the build
// tree for tests (never into the data set), with one good campaign and a
// "default" mission directory beside them so that the directory can stand
// for MISSIONS:
//   CGOOD        loads
//   CNOHEAD      no header file
//   CNOPILOTS    no pilots file
//   CSHORTHDR    a header file of 1000 bytes
//   CSHORTPIL    a pilots file of 3000 bytes
//   CSHORTDIR    a DIR.DIR that stops before the pilots' slot
//   CLENZERO     length word 0
//   CRANK9       starting rank 9
//   CNOTERM      every text and pilot name fills its field without a NUL
//   CLONGNAME11  a good campaign under a name of 11 characters
// and mission directories for the file sheets:
//   default      test.bf, titled
//   MEMPTY       no battlefield file
//   MMANY        13 battlefields b01.bf to b13.bf; b02.bf has no title
//   MLONG        one battlefield under a name of 13 characters, longname13.bf
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "campaign/campaignwrite.h"

namespace cw = campaignwrite;

namespace {

cw::CampaignSource Good(const std::string& title) {
  cw::CampaignSource s;
  s.startRank = 1;
  s.goalKind = 1;
  s.goalAirKills = 10;
  s.length = 5;
  s.value = 1234;
  s.title = title;
  s.description1 = "A campaign made for tests.";
  s.description2 = "Its second description.";
  s.endWon = "Won.";
  s.endLost = "Lost.";
  s.pilotName = "Test Pilot";
  s.news = "Test news.";
  s.side = 1;
  for (int i = 0; i < cw::PILOT_COUNT; i++) {
    s.pilots[static_cast<std::size_t>(i)].image = cw::PilotImage(i % 6, i % 4, i % 7, i % 5, i, 0);
    s.pilots[static_cast<std::size_t>(i)].name = "Pilot " + std::to_string(i + 1);
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkbadcampaigns <output directory>\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  std::error_code ec;
  std::string why;
  bool ok = true;
  // Each campaign afresh: a file that this run leaves out must not survive.
  auto make = [&](const char* name, const cw::CampaignSource& s) {
    std::filesystem::remove_all(out / name, ec);
    ok = ok && cw::WriteCampaignDirectory(out / name, s, &why);
  };

  make("CGOOD", Good("A good campaign"));
  cw::CampaignSource s = Good("No header");
  s.writeHeader = false;
  make("CNOHEAD", s);
  s = Good("No pilots");
  s.writePilots = false;
  make("CNOPILOTS", s);
  s = Good("Short header");
  s.headerBytes = 1000;
  make("CSHORTHDR", s);
  s = Good("Short pilots");
  s.pilotsBytes = 3000;
  make("CSHORTPIL", s);
  s = Good("Short DIR.DIR");
  s.dirDirSlots = cw::SLOT_PILOTS;
  make("CSHORTDIR", s);
  s = Good("Length zero");
  s.length = 0;
  make("CLENZERO", s);
  s = Good("Rank nine");
  s.startRank = 9;
  make("CRANK9", s);
  s = Good(std::string(cw::H_TITLE_SIZE, 'T'));
  s.terminateTexts = false;
  s.description1 = std::string(cw::H_DESCRIPTION1_SIZE, 'D');
  s.description2 = std::string(cw::H_DESCRIPTION2_SIZE, 'd');
  s.endWon = std::string(cw::H_END_WON_SIZE, 'W');
  s.endLost = std::string(cw::H_END_LOST_SIZE, 'L');
  s.pilotName = std::string(cw::H_PILOT_NAME_SIZE, 'P');
  for (cw::CampaignPilot& p : s.pilots) p.name = std::string(cw::PILOT_NAME_SIZE, 'N');
  make("CNOTERM", s);
  make("CLONGNAME11", Good("Eleven characters"));

  // The directory as MISSIONS: its DIR.DIR, and the mission directories.
  auto dirdir = [](const std::vector<std::string>& names) {
    std::vector<std::uint8_t> d(cw::DIRDIR_SLOT_SIZE * names.size(), 0);
    for (std::size_t k = 0; k < names.size(); k++) {
      for (std::size_t i = 0; i < names[k].size() && i < cw::DIRDIR_NAME_MAX; i++) {
        d[k * cw::DIRDIR_SLOT_SIZE + i] = static_cast<std::uint8_t>(names[k][i]);
      }
    }
    return d;
  };
  struct Field {
    std::string file, title;
  };
  auto missions = [&](const char* name, const std::vector<Field>& fields) {
    const std::filesystem::path dir = out / name;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir, ec);
    std::vector<std::string> names = {"DIR.DIR"};
    for (const Field& f : fields) {
      names.push_back(f.file);
      ok = ok && cw::detail::WriteBytes(dir / f.file,
                                        cw::TextOnlyBattlefieldBytes(f.title, "About " + f.file + ".", "", 0), &why);
    }
    ok = ok && cw::detail::WriteBytes(dir / "DIR.DIR", dirdir(names), &why);
  };
  if (ok) ok = cw::detail::WriteBytes(out / "DIR.DIR", dirdir({"DIR.DIR"}), &why);
  missions("default", {{"test.bf", "A test battlefield"}});
  missions("MEMPTY", {});
  std::vector<Field> many;
  for (int i = 1; i <= 13; i++) {
    char n[4];
    std::snprintf(n, sizeof n, "%02d", i);
    many.push_back({std::string("b") + n + ".bf", i == 2 ? std::string() : std::string("Battlefield ") + n});
  }
  missions("MMANY", many);
  missions("MLONG", {{"longname13.bf", "A long file name"}});
  if (!ok) {
    std::fprintf(stderr, "mkbadcampaigns: %s\n", why.c_str());
    return 1;
  }
  return 0;
}
