// bflists: turns fieldc's file lists into the data set's battlefield
// directories (DIR.DIR and the files) and their directory-list lines.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bfields/fieldc/filelists.h"

int main(int argc, char** argv)
{
    if (argc != 5)
    {
        std::fprintf(stderr, "usage: bflists FIELDC-WORK-DIR DATA-DIR PARENT-DIR-NUMBER DIRLINES-FILE\n");
        return 2;
    }
    char* end = nullptr;
    long parent = std::strtol(argv[3], &end, 10);
    if (*end || parent < 0 || parent > 255)
    {
        std::fprintf(stderr, "bflists: bad parent directory number %s\n", argv[3]);
        return 2;
    }
    std::string why;
    if (ConvertFileLists(argv[1], argv[2], static_cast<int>(parent), argv[4], &why) != 0)
    {
        std::fprintf(stderr, "bflists: %s\n", why.c_str());
        return 1;
    }
    return 0;
}
