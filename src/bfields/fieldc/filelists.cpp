/*
 * Turns the compiler's file lists into data directories. ConvertFileLists takes the lists in
 * letter order; ReadFileList parses and checks one, DirDirBytes lays out its slot table, and
 * WriteWhole puts the table and the battlefield files in place. A failure stops the conversion
 * with its reason in *why, so that pointer must be valid. The roots file is written last, after
 * every list has succeeded.
 */
#include "bfields/fieldc/filelists.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

static constexpr std::size_t SLOTSIZE = 16;
static constexpr std::size_t NAMESIZE = 12;

// A name from a list becomes part of a path: only a plain file name will do.
static bool PlainName(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name.size() > NAMESIZE)
        return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) <= ' ')
            return false;
    return true;
}

bool ReadFileList(const std::string& path, FileList* list, std::string* why)
{
    std::ifstream in(path);
    std::string line;
    // The failure returns use the comma operator: the reason is stored first, then false is
    // returned.
    if (!std::getline(in, line) || line != "[files]")
        return *why = path + ": no [files] line", false;
    if (!std::getline(in, line))
        return *why = path + ": no directory line", false;
    int level = 0;
    char rest[256] = {};
    // Expects a line such as 3, tab, dir.dir, tab, //NAME. The width of 255 leaves room for the
    // terminator in the buffer, and the name ends at the first white space.
    if (std::sscanf(line.c_str(), "%d\tdir.dir\t//%255s", &level, rest) != 2 || level < 1 || level > 255)
        return *why = path + ": bad directory line: " + line, false;
    list->level = level;
    list->directory = rest;
    if (!PlainName(list->directory))
        return *why = path + ": directory is not a plain name: " + list->directory, false;
    list->files.clear();
    while (std::getline(in, line))
    {
        if (line.empty())
            continue;
        if (line[0] != '\t')
            return *why = path + ": bad file line: " + line, false;
        // The name runs from after the leading tab to the next tab: with tabs at 0 and 6 it is 5
        // characters long. Without a second tab the length is huge and substr stops at the end of
        // the line.
        std::string name = line.substr(1, line.find('\t', 1) - 1);
        if (!PlainName(name))
            return *why = path + ": file name is not a plain name of at most 12 characters: " + name, false;
        list->files.push_back(name);
    }
    if (list->files.size() > 255)
        return *why = path + ": more than 255 files", false;
    return true;
}

// Two files give 3 slots, 48 bytes, with files[0] at byte 16. Names of at most 12 characters leave
// at least 4 zero bytes in each slot.
bool DirDirBytes(const FileList& list, std::vector<unsigned char>* bytes, std::string* why)
{
    bytes->assign((list.files.size() + 1) * SLOTSIZE, 0);
    auto put = [&](std::size_t slot, const std::string& name) {
        for (std::size_t i = 0; i < name.size(); i++)
            (*bytes)[slot * SLOTSIZE + i] = static_cast<unsigned char>(name[i]);
    };
    put(0, "DIR.DIR");
    for (std::size_t i = 0; i < list.files.size(); i++)
    {
        // Checked again because a list need not come from ReadFileList, and an overlong name would
        // run into the next slot or past the end of the vector.
        if (!PlainName(list.files[i]))
            return *why = "bad file name " + list.files[i], false;
        put(i + 1, list.files[i]);
    }
    return true;
}

// Written beside the old file and renamed over it, so no half file is left.
static bool WriteWhole(const fs::path& path, const std::string& data, std::string* why)
{
    std::ifstream old(path, std::ios::binary);
    if (old)
    {
        std::ostringstream all;
        all << old.rdbuf();
        if (all.str() == data)
            return true; // unchanged: keep its time stamp
    }
    fs::path temp = path;
    temp += ".new";
    {
        // The inner block closes the stream before the rename below. A failed open also shows up
        // at the flush.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        if (!out.flush())
            return *why = "cannot write " + temp.string(), false;
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec)
        return fs::remove(temp), *why = "cannot replace " + path.string(), false;
    return true;
}

int ConvertFileLists(const std::string& workdir, const std::string& datadir, int parent, const std::string& rootsfile,
                     std::string* why)
{
    std::string roots;
    for (char letter = 'A'; letter <= 'Z'; letter++)
    {
        fs::path listpath = fs::path(workdir) / (std::string("bfields") + letter + ".fil");
        // The first missing letter ends the search: with A and C present but no B, only A is
        // converted.
        if (!fs::exists(listpath))
            break;
        FileList list;
        std::vector<unsigned char> dirdir;
        if (!ReadFileList(listpath.string(), &list, why) || !DirDirBytes(list, &dirdir, why))
            return 1;
        fs::path outdir = fs::path(datadir) / list.directory;
        std::error_code ec;
        // The error code is not examined here; if the directory is missing, the write that follows
        // fails and reports it.
        fs::create_directories(outdir, ec);
        if (!WriteWhole(outdir / "DIR.DIR", std::string(dirdir.begin(), dirdir.end()), why))
            return 1;
        for (const std::string& name : list.files)
        {
            std::ifstream in(fs::path(workdir) / list.directory / name, std::ios::binary);
            if (!in)
                return *why = "missing battlefield file " + (fs::path(list.directory) / name).string(), 1;
            std::ostringstream all;
            all << in.rdbuf();
            if (!WriteWhole(outdir / name, all.str(), why))
                return 1;
        }
        roots += std::to_string(list.level) + "\t" + std::to_string(parent) + "\t" + list.directory + "\n";
    }
    // Reached even when no list was found, in which case the roots file becomes empty. After an
    // earlier failure it keeps its old content, though directories already converted stay updated.
    return WriteWhole(rootsfile, roots, why) ? 0 : 1;
}
