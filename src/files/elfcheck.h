// The check a plug-in file passes before the system loader maps it: a shared
// library of this machine whose headers, segments, dynamic section and
// relocation tables all lie where the loader will look for them. The loader
// trusts every offset it reads, so a cut or damaged file would otherwise end
// the program with a signal instead of a message.
#pragma once

#include <cstddef>
#include <cstdint>

// nullptr when the bytes may be handed to the loader, else why not (a short
// text for the debug stream).
const char* SharedLibraryDamage(const std::uint8_t* bytes, std::size_t size);
