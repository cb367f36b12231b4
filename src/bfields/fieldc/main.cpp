// fieldc: compiles battlefield scripts into binary battlefield files, the
// battlefield directories' file lists and the game's generated headers.
#include <cstdio>

#include "bfields/fieldc/fieldc.h"

#if defined(_WIN32)
#include <io.h>
static bool InputIsTerminal() { return _isatty(0) != 0; }
#else
#include <unistd.h>
static bool InputIsTerminal() { return isatty(0) != 0; }
#endif

int main(int argc, char** argv)
{
    int code = FieldcMain(argc, argv);
    // The error stays on screen until a key is pressed, but a build or a
    // script must never hang on it.
    if (code != 0 && InputIsTerminal())
        std::getchar();
    return code;
}
