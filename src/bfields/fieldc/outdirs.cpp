/*
 * Keeps the output path prefix and the table of directory levels, and hands out battlefield file
 * numbers. DefineDirectory names a level and DefineFileName gives a file the level part of its
 * number; FileNameInst::Allocate later adds the index and writes the file's line into the level's
 * list. The lists must therefore be opened by WriteFileLister once the directories are named and
 * before Allocate runs, and closed by CloseFileListers afterwards. The numbering steps share
 * Directories and CurrentLevel.
 */
#include "bfields/fieldc/outdirs.h"

#include "bfields/fieldc/bferror.h"

DirectoryEntry Directories[256];
std::uint16_t CurrentLevel = 0;

static std::string prefix;
static char listername[] = "bfieldsA.fil";

// Null or empty text leaves no prefix at all. A separator is added unless the text ends in a colon
// or a backslash, so "out" gains one while "C:" stays as it is.
void SetOutputDirectory(const char* text)
{
    prefix.clear();
    if (!text || !*text)
        return;
    prefix = text;
    char last = prefix.back();
    if (last != ':' && last != '\\')
        prefix += '\\';
    if (prefix.size() >= OUTPUTPATHSIZE)
        BFError("Output directory too long (at most %i characters): %s", OUTPUTPATHSIZE - 2, text);
}

const std::string& OutputPrefix()
{
    return prefix;
}

UpdateFile* OpenOutputFile(const std::string& name, char mode, const char* directory)
{
    // A null directory keeps the prefix set earlier, while an empty one clears it.
    if (directory)
        SetOutputDirectory(directory);
    std::string path = prefix + name;
    if (path.size() >= OUTPUTPATHSIZE)
        BFError("Output path too long (at most %i characters): %s", OUTPUTPATHSIZE - 1, path.c_str());
    CurrentFile = static_cast<std::uint16_t>(EnterOutputFileName(path));
    CurrentLine = 0;
    UpdateFile* file = OpenUpdateFile(path, mode);
    if (!file)
        BFError("Error opening file!");
    return file;
}

FileNameInst* DefineDirectory(DictEntry* value)
{
    if (!IsUndefined(value))
        BFError("Expecting new directory name, not reference");
    auto* dir = NewNode<FileNameInst>();
    dir->name = value;
    value->code = T_fname;
    value->kind = K_VALUE;
    value->state = S_DEFINED;
    value->instance = dir;
    DirectoryEntry& d = Directories[CurrentLevel & 0xFF];
    if (d.name)
        BFError("Directory already named for level %i.\n Was: %s, Now: %s", CurrentLevel, WordText(d.name),
                WordText(value));
    d.name = value;
    if (CurrentLevel == 0)
        BFError("Level has not been set before first fname");
    return dir;
}

FileNameInst* DefineFileName(DictEntry* eventname, DictEntry* value)
{
    IntInst* number = nullptr;
    if (eventname)
    {
        if (IsUndefined(eventname))
        {
            eventname->kind = K_NAMED;
            eventname->code = T_event;
            eventname->instance = NewChain(T_event, nullptr, eventname);
        }
        else if (eventname->code != T_event || !eventname->instance)
            BFError("Fwd ref to file (%s) wrong type - from %s(%i)", WordText(eventname), FileNameText(eventname->file),
                    eventname->line);
        // The event and the file share this one IntInst, so the index that Allocate adds later
        // also reaches whatever refers to the event through its chain.
        number = NewInt(0, eventname);
        static_cast<ChainInst*>(eventname->instance)->dataref = number;
        eventname->state = S_DEFINEDLATE;
        eventname->kind = K_VALUE;
    }
    if (value->code == T_fname)
        BFError("Same filename saved twice!! %s", WordText(value));
    if (!IsUndefined(value))
        BFError("Expecting filename, but found %s", WordText(value));
    auto* f = NewNode<FileNameInst>();
    f->name = value;
    f->dataref = eventname;
    f->filenum = number ? number : NewInt(0);
    value->code = T_fname;
    value->kind = K_VALUE;
    value->state = S_DEFINED;
    value->instance = f;
    // The low byte stays zero until Allocate fills it: level 3 gives 768 here, and the first file
    // numbered in that directory ends up as 769.
    f->filenum->value = CurrentLevel * 256;
    if (CurrentLevel == 0)
        BFError("Level has not been set before first fname");
    return f;
}

// Skips at most one leading character below '#', such as a quote, then copies up to the next
// quote, blank or control character. The unsigned casts keep bytes above 127 in the name.
std::string BareFileName(const std::string& text)
{
    std::size_t i = 0;
    if (i < text.size() && static_cast<unsigned char>(text[i]) < '#')
        i++;
    std::string bare;
    while (i < text.size() && static_cast<unsigned char>(text[i]) > '"')
        bare += text[i++];
    return bare;
}

void FileNameInst::Allocate(int)
{
    if (!filenum)
        return;
    // A file met again through a second reference keeps its number.
    if (filenum->value & 0xFF)
        return;
    int level = (filenum->value >> 8) & 0xFF;
    DirectoryEntry& d = Directories[level];
    if (!d.name || !d.lister)
        BFError("No directory named for level %i, so %s has nowhere to go", level, WordText(name));
    // Indexes run from 1 to 255. Zero in the low byte marks a file without a number, and 256 would
    // carry into the level byte.
    if (++d.files > 255)
        BFError("Too many files in directory: %s", WordText(d.name));
    filenum->value += d.files;
    std::string bare = BareFileName(WordText(name));
    if (dataref)
        UpdatePrintf(d.lister, "\t%s\t%s\n", bare.c_str(), WordText(dataref));
    else
        UpdatePrintf(d.lister, "\t%s\n", bare.c_str());
}

void WriteFileLister()
{
    int named = 0;
    for (const DirectoryEntry& d : Directories)
        if (d.name)
            named++;
    if (named > MAXFILELISTS)
        BFError("Over 26 battlefield directories!!!");
    listername[7] = 'A';
    for (int level = 0; level < 256; level++)
    {
        DirectoryEntry& d = Directories[level];
        if (!d.name)
            continue;
        d.lister = OpenUpdateFile(listername, 't');
        if (!d.lister)
            BFError("Problems opening file lister: %s", listername);
        UpdatePrintf(d.lister, "[files]\n%i\tdir.dir\t//%s\n", level, WordText(d.name));
        // The letter advances only for named levels: with levels 2 and 5 named, level 2 gets
        // bfieldsA.fil and level 5 gets bfieldsB.fil. The limit of 26 keeps it within A to Z.
        listername[7]++;
    }
}

void CloseFileListers()
{
    for (DirectoryEntry& d : Directories)
        if (d.lister)
        {
            CloseUpdateFile(d.lister);
            d.lister = nullptr;
        }
}

void ResetOutputDirectories()
{
    // Entries are overwritten without closing their listers, so CloseFileListers or
    // DiscardUpdateFiles has to run first.
    for (DirectoryEntry& d : Directories)
        d = DirectoryEntry();
    CurrentLevel = 0;
    prefix.clear();
}
