/*
 * Runs a whole compilation as a fixed series of passes over one tree. The response file supplies
 * the vocabulary, the source file is parsed into the tree, and the root is then resolved,
 * allocated and saved. Undefined names are checked for before the first output pass and again
 * before the binary files are written. A reported error unwinds as BFAbort to FieldcMain, which
 * turns it into the exit code.
 */
#include "bfields/fieldc/fieldc.h"

#include <cstring>

#include "bfields/fieldc/bferror.h"
#include "bfields/fieldc/declare.h"
#include "bfields/fieldc/mesh3ds.h"
#include "bfields/fieldc/nodes.h"
#include "bfields/fieldc/outdirs.h"
#include "bfields/fieldc/parse.h"

void ResetFieldc()
{
    // A run that ended in an error never reached its own closing calls, so files it left open are
    // dealt with first.
    DiscardUpdateFiles();
    ResetErrors();
    ResetWords();
    ResetNodes();
    ResetDeclarations();
    ResetOutputDirectories();
    ResetMesh3ds();
    ResetParser();
}

// The caller's pointer is cleared before the close, so it does not refer to a closed file even if
// closing raises an error.
static void CloseHeader(UpdateFile*& file)
{
    UpdateFile* f = file;
    file = nullptr;
    CloseUpdateFile(f);
}

int FieldcMain(int argc, const char* const* argv)
{
    ResetFieldc();
    try
    {
        LoadKeywords();
        if (argc < 3)
            BFError("FieldC: Battlefield binary maker.\n3 parameters:\n\tinitialising response file name,\n\tmain "
                    "battlefield source file name,\n\toutput directory name(s) (linked to level?).\n\nPlease try "
                    "again!\n");
        // Only a fourth argument beginning with -M makes a run quick; any other is taken as the
        // dump directory.
        bool quick = argc == 4 && std::strncmp(argv[3], "-M", 2) == 0;
        bool dump = argc >= 4 && !quick;

        ReadResponseFile(argv[1]);
        if (!quick && ObjectsWithoutShape != 0)
            BFWarning("Total number of 3ds objects with no shape= %i", ObjectsWithoutShape);
        // The bands come from the response file, so this is the earliest point at which their
        // order and cursors can be settled, and parsing follows with both in place.
        SortUIDBands();
        ChainInst* root = ParseSourceFile(argv[2]);
        SetOutputDirectory(dump ? argv[3] : nullptr);

        // Without a file this pass leaves no dump; it is run for the test of UndefinedSymbols that
        // follows.
        root->Print(nullptr, 0);
        if (UndefinedSymbols)
            BFError("There were undefined symbols. Please investigate.");

        WriteFileLister();
        root->Resolve(0);
        if (!quick)
        {
            UidValsHeader = OpenUpdateFile("h\\uidvals.g", 't');
            if (!UidValsHeader)
                BFError("Error opening file!");
            UpdatePrintf(UidValsHeader, "//----------------------------------------\n");
            UpdatePrintf(UidValsHeader, "//Filename:\thuidvals.g\n");
            UpdatePrintf(UidValsHeader, "//Made by:\t\tFieldc\n");
            UpdatePrintf(UidValsHeader, "//Desc:\t\tIncluded into uniqueid.g to name uids\n");
            UpdatePrintf(UidValsHeader, "//----------------------------------------\n");
            UpdatePrintf(UidValsHeader, "#ifndef\tuidvals_included\n");
            UpdatePrintf(UidValsHeader, "#define\tuidvals_included\n");
        }
        // Whatever this pass writes to the uid header falls between the opening guard above and
        // the #endif below.
        root->Allocate(0);
        if (UidValsHeader)
        {
            UpdatePrintf(UidValsHeader, "#endif\n");
            CloseHeader(UidValsHeader);
        }
        CloseFileListers();

        UpdateFile* textfour = dump ? OpenOutputFile("TextFour.err", 't', nullptr) : nullptr;
        root->Print(textfour, 0);
        // The dump is closed first: it is what shows where the undefined names are.
        CloseUpdateFile(textfour);
        if (UndefinedSymbols)
            BFError("There were undefined symbols. Please investigate.");

        root->BinSave(nullptr, 0);
        return 0;
    }
    catch (const BFAbort& abort)
    {
        return abort.code;
    }
}
