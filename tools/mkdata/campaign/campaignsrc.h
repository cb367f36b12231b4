// The campaign tool's sources: small text files that make a directory of
// directory 0x81 (MISSIONS). Lines are "<key> <value>"; '#' at the start of
// a line makes it a comment. Two kinds:
//
//   kind missions          a mission directory ("default" or "M..."):
//   battlefield <path>     each battlefield file it holds, in order
//
//   kind campaign          a campaign directory ("C...", at most 9 characters):
//   battlefield <path>     the campaign's battlefield (its side is the fifth
//                          field of its Family string)
//   title <text>           header texts (an empty value leaves the field empty)
//   description1 <text>, description2 <text>, endwon <text>, endlost <text>,
//   pilotname <text>
//   startairkills, startrank, groundkills, airlosses, groundlosses, aces,
//   totalkills, goalairkills, goalrank, goalgroundkills, limitairlosses,
//   limitgroundlosses, goalaces, goaltotalkills, goalkind, length, value <number>
//   pilot <experience> <character> <morale> <orders> <airkills> <status> <name>
//                          44 lines: roster, replacements, reinforcements;
//                          experience in threes (0-5), morale in forties (0-6)
//
// Battlefield paths are relative to the directory of the compiled battlefields.
#pragma once

#include <string>
#include <vector>

#include "campaign/campaignwrite.h"

namespace mkcampaign {

struct DirectorySource {
  bool campaign = false;
  std::vector<std::string> battlefields;  // relative paths
  campaignwrite::CampaignSource header;   // a campaign's header and pilots
};

// Reads a source; false with "line N: reason" in *why.
bool ParseDirectorySource(const std::string& text, DirectorySource& out, std::string* why);

// Whether `name` may name a directory of the kind: a campaign "C..." of 1 to
// 9 characters (what a saved game keeps), a mission directory "default" or
// "M..." of at most 11 (what a command line keeps).
bool DirectoryNameFits(const std::string& name, bool campaign, std::string* why);

// Makes the directory `outDir` from the source, the battlefields read from
// `fieldsDir`. False with the reason in *why.
bool MakeDirectory(const DirectorySource& src, const std::string& fieldsDir, const std::string& outDir,
                   std::string* why);

}  // namespace mkcampaign
