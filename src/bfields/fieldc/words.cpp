/*
 * Turns source text into dictionary entries. OpenInputFile loads a whole file into memory,
 * ReadWord cuts the next word into WordBuffer, and LookUpWord finds that word in a trie of
 * TokeSpell pages or adds it as unknown. Numbers and negated names bypass the trie and get a new
 * entry at each use. LoadKeywords has to fill the trie before sources are read, since a keyword
 * that is already present is an error. CurrentFile and CurrentLine are shared state that stamps
 * new entries with their place.
 */
#include "bfields/fieldc/words.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include "bfields/fieldc/bferror.h"
#include "bfields/fieldc/nodes.h"
#include "bfields/fieldc/updfile.h"

// Holds one word at a time: the next ReadWord overwrites it, so a caller that needs the text
// longer must copy it, as LookUpWord does for a new entry.
char WordBuffer[WORDBUFFERSIZE];

static TokeSpell* rootpage = nullptr;
static std::vector<std::unique_ptr<InputFile>> inputs;

// Several spellings may share a code, as "Start", "Time" and "StartTime" do, and the four kinds of
// opening bracket are all T_open, so the code alone cannot tell them apart. Each spelling may
// appear once and case matters. The size is fixed and LoadKeywords walks every element, so it must
// change together with the rows.
const KeywordDef Keywords[110] = {
    {"{", K_PUNCT, T_open},
    {"(", K_PUNCT, T_open},
    {"[", K_PUNCT, T_open},
    {"<", K_PUNCT, T_open},
    {"}", K_PUNCT, T_close},
    {")", K_PUNCT, T_close},
    {"]", K_PUNCT, T_close},
    {">", K_PUNCT, T_close},
    {",", K_PUNCT, T_comma},
    {";", K_PUNCT, T_comma},
    {"+", K_PUNCT, T_comma},
    {"=", K_PUNCT, T_equals},
    {":", K_PUNCT, T_equals},
    {"*", K_PUNCT, T_times},
    {"@", K_PUNCT, T_times},
    {"?", K_PUNCT, T_question},
    {"BattleField", K_TYPE, T_bfsave},
    {"ItemGroup", K_TYPE, T_itemgrp},
    {"GroundGroup", K_TYPE, T_gndgrp},
    {"GroundForm", K_TYPE, T_gndgrp},
    {"AirGroup", K_TYPE, T_airgrp},
    {"AirForm", K_TYPE, T_airgrp},
    {"Route", K_TYPE, T_route},
    {"SimpleItem", K_TYPE, T_itemS},
    {"Item", K_TYPE, T_itemS},
    {"GroundItem", K_TYPE, T_itemG},
    {"MobileItem", K_TYPE, T_itemG},
    {"Aircraft", K_TYPE, T_itemA},
    {"AirItem", K_TYPE, T_itemA},
    {"Target", K_TYPE, T_target},
    {"Leader", K_TYPE, T_leader},
    {"Follower", K_TYPE, T_follower},
    {"WayPoint", K_TYPE, T_waypoint},
    {"Posn", K_TYPE, T_pos},
    {"Position", K_TYPE, T_pos},
    {"Abs", K_TYPE, T_abs},
    {"Rel", K_TYPE, T_rel},
    {"Attitude", K_TYPE, T_att},
    {"NumInWing", K_TYPE, T_inwing},
    {"NumInForm", K_TYPE, T_inform},
    {"Damage", K_TYPE, T_damage},
    {"Level", K_TYPE, T_level},
    {"Vel", K_TYPE, T_vel},
    {"X", K_TYPE, T_x},
    {"Y", K_TYPE, T_y},
    {"Z", K_TYPE, T_z},
    {"UIDBand", K_TYPE, T_uidband},
    {"SetUID", K_TYPE, T_setuid},
    {"BriefID", K_TYPE, T_briefid},
    {"Side", K_TYPE, T_nation},
    {"Shape", K_TYPE, T_shape},
    {"Type", K_TYPE, T_type},
    {"Duty", K_TYPE, T_duty},
    {"Formation", K_TYPE, T_form},
    {"MoveCode", K_TYPE, T_move},
    {"Action", K_TYPE, T_wpact},
    {"Angle", K_TYPE, T_angle},
    {"Heading", K_TYPE, T_hdg},
    {"Pitch", K_TYPE, T_pitch},
    {"Roll", K_TYPE, T_roll},
    {"Asimuth", K_TYPE, T_asimuth},
    {"Bearing", K_TYPE, T_bearing},
    {"Range", K_TYPE, T_range},
    {"FileName", K_TYPE, T_fname},
    {"#INCLUDE", K_TYPE, T_include},
    {"Int", K_TYPE, T_count},
    {"Count", K_TYPE, T_count},
    {"Setval", K_TYPE, T_setval},
    {"Event", K_TYPE, T_event},
    {"Start", K_TYPE, T_starttime},
    {"Time", K_TYPE, T_starttime},
    {"StartTime", K_TYPE, T_starttime},
    {"Window", K_TYPE, T_windowtime},
    {"WindowTime", K_TYPE, T_windowtime},
    {"H", K_TYPE, T_hours},
    {"Hours", K_TYPE, T_hours},
    {"M", K_TYPE, T_mins},
    {"Mins", K_TYPE, T_mins},
    {"S", K_TYPE, T_secs},
    {"Secs", K_TYPE, T_secs},
    {"Skill", K_TYPE, T_skill},
    {"Morale", K_TYPE, T_morale},
    {"Character", K_TYPE, T_character},
    {"Style", K_TYPE, T_character},
    {"Random", K_TYPE, T_random},
    {"Select", K_TYPE, T_select},
    {"Intercept", K_TYPE, T_intercept},
    {"RangePercent", K_TYPE, T_rangepercent},
    {"List", K_TYPE, T_list},
    {"PaintScheme", K_TYPE, T_paint},
    {"Squadron", K_TYPE, T_squad},
    {"Home", K_TYPE, T_home},
    {"Attacker", K_TYPE, T_attacker},
    {"Bombs", K_TYPE, T_bombs},
    {"Comment", K_TYPE, T_comment},
    {"Title", K_TYPE, T_title},
    {"Family", K_TYPE, T_family},
    {"enum", K_TYPE, T_enum},
    {"const", K_VALUE, T_enum},
    {"Named", K_TYPE, T_named},
    {"object", K_TYPE, T_object},
    {"Vertex", K_TYPE, T_vertex},
    {"Vertices", K_TYPE, T_vertex},
    {"Face", K_TYPE, T_face},
    {"Faces", K_TYPE, T_face},
    {"A", K_TYPE, T_a},
    {"B", K_TYPE, T_b},
    {"C", K_TYPE, T_c},
    {"Mtl", K_TYPE, T_material},
    {"Material", K_TYPE, T_material},
};

bool IsDelimiter(int c)
{
    // The test for zero is needed because strchr also finds the string's terminator. Slash, minus,
    // quote and carriage return are not in the set and can therefore stand inside a word.
    return c != 0 && std::strchr(" \n\t<{([)}>],;+=:*@?", c) != nullptr;
}

InputFile* OpenInputFile(const std::string& name)
{
    int index = EnterInputFileName(name);
    // The position of the file being read is overwritten here, so a caller that goes back to
    // another source must restore both values itself.
    CurrentFile = static_cast<std::uint16_t>(index);
    CurrentLine = 1;
    std::ifstream in;
    // A path refused by PathAllowed leaves the stream closed and ends in the same error as a
    // missing file.
    if (PathAllowed(DosPath(name)))
        in.open(DosPath(name), std::ios::binary);
    if (!in.is_open())
        BFError("Error opening file!");
    std::ostringstream all;
    all << in.rdbuf();
    auto file = std::make_unique<InputFile>();
    // Sources may come with DOS line ends; the reader sees plain ones.
    const std::string raw = all.str();
    file->data.reserve(raw.size());
    // Only a carriage return directly before a newline is dropped; a lone one stays and becomes
    // part of a word.
    for (std::size_t i = 0; i < raw.size(); i++)
        if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n'))
            file->data += raw[i];
    // The list owns the file. Since it holds pointers, its growth does not move an InputFile, and
    // the pointer returned stays valid until CloseInputFile or ResetWords.
    inputs.push_back(std::move(file));
    return inputs.back().get();
}

void CloseInputFile(InputFile* file)
{
    for (auto it = inputs.begin(); it != inputs.end(); ++it)
        if (it->get() == file)
        {
            inputs.erase(it);
            return;
        }
}

// Answers false at the end of the data and true when a word starts at pos. One slash where a word
// could start opens a comment to the end of the line; in "a/b" the slash is just part of the word,
// because ReadWord does not stop at it.
bool SkipWhiteSpace(InputFile* file)
{
    const std::string& d = file->data;
    while (file->pos < d.size())
    {
        char c = d[file->pos];
        if (c == '\n')
        {
            CurrentLine++;
            file->pos++;
        }
        else if (c == ' ' || c == '\t')
            file->pos++;
        else if (c == '/')
        {
            // Stops on the newline without taking it, so that the next turn of the loop counts the
            // line.
            while (file->pos < d.size() && d[file->pos] != '\n')
                file->pos++;
        }
        else
            return true;
    }
    return false;
}

int ReadChar(InputFile* file)
{
    if (file->pos >= file->data.size())
        return -1;
    // The unsigned cast keeps a byte of 0xFF apart from the -1 that means the end. A newline taken
    // here is not added to CurrentLine.
    return static_cast<unsigned char>(file->data[file->pos++]);
}

// A delimiter is a word by itself and anything else runs up to the next delimiter, so "Level=3;"
// is read as "Level", "=", "3" and ";". Null means the end of the file.
const char* ReadWord(InputFile* file)
{
    if (!SkipWhiteSpace(file))
        return nullptr;
    const std::string& d = file->data;
    std::size_t n = 0;
    char c = d[file->pos++];
    WordBuffer[n++] = c;
    if (!IsDelimiter(c))
        while (file->pos < d.size() && !IsDelimiter(d[file->pos]))
        {
            // Keeps one place for the terminator, so the longest word has WORDBUFFERSIZE - 1
            // characters.
            if (n + 1 >= WORDBUFFERSIZE)
            {
                WordBuffer[n] = 0;
                BFError("Word too long (more than %i characters): %.40s...", static_cast<int>(WORDBUFFERSIZE - 1),
                        WordBuffer);
            }
            WordBuffer[n++] = d[file->pos++];
        }
    WordBuffer[n] = 0;
    return WordBuffer;
}

bool ReadToken(InputFile* file, DictEntry** entry)
{
    const char* w = ReadWord(file);
    if (!w)
        return false;
    // The answer of LookUpWord is dropped: true from ReadToken means that a word was read, not
    // that it was known.
    LookUpWord(w, entry);
    return true;
}

DictEntry* MustReadToken(InputFile* file)
{
    DictEntry* e = nullptr;
    if (!ReadToken(file, &e))
        BFError("Unexpected end of file");
    return e;
}

TokeSpell* DictionaryRoot()
{
    // Made on first use, so the first lookup after ResetWords starts an empty dictionary.
    if (!rootpage)
        rootpage = NewNode<TokeSpell>();
    return rootpage;
}

static unsigned char At(const char* text, std::size_t pos)
{
    // Characters index the pages, so bytes above 127 must not turn negative. At the end of a word
    // this gives 0, the slot for a word that is the beginning of longer ones.
    return static_cast<unsigned char>(text[pos]);
}

// Walks the trie as far as the text's prefix is shared; answers the slot
// where the search ended, its page and position.
static DictEntry* Search(const char* text, TokeSpell** page, std::size_t* pos)
{
    TokeSpell* p = DictionaryRoot();
    std::size_t i = 0;
    DictEntry* slot = p->spelling[At(text, 0)];
    // Entries with T_sortentry only lead to a deeper page. The walk ends on an empty slot or on a
    // stored word that shares the first pos characters but may differ after them, so callers still
    // need RestEqual.
    while (text[i] != 0 && slot && slot->code == T_sortentry)
    {
        p = static_cast<TokeSpell*>(slot->instance);
        i++;
        slot = p->spelling[At(text, i)];
    }
    *page = p;
    *pos = i;
    return slot;
}

static bool RestEqual(const char* text, const DictEntry* slot, std::size_t pos)
{
    return slot->text.size() >= pos && std::strcmp(text + pos, slot->text.c_str() + pos) == 0;
}

// Looks a word up without adding it, unlike LookUpWord. Words starting with a digit are never in
// the trie, so they answer null at once.
DictEntry* FindSpelling(const char* text)
{
    if (text[0] >= '0' && text[0] <= '9')
        return nullptr;
    TokeSpell* page;
    std::size_t pos;
    DictEntry* slot = Search(text, &page, &pos);
    if (slot && RestEqual(text, slot, pos))
        return slot;
    return nullptr;
}

static DictEntry* NewNumberEntry(const char* text)
{
    DictEntry* e = NewEntry();
    e->kind = K_VALUE;
    e->state = S_DEFINED;
    e->file = static_cast<std::uint8_t>(CurrentFile);
    e->line = CurrentLine;
    e->text = text;
    return e;
}

static bool NegateNamedInt(const char* text, DictEntry** entry)
{
    const char* named = text + 1;
    DictEntry* e = FindSpelling(named);
    if (!e || IsUndefined(e) || !e->instance)
        BFError("Expecting named int to negate, but got unknown %s", text);
    TokenInst* n = e->instance;
    // A named number can sit behind a chain of T_count nodes; the loop follows them to the integer
    // itself.
    while (n && n->tokencode == T_count)
        n = static_cast<ChainInst*>(n)->dataref;
    if (!n || (n->tokencode != T_int && n->tokencode != T_negint))
        BFError("Expecting named int to negate, but %s is type %s", text, TokenCodeName(n ? n->tokencode : e->code));
    auto* from = static_cast<IntInst*>(n);
    DictEntry* num = NewNumberEntry(text);
    // The same magnitude with the other sign, which must still be a 32-bit
    // number (-(-2147483648) is not).
    const std::int64_t negated = -from->Wide();
    if (negated < INT32_MIN || negated > INT32_MAX)
        BFError("Negated number out of range: %s", text);
    const std::int64_t magnitude = negated < 0 ? -negated : negated;
    // The value holds the magnitude and the token code holds the sign: negating a name worth 5
    // stores 5 with T_negint, and negating one worth -5 stores 5 with T_int.
    IntInst* v = NewInt(static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude)));
    v->tokencode = negated < 0 ? T_negint : T_int;
    num->code = v->tokencode;
    num->instance = v;
    *entry = num;
    return true;
}

static bool ReadNumber(const char* text, DictEntry** entry)
{
    DictEntry* num = NewNumberEntry("");
    IntInst* v = NewInt(0);
    std::size_t i = 0;
    v->tokencode = T_int;
    if (text[0] == '-')
    {
        v->tokencode = T_negint;
        i = 1;
        if (!(text[1] >= '0' && text[1] <= '9'))
            BFError("Expecting digit after '-', but found %s", text);
    }
    // A leading zero selects octal until an x is seen: "017" is 15 and "0x1F" is 31, while "08"
    // fails because 8 is not an octal digit.
    std::uint64_t base = text[i] == '0' ? 8 : 10;
    std::uint64_t value = static_cast<std::uint64_t>(text[i] - '0');
    i++;
    if (text[i] == 'x' || text[i] == 'X')
    {
        base = 16;
        i++;
    }
    for (; text[i]; i++)
    {
        unsigned char c = At(text, i);
        std::uint64_t digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A')
            digit = (c & 31u) + 9;
        else
            BFError("Number not terminated correctly: %s", text);
        if (digit >= base)
            BFError("Number not terminated correctly: %s", text);
        value = value * base + digit;
        // A number is 32 bits: up to 0xFFFFFFFF written as it is (bit
        // patterns), down to -2147483648 with a sign.
        if (value > (v->tokencode == T_negint ? 0x80000000u : 0xFFFFFFFFu))
            BFError("Number too big for 32 bits: %s", text);
    }
    v->value = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    num->code = v->tokencode;
    num->instance = v;
    *entry = num;
    return false;
}

// Answers true for a word already in the dictionary or a negated name, and false for a new word or
// a literal number; the entry is set in each of these cases. A minus followed by a letter goes to
// NegateNamedInt, any other minus to ReadNumber.
bool LookUpWord(const char* text, DictEntry** entry)
{
    if (text[0] == '-' && At(text, 1) > '@')
        return NegateNamedInt(text, entry);
    if ((text[0] >= '0' && text[0] <= '9') || text[0] == '-')
        return ReadNumber(text, entry);

    TokeSpell* page;
    std::size_t pos;
    DictEntry* slot = Search(text, &page, &pos);
    if (slot && RestEqual(text, slot, pos))
    {
        *entry = slot;
        return true;
    }
    DictEntry* e = NewEntry();
    // A new word remembers the file and line of its first appearance and stays T_unknown until a
    // definition or AddKeyword gives it a code.
    e->text = text;
    e->code = T_unknown;
    e->file = static_cast<std::uint8_t>(CurrentFile);
    e->line = CurrentLine;
    if (slot)
    {
        // The two words share the characters up to pos: push the old word
        // down a page while they still agree.
        DictEntry* other = slot;
        // With only "Time" stored, adding "Title" makes a page for the shared T and another for
        // the shared i, where the words part at m and t. The loop must end because RestEqual has
        // shown that they differ, at the latest where one word stops: "Item" then sits in slot 0
        // beside the G of "ItemGroup".
        for (;;)
        {
            auto* deeper = NewNode<TokeSpell>();
            DictEntry* interior = NewEntry();
            interior->code = T_sortentry;
            interior->text = text;
            interior->instance = deeper;
            page->spelling[At(text, pos)] = interior;
            pos++;
            page = deeper;
            page->spelling[At(other->text.c_str(), pos)] = other;
            if (At(other->text.c_str(), pos) != At(text, pos))
                break;
        }
    }
    page->spelling[At(text, pos)] = e;
    *entry = e;
    return false;
}

void AddKeyword(const char* text, std::uint8_t kind, std::uint8_t code)
{
    // Counts table rows as lines, so an entry's line is its row in Keywords, starting at 1.
    CurrentLine++;
    // Must come before LookUpWord, which would hand back an existing entry whose kind and code
    // would then be overwritten without notice.
    if (FindSpelling(text))
        BFError("Already in dictionary: (%s) ", text);
    DictEntry* e = nullptr;
    LookUpWord(text, &e);
    e->kind = kind;
    e->code = code;
    e->state = S_DEFINED;
    e->instance = nullptr;
}

void LoadKeywords()
{
    CurrentFile = 0;
    CurrentLine = 0;
    for (const KeywordDef& k : Keywords)
        AddKeyword(k.text, k.kind, k.code);
}

// Never answers null, so the result can go straight into a message. The text belongs to the entry;
// literal numbers have none, because ReadNumber creates them with an empty string.
const char* WordText(const DictEntry* entry)
{
    if (!entry)
        return "<no name>";
    if (entry->text.empty())
        return entry->code == T_int ? "<integer value>" : "<sequence>";
    return entry->text.c_str();
}

// Every InputFile pointer is dead after this, and the keywords must be loaded again before another
// source is read.
void ResetWords()
{
    rootpage = nullptr;
    inputs.clear();
}
