/*
 * Builds a compiler's tree of definitions and carries out the passes over it: resolving targets,
 * handing out identifiers, printing and saving battlefields in binary. Each pass descends
 * recursively through chains, which hold one child, and linked lists, which visit their elements
 * in order. Resolve has to precede Allocate, because it adds identifier nodes that still need
 * numbers, and Allocate has to precede the save, which writes the numbers as they stand. The nodes
 * and the entries made here belong to file-level stores, so the tree links them with plain
 * pointers that hold until ResetNodes.
 */
#include "bfields/fieldc/nodes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

#include "bfields/fieldc/bferror.h"
#include "bfields/fieldc/declare.h"
#include "bfields/fieldc/outdirs.h"

// Set by PrintLine when it meets a name that is referenced but not defined, and cleared only by
// ResetNodes.
bool UndefinedSymbols = false;
int AutoNameCounter = 0;
// Token code of the item or waypoint that Allocate entered last; DefaultBand picks a band from it
// when an identifier has no UIDband field.
int CurrentItemKind = 0;

static std::vector<std::unique_ptr<DictEntry>> entries;
// Nodes whose Print is still running, innermost last. Named references can make the tree circular,
// and a node found here is not printed again.
static std::vector<const TokenInst*> printguard;
static char indent[256];

// Deeper than this, a definition must contain itself: a cycle of named
// references that would otherwise recurse until the stack runs out.
static constexpr int MAXNESTING = 400;

// Depth 400 still passes and 401 ends in the error. Callers pass depth + 1 on each descent, so the
// check measures nesting, not the length of a list.
static void CheckNesting(int depth)
{
    if (depth > MAXNESTING)
        BFError("Definitions nested more than %i deep: a definition refers to itself", MAXNESTING);
}

// As a function-local static, the arena is built on first use, so a node can be created before
// this file's own globals are initialized.
std::vector<std::unique_ptr<TokenInst>>& NodeArena()
{
    static std::vector<std::unique_ptr<TokenInst>> arena;
    return arena;
}

DictEntry* NewEntry()
{
    // The vector holds pointers, so an entry keeps its address when later entries make the vector
    // grow.
    entries.push_back(std::make_unique<DictEntry>());
    return entries.back().get();
}

ChainInst* NewChain(std::uint8_t code, TokenInst* child, DictEntry* entry)
{
    auto* c = NewNode<ChainInst>(code);
    c->dataref = child;
    c->name = entry;
    return c;
}

IntInst* NewInt(std::int32_t value, DictEntry* entry)
{
    auto* i = NewNode<IntInst>();
    i->value = value;
    i->name = entry;
    return i;
}

ListBuilder::ListBuilder()
{
    // The first link is a placeholder that never reaches the finished list; it lets Append work
    // the same way on an empty list as on a filled one.
    head = tail = NewNode<LinkInst>();
}

void ListBuilder::Append(TokenInst* node)
{
    auto* l = NewNode<LinkInst>();
    l->dataref = node;
    tail->next = l;
    tail = l;
}

ChainInst* ListBuilder::Finish(std::uint8_t code, DictEntry* entry)
{
    // The list starts after the placeholder, so a builder with nothing appended gives a chain
    // whose child is null. Resetting head and tail leaves the builder ready for another list
    // without touching the one just handed over.
    ChainInst* c = NewChain(code, head->next, entry);
    head->next = nullptr;
    tail = head;
    return c;
}

// Must agree with what LinkInst::BinSave writes, since PutList stores this number ahead of the
// records. A list of one number, one file name and a nested list of two strings counts 1 + 0 + 2 =
// 3.
int CountWritten(const LinkInst* list)
{
    int n = 0;
    for (const LinkInst* l = list; l; l = l->next)
    {
        const TokenInst* node = l->dataref;
        if (!node || node->tokencode == T_fname || node->tokencode == T_level)
            continue;
        if (node->tokencode == T_linklist)
            n += CountWritten(static_cast<const LinkInst*>(node));
        else
            n++;
    }
    return n;
}

// ---- the base class: only CopyFrom is real ----

[[noreturn]] static void BareOperation()
{
    BFError("Internal error - operation on a bare node!");
}
void TokenInst::Print(UpdateFile*, int)
{
    BareOperation();
}
void TokenInst::Resolve(int)
{
    BareOperation();
}
void TokenInst::Allocate(int)
{
    BareOperation();
}
void TokenInst::BinSave(UpdateFile*, int)
{
    BareOperation();
}
TokenInst* TokenInst::FindCode(int, int)
{
    BareOperation();
}

void TokenInst::CopyFrom(TokenInst* source)
{
    // Overrides call this before they cast the source to their own class, so the check on code and
    // class has to come first. A source without a name leaves the existing name in place.
    if (source->tokencode != tokencode || typeid(*source) != typeid(*this))
        BFError("Internal error - copying between different types!");
    if (source->name)
        name = source->name;
}

// ---- printing ----

static bool Guarded(const TokenInst* node)
{
    return std::find(printguard.begin(), printguard.end(), node) != printguard.end();
}

// Keeps a node on the guard stack for as long as its Print runs; the destructor removes it on each
// way out, so entries leave in reverse order of entry.
struct PrintGuard
{
    explicit PrintGuard(const TokenInst* n)
    {
        printguard.push_back(n);
    }
    ~PrintGuard()
    {
        printguard.pop_back();
    }
};

static void SetIndent(int depth, char c)
{
    // Levels beyond the buffer are ignored, and WriteIndent cuts its output to the same 256
    // columns, so deep trees lose indentation but still print.
    if (depth >= 0 && depth < static_cast<int>(sizeof indent))
        indent[depth] = c;
}

static void WriteIndent(UpdateFile* file, int depth)
{
    int n = std::min<int>(depth, sizeof indent);
    if (n > 0)
        UpdateWrite(indent, 1, static_cast<std::size_t>(n), file);
}

static void PrintLine(UpdateFile* file, int depth, const char* label, int code, const DictEntry* entry, int state)
{
    // This comes before the test for a file, so a print pass with a null file still reports
    // undefined names and sets UndefinedSymbols.
    if (state == S_REFERENCED)
    {
        ConsolePrintf("Undefined: %s. From %s(%i) Type: %s\n", WordText(entry), FileNameText(entry ? entry->file : 0),
                      entry ? entry->line : 0, TokenCodeName(code));
        UndefinedSymbols = true;
    }
    if (!file)
        return;
    WriteIndent(file, depth);
    UpdatePrintf(file, "%-16s (%-8s) \"%s\"%s", label, TokenCodeName(code), WordText(entry),
                 state == S_REFERENCED ? "\t\t<-NOT DEFINED!\n" : "\n");
}

static int StateOf(const DictEntry* e)
{
    // A node without a name counts as defined, which keeps PrintLine from reporting it.
    return e ? e->state : int(S_DEFINEDLATE);
}

void ChainInst::Print(UpdateFile* file, int depth)
{
    if (Guarded(this))
        return;
    PrintGuard guard(this);
    SetIndent(depth, ' ');
    SetIndent(depth + 1, ' ');
    bool bad = tokencode == T_linklist || tokencode == T_negint || tokencode == T_int;
    PrintLine(file, depth, bad ? "Bad Chain" : "Chain", tokencode, name, StateOf(name));
    if (dataref)
        dataref->Print(file, depth + 1);
}

void LinkInst::Print(UpdateFile* file, int depth)
{
    if (Guarded(this))
        return;
    PrintGuard guard(this);
    for (LinkInst* l = this; l; l = l->next)
    {
        // The bar goes in the column at this depth, which only the deeper lines write out. It
        // therefore runs down beside an element's children while another link follows, and is
        // blank beside the last one.
        SetIndent(depth, l->next ? '|' : ' ');
        SetIndent(depth + 1, ' ');
        PrintLine(file, depth, l->tokencode == T_linklist ? "Link" : "Bad Link", l->tokencode, l->name,
                  StateOf(l->name));
        if (l->dataref)
            l->dataref->Print(file, depth + 1);
    }
}

std::int32_t IntInst::Signed() const
{
    // Only a negative number can fail: magnitude 0x80000000 gives -2147483648 and passes, while
    // 0x80000001 gives -2147483649 and is rejected.
    const std::int64_t v = Wide();
    if (v < INT32_MIN || v > INT32_MAX)
        BFError("Integer out of range: %lld", static_cast<long long>(v));
    return static_cast<std::int32_t>(v);
}

void IntInst::Print(UpdateFile* file, int depth)
{
    // An undefined name is only marked on the printed line here. For an identifier built by
    // NewSetUID, the chain above carries the same name and does the reporting.
    if (!file || Guarded(this))
        return;
    const char* label = tokencode == T_int || tokencode == T_negint ? "Integer Data" : "Integer Bad!";
    // Wraps to 32 bits instead of calling Signed, so that a number out of range can still be
    // printed. A negative number of magnitude 1 shows as -1 and 0xffffffff.
    const auto v = static_cast<std::int32_t>(static_cast<std::uint32_t>(Wide()));
    WriteIndent(file, depth);
    UpdatePrintf(file, "%-16s (%-8s) =%i 0x%04x%s", label, TokenCodeName(tokencode), v, static_cast<unsigned>(v),
                 StateOf(name) == S_REFERENCED ? "\t\t<-NOT DEFINED!\n" : "\n");
}

void StringInst::Print(UpdateFile* file, int depth)
{
    if (Guarded(this))
        return;
    bool good = tokencode == T_comment || tokencode == T_title || tokencode == T_family;
    // The name holds the text itself, not a symbol to be defined, so a fixed state is passed and
    // the string is not reported as undefined.
    PrintLine(file, depth, good ? "String Data" : "String bad!", tokencode, name, S_DEFINEDLATE);
}

void FileNameInst::Print(UpdateFile* file, int depth)
{
    if (Guarded(this))
        return;
    PrintGuard guard(this);
    SetIndent(depth, ' ');
    SetIndent(depth + 1, ' ');
    PrintLine(file, depth, "File Name", tokencode, name, StateOf(name));
    const char* text = WordText(name);
    // Measures the part before the first dot or backslash. A stem of 12 characters brings a
    // console notice showing its first 8; the stored name is left unchanged. The eight characters
    // read are present because the stem is longer than that.
    std::size_t stem = std::strcspn(text, ".\\");
    if (stem > 8)
        ConsolePrintf("File name truncated. %s --> %c%c%c%c%c%c%c%c (%s)\n", text, text[0], text[1], text[2], text[3],
                      text[4], text[5], text[6], text[7], WordText(dataref));
    PrintLine(file, depth, "File Equate", tokencode, dataref, StateOf(dataref));
    if (filenum)
        filenum->Print(file, depth + 1);
}

void TokeSpell::Print(UpdateFile* file, int depth)
{
    if (Guarded(this))
        return;
    PrintGuard guard(this);
    for (int c = 32; c <= 125; c++)
    {
        DictEntry* e = spelling[c];
        if (!e)
            continue;
        SetIndent(depth + 1, ' ');
        PrintLine(file, depth, "Spelling", e->code, e, StateOf(e));
        if (e->instance)
            e->instance->Print(file, depth + 1);
    }
}

// ---- resolving item references ----

void ChainInst::Resolve(int depth)
{
    // A target is redirected rather than descended into, so the item it points at is not resolved
    // again through the reference.
    CheckNesting(depth);
    if (tokencode == T_target)
        ResolveTarget(this);
    else if (tokencode == T_linklist || tokencode == T_negint || tokencode == T_int)
        return;
    else if (dataref)
        dataref->Resolve(depth + 1);
}

void LinkInst::Resolve(int depth)
{
    CheckNesting(depth);
    // ResolveTarget may append an identifier to the very list being walked. Since next is read
    // after the visit, the new link is visited too, which does no harm because its number has
    // nothing to resolve.
    for (LinkInst* l = this; l; l = l->next)
        if (l->dataref)
            l->dataref->Resolve(depth + 1);
}

ChainInst* NewSetUID(DictEntry* entry)
{
    // The value -1 means that no identifier has been handed out yet; both Allocate methods test
    // for it. Chain and number share the entry, and the entry points back to the chain.
    ChainInst* s = NewChain(T_setuid, NewInt(-1, entry), entry);
    entry->instance = s;
    entry->code = T_setuid;
    return s;
}

void ResolveTarget(ChainInst* target)
{
    // Turns a target that points at an item into one that points at the item's identifier node,
    // creating that node if necessary. Both then share one node, so the number stored later by
    // HandOutUID reaches the target as well.
    TokenInst* q = target->dataref;
    if (!q)
        return;
    // A group stands for its first matching item. The limit of 5 counts the group, its list, the
    // elements, their lists and the elements of those.
    if (q->tokencode == T_airgrp)
        q = q->FindCode(T_itemA, 5);
    else if (q->tokencode == T_gndgrp)
        q = q->FindCode(T_itemG, 5);
    if (!q)
        BFError("No mobile items in group??");
    // Depth 3 takes in the item, its list and the list's direct elements. A target that already
    // points at an identifier finds that same node, so resolving it twice changes nothing.
    if (TokenInst* uid = q->FindCode(T_setuid, 3))
    {
        target->dataref = uid;
        return;
    }
    // Relies on the item and waypoint codes forming one unbroken range; a target of another kind
    // stays as it is.
    if (q->tokencode < T_itemS || q->tokencode > T_waypoint)
        return;
    auto* item = static_cast<ChainInst*>(q);
    if (!item->dataref || item->dataref->tokencode != T_linklist)
        BFError("Assert failed: tmplink->tokencode == T_linklist");
    auto* last = static_cast<LinkInst*>(item->dataref);
    while (last->next)
        last = last->next;
    // A name the sources already use is passed over, so that no two
    // identifiers share a name in h\uidvals.g.
    DictEntry* e = nullptr;
    for (;;)
    {
        // The counter advances on each try, including failed ones. If the sources use UI_0, the
        // first generated name is UI_1 and the next search starts at UI_2.
        std::string text = "UI_" + std::to_string(AutoNameCounter++);
        if (!LookUpWord(text.c_str(), &e))
            break;
    }
    e->kind = K_NAMED;
    e->state = S_DEFINED;
    ChainInst* uid = NewSetUID(e);
    // The identifier goes into the item's own list so that Allocate meets it there, with the
    // item's kind current and its UIDband field within reach.
    auto* l = NewNode<LinkInst>();
    l->dataref = uid;
    last->next = l;
    target->dataref = uid;
}

// ---- handing out identifiers ----

void ChainInst::Allocate(int depth)
{
    CheckNesting(depth);
    if (tokencode >= T_itemS && tokencode <= T_waypoint)
        CurrentItemKind = tokencode;
    // Reached through a chain such as a target, the identifier cannot be numbered, as the list
    // with its band is not at hand. It is marked as referenced; HandOutUID clears the mark if the
    // owning list is reached later, otherwise Print reports the name.
    if (tokencode == T_setuid && dataref && dataref->tokencode == T_int &&
        static_cast<IntInst*>(dataref)->value == -1 && name)
        name->state = S_REFERENCED;
    if (dataref)
        dataref->Allocate(depth + 1);
}

static std::int32_t DefaultBand(int itemkind, const DictEntry* name)
{
    // Used only when the list has no UIDband field: an identifier in a T_itemG item, for example,
    // comes from band 0x200.
    switch (itemkind)
    {
    case T_itemS:
        return 0x580;
    case T_itemG:
        return 0x200;
    case T_itemA:
        return 0x480;
    case T_waypoint:
        return 0x100;
    default:
        BFError("No UIDband for %s: it is not inside an item or waypoint", WordText(name));
    }
}

static void HandOutUID(LinkInst* list, ChainInst* setuid)
{
    auto* value = static_cast<IntInst*>(setuid->dataref);
    if (setuid->name)
        setuid->name->state = S_DEFINEDLATE;
    std::int32_t band;
    // Searches from the start of the list holding the identifier, so a UIDband field counts
    // whether it stands before or after it.
    TokenInst* field = list->FindCode(T_uidband, 5);
    if (field)
    {
        auto* c = static_cast<ChainInst*>(field);
        auto* v = c->dataref && (c->dataref->tokencode == T_int || c->dataref->tokencode == T_negint)
                      ? static_cast<IntInst*>(c->dataref)
                      : nullptr;
        if (!v)
            BFError("UIDband for %s is not a single band", WordText(setuid->name));
        band = v->Signed();
    }
    else
        band = DefaultBand(CurrentItemKind, setuid->name);
    int b = FindUIDBand(band);
    if (b < 0)
        BFError("UIDband %x not known!", static_cast<unsigned>(band));
    // Numbers are handed out downwards and the base itself is never used. With base 0x200 and
    // cursor 0x203, three identifiers get 0x203, 0x202 and 0x201, and the fourth ends in the
    // error.
    if (UIDBands.cursor[b] == UIDBands.base[b])
        BFError("UIDband full! Number %x", static_cast<unsigned>(band));
    // Replacing the -1 also keeps the identifier from being numbered again when another path
    // reaches it.
    value->value = UIDBands.cursor[b];
    if (UidValsHeader)
        UpdatePrintf(UidValsHeader, "\t\t%s=0x%04x,\n", WordText(setuid->name), static_cast<unsigned>(value->value));
    UIDBands.cursor[b]--;
}

void LinkInst::Allocate(int depth)
{
    CheckNesting(depth);
    for (LinkInst* l = this; l; l = l->next)
    {
        TokenInst* node = l->dataref;
        if (!node)
            continue;
        // An identifier without a number is handled here and not in its own Allocate, because
        // HandOutUID needs the surrounding list to find the band.
        auto* c = dynamic_cast<ChainInst*>(node);
        if (c && c->tokencode == T_setuid && c->dataref && c->dataref->tokencode == T_int &&
            static_cast<IntInst*>(c->dataref)->value == -1)
            HandOutUID(this, c);
        else
            node->Allocate(depth + 1);
    }
}

// ---- binary save ----

static void PutInt32(UpdateFile* file, std::int32_t v)
{
    // Shifting fixes the byte order as lowest byte first whatever the host uses: 0x12345678 is
    // written as 78 56 34 12.
    std::uint32_t u = static_cast<std::uint32_t>(v);
    std::uint8_t b[4] = {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
                         static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
    UpdateWrite(b, 1, 4, file);
}

static void PutList(UpdateFile* file, LinkInst* list, int depth, const DictEntry* owner, int code)
{
    int n = CountWritten(list);
    // The count is one byte: a longer list would be misread by the loader.
    if (n > 255)
        BFError("Too many entries (%i) in one %s list of %s: at most 255", n, TokenCodeName(code), WordText(owner));
    UpdatePutByte(T_linklist, file);
    UpdatePutByte(n, file);
    list->BinSave(file, depth + 1);
}

void ChainInst::BinSave(UpdateFile* file, int depth)
{
    CheckNesting(depth);
    // A null file selects the pass that looks for battlefields to save; with an open file the same
    // method writes records. SaveBattleField makes the switch by opening a file for each
    // battlefield.
    if (!file)
    {
        // The save pass: only the root and the battlefields act.
        if (tokencode == T_everything && dataref)
            dataref->BinSave(nullptr, depth + 1);
        else if (tokencode == T_bfsave)
            SaveBattleField(this);
        return;
    }
    if (tokencode == T_level || tokencode == T_fname)
        return;
    if (BFTokenNeverWritten(tokencode))
        BFError("Not expecting that symbol in chain node: %s", TokenCodeName(tokencode));
    // The code byte is followed by a counted list, by the single child's own record, or by 0xFF
    // when there is no child.
    UpdatePutByte(tokencode, file);
    if (dataref && dataref->tokencode == T_linklist)
        PutList(file, static_cast<LinkInst*>(dataref), depth, name, tokencode);
    else if (dataref)
        dataref->BinSave(file, depth + 1);
    else
        UpdatePutByte(0xFF, file);
}

void LinkInst::BinSave(UpdateFile* file, int depth)
{
    // Writes only the elements, with no header of its own. PutList supplies the header, and a list
    // nested directly in another is flattened into it, just as CountWritten counts it.
    CheckNesting(depth);
    for (LinkInst* l = this; l; l = l->next)
        if (l->dataref)
            l->dataref->BinSave(file, depth + 1);
}

void IntInst::BinSave(UpdateFile* file, int)
{
    if (!file)
        return;
    // A negative number is stored as its magnitude, so the code byte in front is what tells the
    // reader its sign.
    UpdatePutByte(tokencode, file);
    PutInt32(file, value);
}

void StringInst::BinSave(UpdateFile* file, int)
{
    if (!file)
        return;
    const char* text = WordText(name);
    // The stored text carries one leading blank that the record omits.
    if (*text == ' ')
        text++;
    // The cut at 250 keeps the length within its single byte. The text " Hello" is written with
    // length 5, without the blank.
    std::size_t n = std::min<std::size_t>(std::strlen(text), 250);
    UpdatePutByte(tokencode, file);
    UpdatePutByte(static_cast<int>(n), file);
    UpdateWrite(text, 1, n, file);
}

void TokeSpell::BinSave(UpdateFile*, int)
{
    BFError("Can't binary save the dictionary! Neat idea, though!");
}

// ---- finding codes ----

TokenInst* ChainInst::FindCode(int code, int depth)
{
    // The limit counts nodes on the way down, this one included, so a search with depth 1 tests
    // only this node.
    if (depth < 1)
        return nullptr;
    if (tokencode == code)
        return this;
    if (!dataref)
        return nullptr;
    return dataref->FindCode(code, depth - 1);
}

TokenInst* LinkInst::FindCode(int code, int depth)
{
    // Returns the first match in list order, searching each element fully before the next. Links
    // are not tested against the code themselves, and moving along the list uses up no depth.
    for (LinkInst* l = this; l; l = l->next)
        if (l->dataref)
            if (TokenInst* t = l->dataref->FindCode(code, depth - 1))
                return t;
    return nullptr;
}

TokenInst* IntInst::FindCode(int code, int depth)
{
    return depth != 0 && tokencode == code ? this : nullptr;
}
TokenInst* StringInst::FindCode(int code, int depth)
{
    return depth != 0 && tokencode == code ? this : nullptr;
}

// ---- copying a definition into its forward reference ----

void ChainInst::CopyFrom(TokenInst* source)
{
    TokenInst::CopyFrom(source);
    // The copy is shallow: both chains share the child from here on, so a later change to it shows
    // through either.
    dataref = static_cast<ChainInst*>(source)->dataref;
}

void LinkInst::CopyFrom(TokenInst* source)
{
    TokenInst::CopyFrom(source);
    dataref = static_cast<LinkInst*>(source)->dataref;
    // Takes over the rest of the source's list as well, so both links lead into the same following
    // elements.
    next = static_cast<LinkInst*>(source)->next;
}

void IntInst::CopyFrom(TokenInst* source)
{
    TokenInst::CopyFrom(source);
    value = static_cast<IntInst*>(source)->value;
}

void TokeSpell::CopyFrom(TokenInst*)
{
    BFError("Can't copy TokeSpell records");
}

// ---- battlefield files ----

static const char* const months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string BuildDateText()
{
    int year = 0, month = 0, day = 0;
    // Setting this variable fixes the date, so repeated runs write identical headers.
    const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
    if (epoch && *epoch)
    {
        char* end = nullptr;
        long long seconds = std::strtoll(epoch, &end, 10);
        // The upper limit is the last second of the year 9999, which keeps the year to four
        // digits. Trailing characters after the number are rejected too.
        if (*end || seconds < 0 || seconds > 253402300799LL)
            BFError("SOURCE_DATE_EPOCH is not a time in seconds: %s", epoch);
        // Civil date from days since 1970-01-01 (proleptic Gregorian).
        long long z = seconds / 86400 + 719468;
        // Counts in 400-year eras of 146097 days, with years starting in March so that a leap day
        // falls at the end. Day 10137 gives z = 729605, era 4, doe 145217, yoe 397 and doy 216;
        // then mp is 7, which makes day 3, month 10 and year 1997.
        long long era = z / 146097;
        long long doe = z - era * 146097;
        long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        long long mp = (5 * doy + 2) / 153;
        day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
        month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
        // January and February close the March-based year, so they belong to the next calendar
        // year.
        year = static_cast<int>(yoe + era * 400 + (month <= 2));
    }
    else
    {
        // The compiler's own build date, "Mmm dd yyyy" with a blank-padded day.
        const char* built = __DATE__;
        for (int m = 0; m < 12; m++)
            if (std::strncmp(built, months[m], 3) == 0)
                month = m + 1;
        // The number conversion skips the padding blank, so "Oct  3 1997" yields 3 here and 1997
        // from the seventh character on.
        day = std::atoi(built + 4);
        year = std::atoi(built + 7);
    }
    return FormatText("%s %02d %04d", months[(month + 11) % 12], day % 100, year % 10000);
}

static FileNameInst* FindFileName(LinkInst* list)
{
    // Looks into nested lists but not into chains, and returns the first file name in list order.
    // An empty list gives null, which SaveBattleField treats as an error.
    for (LinkInst* l = list; l; l = l->next)
    {
        TokenInst* node = l->dataref;
        if (!node)
            continue;
        if (node->tokencode == T_fname)
            return static_cast<FileNameInst*>(node);
        if (node->tokencode == T_linklist)
            if (FileNameInst* f = FindFileName(static_cast<LinkInst*>(node)))
                return f;
    }
    return nullptr;
}

void SaveBattleField(ChainInst* battlefield)
{
    LinkInst* list = battlefield->dataref && battlefield->dataref->tokencode == T_linklist
                         ? static_cast<LinkInst*>(battlefield->dataref)
                         : nullptr;
    FileNameInst* fname = FindFileName(list);
    if (!fname)
        BFError("No filename in BFSave. The concept of partial BFs not implemented!");
    const char* text = WordText(fname->name);
    // Skips blanks, exclamation marks and quotes ahead of the name. The unsigned cast keeps
    // characters above 127 from comparing as negative and being skipped as well.
    while (*text && static_cast<unsigned char>(*text) <= '"')
        text++;
    std::string name;
    // The name ends at the next blank, control character, exclamation mark or quote, so
    // "desert.bf" in quotes comes out bare.
    while (*text && static_cast<unsigned char>(*text) > ' ' && *text != '!' && *text != '"')
        name += *text++;
    // The second-lowest byte of the file number selects the directory: 0x0312 gives level 3.
    // Without a file number the level is 0.
    int level = fname->filenum ? (fname->filenum->value >> 8) & 0xFF : 0;
    const DictEntry* dir = Directories[level].name;
    if (!dir)
        BFError("No directory named for level %i, so %s has nowhere to go", level, name.c_str());
    UpdateFile* file = OpenOutputFile(name, 'b', WordText(dir));
    // The readable heading ends in 0x1a, the DOS end-of-file character, so typing the file there
    // stops before the binary part. A zero byte and the battlefield record follow.
    UpdatePrintf(file, "BATTLEFIELD %s\x1a\n", BuildDateText().c_str());
    UpdatePutByte(0, file);
    UpdatePutByte(T_bfsave, file);
    if (list)
        PutList(file, list, 0, battlefield->name, T_bfsave);
    else
    {
        UpdatePutByte(T_linklist, file);
        UpdatePutByte(0, file);
    }
    CloseUpdateFile(file);
    ReleaseOutputFileName();
}

void ResetNodes()
{
    UndefinedSymbols = false;
    AutoNameCounter = 0;
    CurrentItemKind = 0;
    // The guard stack holds plain pointers to nodes, so it is emptied along with them. After this
    // function, pointers to nodes or entries obtained earlier must not be used.
    printguard.clear();
    std::memset(indent, ' ', sizeof indent);
    NodeArena().clear();
    entries.clear();
}
