// mkcampaign: one directory of MISSIONS (directory 0x81) from its source, a
// mission directory of battlefields or a campaign directory; mkdata runs it
// as the writer "tool:campaign". The battlefields come compiled from the
// build's mission battlefields unless a third argument names their directory.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "campaignsrc.h"

#ifndef MKCAMPAIGN_FIELDS
#define MKCAMPAIGN_FIELDS "."
#endif

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: mkcampaign <source> <output directory> [<battlefields directory>]\n");
    return 2;
  }
  const std::string source = argv[1], out = argv[2];
  const std::string fields = argc == 4 ? argv[3] : MKCAMPAIGN_FIELDS;
  std::ifstream in(source, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "mkcampaign: cannot read %s\n", source.c_str());
    return 1;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  mkcampaign::DirectorySource src;
  std::string why;
  if (!mkcampaign::ParseDirectorySource(text, src, &why) ||
      !mkcampaign::DirectoryNameFits(std::filesystem::path(out).filename().string(), src.campaign, &why) ||
      !mkcampaign::MakeDirectory(src, fields, out, &why)) {
    std::fprintf(stderr, "mkcampaign: %s: %s\n", source.c_str(), why.c_str());
    return 1;
  }
  return 0;
}
