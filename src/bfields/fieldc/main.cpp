// fieldc: compiles battlefield scripts into binary battlefield files, the
// battlefield directories' file lists and the game's generated headers.
#include <cstdio>
#include <cstring>

#include "bfields/fieldc/fieldc.h"

#if defined(_WIN32)
#include <io.h>
static bool InputIsTerminal()
{
    return _isatty(0) != 0;
}
#else
#include <unistd.h>
static bool InputIsTerminal()
{
    return isatty(0) != 0;
}
#endif

int main(int argc, char** argv)
{
    // Only --help alone is answered here; every other line, however odd, gets
    // the compiler's own messages and exit codes.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0)
    {
        std::printf("Usage: fieldc RESPONSE-FILE SOURCE-FILE [DUMP-DIRECTORY | -M]\n"
                    "Compiles battlefield scripts into binary battlefield files, the battlefield\n"
                    "directories' file lists and the game's generated headers. The directories\n"
                    "of the battlefield files come from the sources.\n"
                    "  RESPONSE-FILE   the initialising response file (lists, globals, UID bands)\n"
                    "  SOURCE-FILE     the main battlefield source file\n"
                    "  DUMP-DIRECTORY  directory prefix for the tree dump TextFour.err\n"
                    "  -M              quick run: no generated headers, no shapeless-object warning\n"
                    "Exit code 0 on success; a reported error ends with its own non-zero code.\n"
                    "See fieldc(1).\n");
        return 0;
    }
    int code = FieldcMain(argc, argv);
    // The error stays on screen until a key is pressed, but a build or a
    // script must never hang on it.
    if (code != 0 && InputIsTerminal())
        std::getchar();
    return code;
}
