// mkcampaign's source reader: the input is a directory source. A refusal
// names its line; a source that is taken makes its directory from
// battlefields the harness puts where the source says (each file's bytes its
// own), and the directory made must hold every battlefield as it was read,
// under the name its DIR.DIR gives it, and a campaign's files at their sizes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "campaignsrc.h"
#include "fuzz/fuzzdir.h"

namespace {

namespace fs = std::filesystem;
namespace cw = campaignwrite;

void Check(bool ok, const std::string& what) {
  if (ok) return;
  std::fprintf(stderr, "campaignsrc fuzz: %s\n", what.c_str());
  std::abort();
}

std::vector<std::uint8_t> Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  mkcampaign::DirectorySource src;
  std::string why;
  if (!mkcampaign::ParseDirectorySource(text, src, &why)) {
    Check(why.rfind("line ", 0) == 0, "a refusal without its line: " + why);
    return 0;
  }
  Check(!src.battlefields.empty(), "taken without a battlefield");
  Check(!src.campaign || src.battlefields.size() == 1, "a campaign of more than one battlefield");
  const cw::CampaignSource& h = src.header;
  if (src.campaign) {
    Check(h.title.size() < cw::H_TITLE_SIZE && h.pilotName.size() < cw::H_PILOT_NAME_SIZE &&
              h.description1.size() < cw::H_DESCRIPTION1_SIZE && h.description2.size() < cw::H_DESCRIPTION2_SIZE &&
              h.endWon.size() < cw::H_END_WON_SIZE && h.endLost.size() < cw::H_END_LOST_SIZE,
          "a header text longer than its field");
    for (const cw::CampaignPilot& p : h.pilots)
      Check(!p.name.empty() && p.name.size() < cw::PILOT_NAME_SIZE, "a pilot name that does not fit");
  }

  const fs::path root = fs::path(fuzz::Root());
  const fs::path fields = root / "fields";
  const fs::path out = root / (src.campaign ? "CFUZZ" : "MFUZZ");
  std::error_code ec;
  fs::remove_all(fields, ec);
  fs::remove_all(out, ec);
  // Each battlefield's bytes are its path, so that one file never stands for another.
  for (const std::string& rel : src.battlefields) fuzz::PutFile((fields / rel).string(), rel);
  if (!mkcampaign::MakeDirectory(src, fields.string(), out.string(), &why)) return 0;

  const std::vector<std::uint8_t> list = Read(out / "DIR.DIR");
  auto slotName = [&](std::size_t slot) {
    const std::size_t at = cw::DIRDIR_SLOT_SIZE * slot;
    std::string name;
    for (std::size_t i = at; i < at + cw::DIRDIR_NAME_MAX && i < list.size() && list[i] != 0; ++i)
      name += static_cast<char>(list[i]);
    return name;
  };
  for (std::size_t i = 0; i < src.battlefields.size(); ++i) {
    const std::string& rel = src.battlefields[i];
    const std::string name = slotName(i + 1);
    Check(name == fs::path(rel).filename().string(), "DIR.DIR names " + name + " for " + rel);
    const std::vector<std::uint8_t> bytes = Read(out / name);
    Check(std::string(bytes.begin(), bytes.end()) == rel, "the file " + name + " is not " + rel);
  }
  if (src.campaign) {
    Check(list.size() == cw::DIRDIR_SLOT_SIZE * cw::DIRDIR_SLOTS, "a campaign's DIR.DIR size");
    Check(Read(out / h.headerFile).size() == cw::HEADER_SIZE, "the header's size");
    Check(Read(out / h.pilotsFile).size() == cw::PILOTS_SIZE, "the pilots' size");
  } else {
    Check(list.size() == cw::DIRDIR_SLOT_SIZE * (src.battlefields.size() + 1), "a mission directory's DIR.DIR size");
  }
  return 0;
}
