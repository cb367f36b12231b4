// Update-only output files: a new output is compared with the old file as it
// is written, so an output whose content does not change is never written
// and keeps its time stamp. A changed output goes to a temporary file in the
// same directory that replaces the old one when it is closed; a failed run
// drops its open outputs and leaves the old files as they were.
#ifndef SKYDUEL_FIELDC_UPDFILE_H
#define SKYDUEL_FIELDC_UPDFILE_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bfields/fieldc/bferror.h"

inline constexpr std::uint32_t UPDATEBUFFERSIZE = 10000;

struct UpdateFile
{
    std::uint8_t flag = 0;                    // 0 while the new content equals the old file
    std::vector<std::uint8_t> buffer;         // bytes compared since bufferstart
    std::uint32_t compared = 0;               // bytes of the buffer already compared
    std::uint32_t bufferstart = 0;            // file offset of the buffer's first byte
    std::uint32_t written = 0;                // bytes of new content so far
    std::uint32_t rewrittenfrom = 0xFFFFFFFF; // offset where fresh writing began
    std::FILE* old = nullptr;                 // the previous file, read for comparison
    std::FILE* out = nullptr;                 // the temporary file, once the content differs
    std::string path;                         // the output's path with '/' separators
    std::string temppath;
    UpdateFile* nextopen = nullptr;
};

// Turns a DOS-style path of the sources ("h\bfrefs.g") into this system's form.
std::string DosPath(const std::string& name);

// Keeps every input and output below the working directory: with it on, an
// absolute path, a drive or a ".." step opens nothing. Off for the compiler
// (its sources name their own files and directories); the fuzz target turns
// it on so that made-up sources cannot reach outside their directory.
void ConfinePaths(bool on);
// False when confinement is on and the path (in this system's form) leaves
// the working directory.
bool PathAllowed(const std::string& path);

UpdateFile* OpenUpdateFile(const std::string& name, char mode);
std::size_t UpdateWrite(const void* data, std::size_t size, std::size_t count, UpdateFile* file);
void UpdatePrintf(UpdateFile* file, const char* format, ...) FC_PRINTF(2, 3);
void UpdatePutByte(int value, UpdateFile* file);
int CloseUpdateFile(UpdateFile* file);

// What the last closed output did: 0 unchanged, 1 rewritten; and from which offset.
struct UpdateResult
{
    bool rewritten;
    std::uint32_t from;
};
UpdateResult LastUpdateResult();

// The named-UID header, when open; an error closes it with its "#endif".
extern UpdateFile* UidValsHeader;
void CloseUidValsOnError();
void DiscardUpdateFiles();

#endif
