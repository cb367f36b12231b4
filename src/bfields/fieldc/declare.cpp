/*
 * Reads the response file and the lists it names, and fills the dictionary with the globals, enum
 * types and constants that battlefield sources can use. ReadResponseFile drives the work and hands
 * each list to a reader that also closes it. An enum type must be associated with a token code
 * before a type file declares its constants, because ParseEnum and ParseConst pass over types they
 * do not know. The dictionary, the global counter and the UID band table carry over from list to
 * list. Bands get their cursors from SortUIDBands, which has to run after the last list.
 */
#include "bfields/fieldc/declare.h"

#include <cstring>

#include "bfields/fieldc/bferror.h"
#include "bfields/fieldc/mesh3ds.h"
#include "bfields/fieldc/nodes.h"

UIDBandTable UIDBands;
int GlobalCounter = 0;

// Accepts literal numbers: the entry and its node must both carry an integer code. A constant of
// type T_uidband, say, carries that code and fails here although its chain ends in an integer;
// IntegerOf serves that case.
static bool IsNumber(const DictEntry* e)
{
    return (e->code == T_int || e->code == T_negint) && e->kind == K_VALUE && e->instance &&
           (e->instance->tokencode == T_int || e->instance->tokencode == T_negint);
}

// The integer node a constant stands for, through its typed chains.
static IntInst* IntegerOf(TokenInst* node)
{
    // Each chain is followed through dataref. A node that is neither chain nor integer fails the
    // cast and ends the walk with null, as a null start does, so callers must test the result.
    while (node && node->tokencode != T_int && node->tokencode != T_negint)
    {
        auto* c = dynamic_cast<ChainInst*>(node);
        node = c ? c->dataref : nullptr;
    }
    return static_cast<IntInst*>(node);
}

static bool IsText(const DictEntry* e, const char* text)
{
    return e->text == text;
}

// Expects { keyword file, keyword file, ... }. Lists are read in the order written, so a list can
// build only on names that earlier ones defined. The header stays open throughout because several
// globals lists may add rows to the same table.
void ReadResponseFile(const std::string& name)
{
    InputFile* file = OpenInputFile(name);
    UpdateFile* header = OpenUpdateFile("h\\bfrefs.g", 't');
    if (!header)
        BFError("Error opening file!");
    UpdatePrintf(header, "GlobalRef\tBFieldGlobalTable[]=\t{\n");
    if (MustReadToken(file)->code != T_open)
        BFError("Initialisation response file must start with '{'");
    for (;;)
    {
        DictEntry* keyword = MustReadToken(file);
        // A global or constant takes over the code of its type, so the code alone does not prove
        // that a word is a keyword. Other words get -1, which matches none of the accepted codes.
        bool iskeyword = keyword->kind == K_TYPE || keyword->code == T_enum;
        int code = iskeyword ? keyword->code : -1;
        if (code != T_setval && code != T_enum && code != T_type && code != T_pos)
            BFError("Unexpected symbol in initialisation response file: %s", WordText(keyword));
        const char* word = ReadWord(file);
        if (!word)
            BFError("Unexpected end of file");
        std::string listname = word;
        // Reading the list moves the current file and line, so both are kept here and put back
        // before the response file is read further.
        std::uint16_t savedfile = CurrentFile, savedline = CurrentLine;
        InputFile* list = OpenInputFile(listname);
        switch (code)
        {
        case T_setval:
            ReadGlobalsList(list, header);
            break;
        case T_enum:
            ReadTypeFile(list);
            break;
        case T_type:
            ReadEnumAssocList(list);
            break;
        default:
            Read3dsObjects(list);
            break;
        }
        CurrentFile = savedfile;
        CurrentLine = savedline;
        DictEntry* sep = MustReadToken(file);
        if (sep->code == T_close)
            break;
        if (sep->code != T_comma)
            BFError("Expecting comma, but got %s", WordText(sep));
    }
    UpdatePrintf(header, "\t\tNULL};\n");
    CloseUpdateFile(header);
    CloseInputFile(file);
}

// Globals lists and enumeration association lists share one syntax:
// { type name, type {name, name}, ... }
static void ReadDeclarationList(InputFile* file, UpdateFile* header)
{
    // The header doubles as the mode switch: with one, names become numbered globals; without one,
    // they become enum types.
    bool globals = header != nullptr;
    if (MustReadToken(file)->code != T_open)
        BFError(globals ? "Globals list file must start with '{'" : "Enum assoc list file must start with '{'");
    auto define = [&](DictEntry* name, std::uint8_t code) {
        if (globals)
            DefineGlobal(header, name, code);
        else
            DefineEnumType(name, code);
    };
    for (;;)
    {
        DictEntry* type = MustReadToken(file);
        if ((type->kind != K_TYPE && type->kind != K_ENUMTYPE) || IsUndefined(type))
            BFError("Expecting type name, but found %s", WordText(type));
        std::uint8_t code = type->code;
        DictEntry* next = MustReadToken(file);
        // A type is followed by one name or a bracketed group: T a, U {b, c} gives a the code of
        // T, and b and c the code of U. The inner bracket ends only the group; a separator for the
        // outer list is read after either form.
        if (next->code == T_open)
        {
            for (;;)
            {
                define(MustReadToken(file), code);
                DictEntry* sep = MustReadToken(file);
                if (sep->code == T_close)
                    break;
                if (sep->code != T_comma)
                    BFError("Expecting comma, but got %s", WordText(sep));
            }
        }
        else if (IsUndefined(next))
            define(next, code);
        else if (globals)
            BFError("Expecting list of globals, but found %s", WordText(next));
        else
            BFError("Expecting list of enums, but found %s", WordText(next));
        DictEntry* sep = MustReadToken(file);
        if (sep->code == T_close)
            break;
        if (sep->code != T_comma)
            BFError("Expecting comma, but got %s", WordText(sep));
    }
    CloseInputFile(file);
}

void ReadGlobalsList(InputFile* file, UpdateFile* header)
{
    ReadDeclarationList(file, header);
}
void ReadEnumAssocList(InputFile* file)
{
    ReadDeclarationList(file, nullptr);
}

// The name gets a chain of its type code, over a T_mainprog chain, over the integer GlobalCounter.
// That number is the row's index in BFieldGlobalTable: the first global has 0 and the first row,
// the second has 1. Each global must therefore write exactly one row and raise the counter once,
// or all later numbers point at the wrong rows.
void DefineGlobal(UpdateFile* header, DictEntry* name, std::uint8_t code)
{
    if (!IsUndefined(name))
        BFError("%s global variable already defined.", WordText(name));
    name->kind = K_VALUE;
    name->code = code;
    name->state = S_DEFINED;
    name->instance = NewChain(code, NewChain(T_mainprog, NewInt(GlobalCounter)), name);
    UpdatePrintf(header, "\t\t{(void*) &GR_%s},\n", WordText(name));
    GlobalCounter++;
}

// The name borrows the code of an existing type and has no node of its own. K_ENUMTYPE is what
// ParseEnum and ParseConst look for, and the constants declared under the type inherit this code.
void DefineEnumType(DictEntry* name, std::uint8_t code)
{
    if (!IsUndefined(name))
        BFError("%s enum to type association already defined.", WordText(name));
    name->kind = K_ENUMTYPE;
    name->code = code;
    name->state = S_DEFINED;
    name->instance = nullptr;
}

void ReadTypeFile(InputFile* file)
{
    // Only enum and const declarations matter; every other word of an
    // ordinary header is passed over without entering the dictionary.
    while (const char* word = ReadWord(file))
    {
        DictEntry* e = FindSpelling(word);
        if (!e || e->code != T_enum)
            continue;
        // Both words have the code T_enum, so the spelling has to decide between them.
        if (IsText(e, "enum"))
            ParseEnum(file);
        else if (IsText(e, "const"))
            ParseConst(file);
    }
    CloseInputFile(file);
}

// The running value as a node: a negative one as its magnitude. The caller
// has checked that it is a 32-bit number.
static IntInst* RunningValue(std::int64_t value, DictEntry* name)
{
    // The magnitude is taken in 64 bits, where that of -2147483648 still fits. For -4 the node
    // holds 4 and the code T_negint.
    const std::int64_t magnitude = value < 0 ? -value : value;
    IntInst* v = NewInt(static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude)), name);
    if (value < 0)
        v->tokencode = T_negint;
    return v;
}

// Handles what follows the word enum: TYPE { A, B = 5, C } gives A 0, B 5 and C 6. If the type has
// no association or no bracket follows, it returns quietly and ReadTypeFile goes on from the next
// word.
void ParseEnum(InputFile* file)
{
    DictEntry* type = MustReadToken(file);
    if (type->kind != K_ENUMTYPE || IsUndefined(type))
        return;
    std::uint8_t code = type->code;
    if (MustReadToken(file)->code != T_open)
        return;
    // 64 bits: the value after the last constant may pass 2147483647.
    std::int64_t running = 0;
    for (;;)
    {
        DictEntry* name = MustReadToken(file);
        if (name->code == T_close)
            break; // a trailing comma before the bracket
        if (!IsUndefined(name))
            BFError("Not expecting known word at start of ENUM: %s", WordText(name));
        std::string nametext = name->text;
        DictEntry* next = MustReadToken(file);
        IntInst* value;
        if (next->code == T_comma || next->code == T_close)
        {
            // The limit is tested only when the running value is used. After X = 2147483647 it
            // stands at 2147483648, which does no harm if the list ends there or the next constant
            // has its own value.
            if (running > INT32_MAX)
                BFError("ENUM value past 2147483647: %s", nametext.c_str());
            value = RunningValue(running, name);
        }
        else if (next->code == T_equals)
        {
            DictEntry* rhs = MustReadToken(file);
            // A literal lends its own node. A named constant must have the code of this enum, and
            // its integer is then found through the chain, so B = A works within one type but not
            // across two.
            if (IsNumber(rhs))
                value = static_cast<IntInst*>(rhs->instance);
            else if (IsUndefined(rhs))
                BFError("RHS of assignment not defined in ENUM: %s=%s", nametext.c_str(), WordText(rhs));
            else if (rhs->kind == K_VALUE && rhs->code == code && IntegerOf(rhs->instance))
                value = IntegerOf(rhs->instance);
            else
                BFError("RHS of assignment not correct type in ENUM: %s=%s", nametext.c_str(), WordText(rhs));
            // Counting resumes from the explicit value: after B = -5 the next plain constant is
            // -4.
            running = value->Signed();
            next = MustReadToken(file);
            if (next->code != T_comma && next->code != T_close)
                BFError("Expected one of ',}' but got '%s' after '%s=1234' in ENUM:", WordText(next), nametext.c_str());
        }
        else
            BFError("Expected one of '=,}' but got '%s' after '%s' in ENUM:", WordText(next), nametext.c_str());
        name->kind = K_VALUE;
        name->code = code;
        name->state = S_DEFINED;
        name->instance = NewChain(code, value, name);
        // This must come before the increment below, while the running value is still the one that
        // belongs to this constant.
        if (code == T_uidband)
            AddUIDBand(static_cast<std::int32_t>(running), nametext);
        running++;
        if (next->code == T_close)
            break;
    }
}

// Handles TYPE A = value, B = value; after the word const. An unassociated type or an already
// known first name ends the call quietly, whereas a known name after a comma is an error.
void ParseConst(InputFile* file)
{
    DictEntry* type = MustReadToken(file);
    if (type->kind != K_ENUMTYPE || IsUndefined(type))
        return;
    std::uint8_t code = type->code;
    DictEntry* name = MustReadToken(file);
    if (!IsUndefined(name))
        return;
    for (;;)
    {
        DictEntry* eq = MustReadToken(file);
        if (eq->code != T_equals)
            BFError("Expecting '=' after %s, but found %s!", WordText(name), WordText(eq));
        DictEntry* value = MustReadToken(file);
        // Casts may be repeated before the value. They are matched by code, so two type names
        // associated with the same code are interchangeable here.
        while (value->code == T_open)
        {
            DictEntry* cast = MustReadToken(file);
            if (cast->kind != K_ENUMTYPE || cast->code != code)
                BFError("const TYPE and =(TYPE) do not match! %s", WordText(cast));
            DictEntry* close = MustReadToken(file);
            if (close->code != T_close)
                BFError("Expecting closing bracket after type in const, but got %s", WordText(close));
            value = MustReadToken(file);
        }
        if (IsUndefined(value))
            BFError("Symbol %s not defined yet. Possibly not listed type?", WordText(value));
        if (value->kind != K_VALUE)
            BFError("Expecting int or defined enum value, but found %s", WordText(value));
        name->kind = K_VALUE;
        name->code = code;
        name->state = S_DEFINED;
        // A constant of the same type is aliased, not wrapped again: after A = 5, B = A both
        // entries reach one node, and that node now bears the name B. Numbers and constants of
        // other types take the branch below and get a new chain of this type.
        if (value->code == code && value->instance && !IsNumber(value))
        {
            name->instance = value->instance;
            value->instance->name = name;
        }
        else
        {
            IntInst* v = IntegerOf(value->instance);
            if (!v)
                BFError("Expecting int or defined enum value, but found %s", WordText(value));
            name->instance = NewChain(code, v, name);
        }
        DictEntry* sep = MustReadToken(file);
        // Comma and semicolon share the code T_comma, so only the spelling tells whether the
        // declaration ends or another name follows.
        if (sep->code == T_comma && IsText(sep, ";"))
            return;
        if (sep->code != T_comma || !IsText(sep, ","))
            BFError("Expecting one of ',;', but got %s", WordText(sep));
        name = MustReadToken(file);
        if (!IsUndefined(name))
            BFError("Const enum already defined: %s", WordText(name));
    }
}

// Appends the band unsorted and without a cursor. The repeat test precedes the limit test, so a
// repeated base is reported as such even when the table is full.
void AddUIDBand(std::int32_t value, const std::string& name)
{
    // Two bands with one base would leave a cursor below its twin's base
    // after the sort, and identifiers would spill into the band below.
    for (int i = 0; i < UIDBands.count; i++)
        if (UIDBands.base[i] == value)
            BFError("UIDband %s=0x%x repeats the value of UIDband %s", name.c_str(), static_cast<unsigned>(value),
                    UIDBands.names[i].c_str());
    if (UIDBands.count >= MAXUIDBANDS)
        BFError("Too many UIDbands: at most %i", MAXUIDBANDS);
    UIDBands.base[UIDBands.count] = value;
    UIDBands.names[UIDBands.count] = name;
    UIDBands.count++;
}

// Bubble sort on the base, with the names swapped along so that one index still describes one
// band. Sorting changes the indexes, so one obtained from FindUIDBand earlier may no longer fit.
void SortUIDBands()
{
    UIDBandTable& t = UIDBands;
    bool exchanged = true;
    while (exchanged)
    {
        exchanged = false;
        for (int i = 0; i + 1 < t.count; i++)
            if (t.base[i] > t.base[i + 1])
            {
                std::swap(t.base[i], t.base[i + 1]);
                std::swap(t.names[i], t.names[i + 1]);
                exchanged = true;
            }
    }
    // A cursor starts just below the next band's base; the last band has no neighbour above and
    // starts at its own base. Bases 100, 200 and 500 give cursors 199, 499 and 500.
    for (int i = 0; i < t.count; i++)
        t.cursor[i] = i + 1 < t.count ? t.base[i + 1] - 1 : t.base[i];
}

// Only the base itself matches: with bases 100 and 200, the value 150 answers -1.
int FindUIDBand(std::int32_t base)
{
    for (int i = 0; i < UIDBands.count; i++)
        if (UIDBands.base[i] == base)
            return i;
    return -1;
}

void ResetDeclarations()
{
    UIDBands = UIDBandTable();
    GlobalCounter = 0;
}
