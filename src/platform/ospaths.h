// Internal to the platform layer: what the path functions of os.h are set from.
#pragma once

#include <string>

namespace os {

// The --data DIR of the running options ("" when not given); os::Start sets it.
void SetDataDirOption(const std::string& dir);
// Creates a directory and its parents; false (with the system's reason in
// *why) when it does not exist afterwards.
bool MakeDirectories(const std::string& path, bool privateMode, std::string* why);

}  // namespace os
