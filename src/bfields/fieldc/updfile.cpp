/*
 * Writes outputs that replace the old file only when their bytes differ. OpenUpdateFile starts by
 * comparing if an old file can be read, otherwise it writes to a temporary file at once.
 * UpdateWrite reads the old file in step with the new data, and the first mismatch goes through
 * Diverge, after which the output is written without comparing. CloseUpdateFile renames the
 * temporary file over the old one, or just closes an unchanged file. Open outputs are linked
 * through openfiles so that DiscardUpdateFiles can drop them after a failure.
 */
#include "bfields/fieldc/updfile.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <filesystem>

UpdateFile* UidValsHeader = nullptr;

static UpdateFile* openfiles = nullptr;
static UpdateResult lastresult{false, 0};

std::string DosPath(const std::string& name)
{
    std::string p = name;
    for (char& c : p)
        if (c == '\\')
            c = '/';
    return p;
}

static bool confined = false;

void ConfinePaths(bool on)
{
    confined = on;
}

// Splits at '/' only, so callers pass the path through DosPath first. Whole steps are compared:
// with confinement on, "a/../b" is refused but "a..b" passes.
bool PathAllowed(const std::string& path)
{
    if (!confined)
        return true;
    if (path.empty() || path[0] == '/' || path.find(':') != std::string::npos)
        return false;
    std::size_t at = 0;
    while (at <= path.size())
    {
        std::size_t end = path.find('/', at);
        if (end == std::string::npos)
            end = path.size();
        if (path.compare(at, end - at, "..") == 0)
            return false;
        at = end + 1;
    }
    return true;
}

static void Unlink(UpdateFile* file)
{
    // Walking the links rather than the files lets the head be removed like any other entry.
    // Nothing is closed or freed here.
    for (UpdateFile** p = &openfiles; *p; p = &(*p)->nextopen)
        if (*p == file)
        {
            *p = file->nextopen;
            return;
        }
}

static bool CreateTemp(UpdateFile* file)
{
    for (int i = 0; i < 100 && !file->out; i++)
    {
        file->temppath = file->path + ".fc" + std::to_string(i);
        // The x in the mode makes fopen fail when the name exists, so a temporary file already
        // there is not overwritten; the loop tries the endings .fc0 to .fc99.
        file->out = std::fopen(file->temppath.c_str(), "wbx");
    }
    return file->out != nullptr;
}

UpdateFile* OpenUpdateFile(const std::string& name, char mode)
{
    (void)mode; // text and binary outputs are the same bytes here
    if (!PathAllowed(DosPath(name)))
        return nullptr;
    auto* file = new UpdateFile;
    file->path = DosPath(name);
    file->old = std::fopen(file->path.c_str(), "rb");
    if (file->old)
        file->buffer.resize(UPDATEBUFFERSIZE);
    else
    {
        file->flag = 1;
        file->rewrittenfrom = 0;
        if (!CreateTemp(file))
        {
            delete file;
            return nullptr;
        }
    }
    file->nextopen = openfiles;
    openfiles = file;
    return file;
}

static void WriteOut(UpdateFile* file, const void* data, std::size_t n)
{
    if (n && std::fwrite(data, 1, n, file->out) != n)
        BFError("Error writing file %s", file->path.c_str());
    file->written += static_cast<std::uint32_t>(n);
}

// The new content differs from the old file from here: start the temporary
// file with the old bytes before the buffer (equal to the new ones), then
// the buffer's compared bytes.
static void Diverge(UpdateFile* file)
{
    if (!CreateTemp(file))
        BFError("Error opening file!");
    // WriteOut counts again from zero during the copy and must arrive back at this value, which
    // equals bufferstart plus compared.
    std::uint32_t keep = file->written;
    file->written = 0;
    std::fseek(file->old, 0, SEEK_SET);
    std::vector<std::uint8_t> block(UPDATEBUFFERSIZE);
    std::uint32_t left = file->bufferstart;
    while (left)
    {
        std::size_t n = std::min<std::uint32_t>(left, UPDATEBUFFERSIZE);
        if (std::fread(block.data(), 1, n, file->old) != n)
            BFError("Error reading file %s", file->path.c_str());
        WriteOut(file, block.data(), n);
        left -= static_cast<std::uint32_t>(n);
    }
    WriteOut(file, file->buffer.data(), file->compared);
    if (file->written != keep)
        BFError("Error reading file %s", file->path.c_str());
    file->flag = 1;
    // This is where the buffer began, at or before the first differing byte, not the exact
    // position of the difference.
    file->rewrittenfrom = file->bufferstart;
    std::fclose(file->old);
    file->old = nullptr;
    file->buffer.clear();
    file->buffer.shrink_to_fit();
}

std::size_t UpdateWrite(const void* data, std::size_t size, std::size_t count, UpdateFile* file)
{
    std::size_t n = size * count;
    if (file->flag == 0 && n > UPDATEBUFFERSIZE)
    {
        // A large write is compared through a block of its own.
        std::vector<std::uint8_t> block(n);
        file->bufferstart = file->written;
        file->compared = 0;
        if (std::fread(block.data(), 1, n, file->old) == n && std::memcmp(block.data(), data, n) == 0)
        {
            file->written += static_cast<std::uint32_t>(n);
            file->bufferstart = file->written;
            return count;
        }
        Diverge(file);
    }
    else if (file->flag == 0)
    {
        // A write that does not fit restarts the buffer at the current offset. The bytes dropped
        // had matched, so Diverge can take them from the old file again. Three matching writes of
        // 4000 bytes leave bufferstart at 8000 and compared at 4000.
        if (UPDATEBUFFERSIZE - file->compared < n)
        {
            file->bufferstart = file->written;
            file->compared = 0;
        }
        std::uint8_t* at = file->buffer.data() + file->compared;
        // A short read counts as a difference, so content that outgrows the old file diverges
        // here. The bytes just read lie beyond compared and are not copied by Diverge; the new
        // data follows through WriteOut.
        if (std::fread(at, 1, n, file->old) == n && std::memcmp(at, data, n) == 0)
        {
            file->compared += static_cast<std::uint32_t>(n);
            file->written += static_cast<std::uint32_t>(n);
            return count;
        }
        Diverge(file);
    }
    WriteOut(file, data, n);
    return count;
}

void UpdatePrintf(UpdateFile* file, const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    char line[300];
    std::va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(line, sizeof line, format, copy);
    va_end(copy);
    if (n >= 0 && static_cast<size_t>(n) < sizeof line)
        UpdateWrite(line, 1, static_cast<size_t>(n), file);
    else if (n >= 0)
    {
        // Two long words can pass the line buffer: format at full length.
        std::vector<char> big(static_cast<size_t>(n) + 1);
        // The first pass used the copy because a va_list cannot be reused after vsnprintf; args is
        // still unread here.
        std::vsnprintf(big.data(), big.size(), format, args);
        UpdateWrite(big.data(), 1, static_cast<size_t>(n), file);
    }
    va_end(args);
}

void UpdatePutByte(int value, UpdateFile* file)
{
    std::uint8_t b = static_cast<std::uint8_t>(value);
    UpdateWrite(&b, 1, 1, file);
}

static void DropTemp(UpdateFile* file)
{
    if (file->out)
    {
        std::fclose(file->out);
        file->out = nullptr;
        std::remove(file->temppath.c_str());
    }
    if (file->old)
    {
        std::fclose(file->old);
        file->old = nullptr;
    }
}

int CloseUpdateFile(UpdateFile* file)
{
    if (!file)
        return -1;
    // Taken off the list first, so that DiscardUpdateFiles cannot free the same object again after
    // an error; the failure paths below free it themselves.
    Unlink(file);
    // Any old bytes beyond the new end make a changed (shorter) file.
    if (file->flag == 0 && std::fgetc(file->old) != EOF)
    {
        try
        {
            Diverge(file);
        }
        catch (...)
        {
            DropTemp(file);
            delete file;
            throw;
        }
    }
    lastresult = {file->flag == 1, file->flag == 1 ? file->rewrittenfrom : 0};
    int result = 0;
    if (file->flag == 1)
    {
        bool ok = std::fflush(file->out) == 0 && !std::ferror(file->out);
        // The fclose stands before ok in the condition so that it runs even when the flush failed.
        ok = std::fclose(file->out) == 0 && ok;
        file->out = nullptr;
        std::error_code ec;
        if (ok)
            std::filesystem::rename(file->temppath, file->path, ec);
        if (!ok || ec)
        {
            std::remove(file->temppath.c_str());
            // The path is copied because the message needs it after the object is gone.
            std::string path = file->path;
            delete file;
            BFError("Error writing file %s", path.c_str());
        }
    }
    else
        result = std::fclose(file->old);
    delete file;
    return result;
}

UpdateResult LastUpdateResult()
{
    return lastresult;
}

void CloseUidValsOnError()
{
    UpdateFile* f = UidValsHeader;
    if (!f)
        return;
    // Cleared before the last write, so a repeated call finds no header to close.
    UidValsHeader = nullptr;
    UpdatePrintf(f, "#endif\n");
    CloseUpdateFile(f);
}

void DiscardUpdateFiles()
{
    // Pointers held elsewhere, such as the listers in Directories, are dead after this loop and
    // must be cleared, not closed.
    while (openfiles)
    {
        UpdateFile* f = openfiles;
        openfiles = f->nextopen;
        DropTemp(f);
        delete f;
    }
    UidValsHeader = nullptr;
}
