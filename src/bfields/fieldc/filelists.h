// From the compiler's file lists (bfieldsA.fil, ...) to the data set: each
// battlefield directory's DIR.DIR slot list with its files, and the
// directory lines that make the directories known to the file manager.
#ifndef SKYDUEL_FIELDC_FILELISTS_H
#define SKYDUEL_FIELDC_FILELISTS_H

#include <string>
#include <vector>

struct FileList
{
    int level = 0;
    std::string directory;
    std::vector<std::string> files; // files[i] has index i + 1
};

// Reads one list; false with a reason when it is not a file list.
bool ReadFileList(const std::string& path, FileList* list, std::string* why);
// The DIR.DIR bytes: slot 0 names DIR.DIR, slot i the file of index i.
bool DirDirBytes(const FileList& list, std::vector<unsigned char>* bytes, std::string* why);
// Converts every list in workdir: DIR.DIR and the battlefield files go to
// datadir/<directory>/, and one "level parent directory" line per list to
// rootsfile. Answers 0, or 1 with the reason in *why.
int ConvertFileLists(const std::string& workdir, const std::string& datadir, int parent, const std::string& rootsfile,
                     std::string* why);

#endif
