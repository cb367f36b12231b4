// The top level of a battlefield source and the constructs a battlefield is
// made of: groups, items, routes, waypoints, events and Setval.
#include "bfields/fieldc/parse.h"

#include "bfields/fieldc/bferror.h"
#include "bfields/fieldc/outdirs.h"

// Number of include files open around the current text. At 0 the main source is being read, which
// needs its outer braces; above 0 the end of the file ends the text instead.
static int includedepth = 0;
// Points at the list local to ParseSourceFile and is set only while that call runs. Included files
// append to the same list, so their elements land where the include stands.
static ListBuilder* rootlist = nullptr;

static bool Is(const DictEntry* e, int code)
{
    return e && e->code == code;
}

// The word after a reference or value: a separator, or null at the end of the file.
static DictEntry* ReadNext(InputFile* file)
{
    DictEntry* e = nullptr;
    return ReadToken(file, &e) ? e : nullptr;
}

// With times set, a '*' also ends the field as read so far: the value goes on in the file, and
// whoever reads the value continues from there.
static bool IsFieldEnd(const DictEntry* e, bool times)
{
    return e && (e->code == T_comma || e->code == T_close || (times && e->code == T_times));
}

// Runs before the kind of the word is tested, so that an empty body, a stray comma and an unknown
// word each get a message of their own.
static void CheckFieldStart(const DictEntry* w)
{
    if (w->code == T_close)
        BFError("Type name expected but got '}'. Empty braces not supported");
    if (w->code == T_comma)
        BFError("Type name expected but got ','. Empty fields not supported");
    if (IsUndefined(w))
        BFError("Type name was expected. Encountered undefined %s", WordText(w));
}

// The start of every field: a bare value is the whole field (true);
// otherwise the type keyword is read and the rest is the caller's.
static bool ReadFieldStart(InputFile* file, Field& f)
{
    DictEntry* w = MustReadToken(file);
    CheckFieldStart(w);
    if (w->kind == K_VALUE || w->kind == K_NAMED)
    {
        // A bare value stands as its own type. Later code relies on this: the value's code then
        // picks the construct, and ParseSetVal takes type == value to mean that no type keyword
        // was written.
        f.type = f.value = w;
        f.next = ReadNext(file);
        if (!IsFieldEnd(f.next, false))
            BFError("Expecting '}' or ',' after uncast %s. Got %s!", WordText(w), WordText(f.next));
        return true;
    }
    if (w->kind != K_TYPE)
        BFError("Type name was expected, but encountered %s", WordText(w));
    f.type = w;
    return false;
}

// Reads one field up to, but not into, a body. The forms are "type value", "type {", "type = {",
// "type name = value" and "type name = {". The result's next is the one word read ahead: the
// separator, a '*', null at the end of the file, or the '{' itself when the body is still unread.
// For "POS here = {" the name is here, and value and next are both the brace; for "POS here," the
// value is here and next is the comma.
Field ReadField(InputFile* file)
{
    Field f;
    if (ReadFieldStart(file, f))
        return f;
    DictEntry* w = f.type;
    DictEntry* n = MustReadToken(file);
    // An '=' straight after the type leaves the field unnamed, so only a body may follow; "type =
    // {" then reads just like "type {".
    if (Is(n, T_equals))
    {
        n = MustReadToken(file);
        if (!Is(n, T_open))
            BFError("Expecting '{' after %s =, but found %s", WordText(w), WordText(n));
    }
    if (Is(n, T_open))
    {
        f.value = f.next = n;
        return f;
    }
    // The word after n decides what n was: before a separator, a '*' or the end of the file it is
    // the value, before an '=' it is the name being defined.
    DictEntry* a = ReadNext(file);
    if (!a || IsFieldEnd(a, true))
    {
        f.value = n;
        f.next = a;
        return f;
    }
    if (!Is(a, T_equals))
        BFError("Expecting one of '*},=' after %s %s, but found %s", WordText(w), WordText(n), WordText(a));
    // A name that was only referenced so far may still be defined here, since its placeholder
    // waits for this very definition. A name already defined may not be defined again.
    if (!IsUndefined(n) && n->state != S_REFERENCED)
        BFError("Symbol already defined in assignment: %s\nPrevious definition: %s(%i)", WordText(n),
                FileNameText(n->file), n->line);
    f.name = n;
    DictEntry* v = MustReadToken(file);
    if (Is(v, T_open))
    {
        f.value = f.next = v;
        return f;
    }
    f.value = v;
    f.next = ReadNext(file);
    if (!IsFieldEnd(f.next, true))
        BFError("Expecting ',' or '}' after %s. Got %s", WordText(v), WordText(f.next));
    return f;
}

// Works like ReadField but allows no name, so one word of look-ahead after the value is enough.
// The end of the file is refused here, as a Setval always has to reach its closing brace.
Field ReadSetvalParam(InputFile* file)
{
    Field f;
    if (ReadFieldStart(file, f))
        return f;
    DictEntry* n = MustReadToken(file);
    if (Is(n, T_equals))
        BFError("Setval doesn't allow assignment!");
    if (Is(n, T_open))
    {
        f.value = f.next = n;
        return f;
    }
    DictEntry* a = ReadNext(file);
    if (!IsFieldEnd(a, true))
        BFError("Expression too complex in setval: encountered %s", WordText(a));
    f.value = n;
    f.next = a;
    return f;
}

// Returns true at the '}' that ends the enclosing body and false at a comma, after which another
// field must follow. Takes the next word of the field just read, and must be called after that
// field's value has been parsed.
bool ExpectSeparator(InputFile* file, DictEntry* word)
{
    // A '{' or '*' left in the field's look-ahead means that the value's own reader has gone on
    // from there, so the separator is still unread.
    if (word && (word->code == T_open || word->code == T_times))
        word = ReadNext(file);
    if (!word)
        BFError("Unexpected end of file");
    if (word->code == T_close)
        return true;
    if (word->code != T_comma)
        BFError("Expecting comma to separate fields, but got %s", WordText(word));
    return false;
}

// Turns an undefined word into a reference to something defined later. The placeholder has a type
// code but no data, and the entry keeps it, so that each later use of the name gets the same node.
// BindDefinition fills that node in when the definition comes.
ChainInst* MakeForwardRef(DictEntry* entry, std::uint8_t code)
{
    ChainInst* placeholder = NewChain(code, nullptr, entry);
    entry->kind = K_NAMED;
    entry->state = S_REFERENCED;
    entry->code = code;
    entry->instance = placeholder;
    return placeholder;
}

// Ties a name to its parsed node and returns the node to keep. Callers must go on with the
// returned node, because a name that was referenced earlier answers with its placeholder instead
// of the node passed in. Without a name or a node nothing is bound and the node comes back as it
// was.
TokenInst* BindDefinition(DictEntry* entry, TokenInst* node)
{
    if (!entry || !node)
        return node;
    if (entry->state == S_REFERENCED && entry->instance)
    {
        TokenInst* placeholder = entry->instance;
        // For "ItemGrp a = a" with a undefined, parsing the value makes the placeholder of a and
        // returns it, so the definition would be copied onto itself and stay empty.
        if (placeholder == node)
            BFError("Simple self-reference by %s", WordText(entry));
        if (placeholder->tokencode != node->tokencode)
            BFError("Forward reference type doesn't match this declaration: %s\nForward referenced from %s(%i)",
                    WordText(entry), FileNameText(entry->file), entry->line);
        // Earlier references already point at the placeholder, so the definition is copied into it
        // in place; replacing the entry's instance alone would leave them with the empty node.
        placeholder->CopyFrom(node);
        placeholder->name = entry;
        entry->state = S_DEFINEDLATE;
        // Until now the place was that of the first reference, which the mismatch message above
        // quotes. From here on it is that of the definition, which ReadField quotes when the name
        // is defined twice. Table slots stay below 51, so the number fits a byte.
        entry->file = static_cast<std::uint8_t>(CurrentFile);
        entry->line = CurrentLine;
        return placeholder;
    }
    // A node read from a body may still carry the '{' as its name and takes the real one now. A
    // node with a proper name keeps it, so a second name for the same node is an alias: both
    // entries share one instance.
    if (!node->name || node->name->code == T_open)
        node->name = entry;
    entry->kind = K_NAMED;
    entry->state = S_DEFINED;
    entry->code = node->tokencode;
    entry->instance = node;
    return node;
}

// Keeps the set of fields seen in one body, one bit each. A bit that is already set means a
// repeat, and two keywords given the same bit shut each other out. The after bits name the fields
// that close the door on this one: in a group the first member sets 16, and a position with after
// 16 is refused from then on.
void CheckFieldOrder(std::uint32_t& mask, std::uint32_t bit, std::uint32_t after, const char* construct,
                     const DictEntry* field)
{
    if (mask & bit)
        BFError("%s repeated in %s", WordText(field), construct);
    if (mask & after)
        BFError("%s after Item in %s", WordText(field), construct);
    mask |= bit;
}

// The first step of each construct parser, for a word that stands where a body could. An undefined
// word becomes a forward reference of the wanted type, and a defined one of that type gives its
// node. Null means neither, and the caller goes on to test for '{' or the other forms it takes.
TokenInst* BodyReference(DictEntry* value, std::uint8_t code)
{
    if (IsUndefined(value))
        return MakeForwardRef(value, code);
    if (value->code == code && value->instance)
        return value->instance;
    return nullptr;
}

// Follows the object's list from its head, counting index down: 0 gives the first element, 1 the
// second. Gives null when the list is shorter. The object must have an instance, whose data is
// taken to be a list of links without a check, so callers test the word's code first.
static TokenInst* Object3dElement(const DictEntry* object, int index)
{
    auto* c = static_cast<ChainInst*>(object->instance);
    auto* l = static_cast<LinkInst*>(c->dataref);
    for (; l && index; index--)
        l = l->next;
    return l ? l->dataref : nullptr;
}

TokenInst* Object3dPosition(const DictEntry* object)
{
    return Object3dElement(object, 1);
}

// ---- the top level ----

static void IncludeFile(const Field& f)
{
    if (f.name)
        BFError("How can you assign an include file?");
    if (f.value->text.empty())
        BFError("Value for include has no text associated?");
    std::string name = f.value->text;
    // Takes the text between the quotes. When the closing quote is absent, find gives npos and the
    // whole rest is kept; an unquoted name is used as it stands.
    if (name[0] == '"' || name[0] == '\'')
    {
        char quote = name[0];
        name = name.substr(1);
        name = name.substr(0, name.find(quote));
    }
    // Reading the included file moves the current place. Putting it back makes later messages
    // quote the including file again instead of the end of the included one.
    std::uint16_t savedfile = CurrentFile, savedline = CurrentLine;
    InputFile* inc = OpenInputFile(name);
    includedepth++;
    ParseBattleField(inc);
    includedepth--;
    CloseInputFile(inc);
    CurrentFile = savedfile;
    CurrentLine = savedline;
}

// Gives null for a code that is no construct, which lets ParseTopLevelField try its other field
// types before refusing the word.
TokenInst* ParseConstruct(InputFile* file, std::uint8_t code, DictEntry* value)
{
    switch (code)
    {
    case T_bfsave:
        return ParseBattleFieldBlock(file, value);
    case T_itemgrp:
        return ParseItemGroup(file, value);
    case T_gndgrp:
        return ParseGroundGroup(file, value);
    case T_airgrp:
        return ParseAirGroup(file, value);
    case T_route:
        return ParseRoute(file, value);
    case T_itemS:
        return ParseSimpleItem(file, value);
    case T_itemG:
        return ParseGroundItem(file, value);
    case T_itemA:
        return ParseAirItem(file, value);
    case T_waypoint:
        return ParseWayPoint(file, value);
    case T_event:
        return ParseEvent(file, value);
    default:
        return nullptr;
    }
}

// Tries the readers from the most specific to the most general: a value already defined with the
// right type, the constructs, the single cases, and last the plain typed fields. The field is
// passed by reference because the file-name case takes its name away.
static TokenInst* ParseTopLevelField(InputFile* file, Field& f)
{
    std::uint8_t code = f.type->code;
    // Covers bare values too, where type and value are the same entry: the existing node is shared
    // and nothing more is read.
    if (code == f.value->code && f.value->instance)
        return f.value->instance;
    if (TokenInst* node = ParseConstruct(file, code, f.value))
        return node;
    switch (code)
    {
    case T_target:
        return ParseItemRef(file, f.value, T_target);
    case T_pos:
        return ParsePos(file, f.value);
    case T_abs:
        return ParseAbs(file, f.value);
    case T_rel:
        return ParseRel(file, f.value);
    case T_att:
        return ParseAttitude(file, f.value);
    case T_intercept:
        return ParseIntercept(file, f.value);
    case T_squad:
        return ParseSquadron(file, f.value);
    case T_starttime:
    case T_windowtime:
        return ParseTime(file, f.value, code);
    case T_level:
        return ParseLevel(file, f.value);
    case T_fname: {
        TokenInst* node = f.name ? DefineFileName(f.name, f.value) : DefineDirectory(f.value);
        f.name = nullptr; // the name is the file's event, bound by DefineFileName
        return node;
    }
    default:
        if (TokenInst* node = ParseTypedField(file, f.value, code))
            return node;
        BFError("Can't have this type of symbol at top level: %s", WordText(f.type));
    }
}

// Reads fields and appends their nodes to the root list until the text ends. The main source must
// open with '{' and ends at its matching '}'; whatever follows that brace is not read here. An
// included file has no outer braces, so its end of file is a normal end and a '}' at its top level
// is an error. IncludeFile calls this again one level deeper.
void ParseBattleField(InputFile* file)
{
    if (includedepth == 0 && !Is(MustReadToken(file), T_open))
        BFError("Very bad start. Battlefield didn't start with '{'");
    for (;;)
    {
        if (!SkipWhiteSpace(file))
        {
            if (includedepth == 0)
                BFError("Unexpected end of file: the battlefield source has no closing '}'");
            return;
        }
        Field f = ReadField(file);
        std::uint8_t code = f.type->code;
        // Only a warning, given before the body is read so that the quoted line is near the
        // element's start. An undefined value is exempt, as mentioning it may just set up a
        // forward reference.
        if (!f.name && code != T_bfsave && code != T_fname && code != T_level && code != T_include &&
            !IsUndefined(f.value))
            BFWarning("Unnamed element at top level is not battlefield: %s", WordText(f.type));
        if (code == T_include)
            IncludeFile(f);
        else
            rootlist->Append(BindDefinition(f.name, ParseTopLevelField(file, f)));
        DictEntry* sep = f.next;
        if (sep && (sep->code == T_open || sep->code == T_times))
        {
            // An included file may end after its last field.
            if (includedepth > 0 && !SkipWhiteSpace(file))
                return;
            sep = ReadNext(file);
        }
        if (!sep && includedepth > 0)
            return;
        if (ExpectSeparator(file, sep))
        {
            // The brace belongs to the including source, and taking it here would end the outer
            // battlefield from inside the include.
            if (includedepth > 0)
                BFError("Closing '}' at the top level of an included file");
            return;
        }
    }
}

// Parses one main source with all its includes and returns the top-level elements as a single
// list, in the order they were read. The root list is a local, so rootlist must not be used once
// this returns.
ChainInst* ParseSourceFile(const std::string& name)
{
    InputFile* file = OpenInputFile(name);
    ListBuilder root;
    rootlist = &root;
    includedepth = 0;
    ParseBattleField(file);
    rootlist = nullptr;
    CloseInputFile(file);
    return root.Finish(T_everything, nullptr);
}

// ---- battlefields ----

static TokenInst* ParseNamedPosition(InputFile* file, Field& f, const char* message)
{
    // A position inside a group or route only defines a name for use elsewhere. It is bound here,
    // the name is cleared so that it is not bound again, and the null result says that the body
    // gains no member.
    if (!f.name)
        BFError("%s", message);
    BindDefinition(f.name, ParsePos(file, f.value));
    f.name = nullptr;
    return nullptr;
}

TokenInst* ParseBattleFieldBlock(InputFile* file, DictEntry* value)
{
    if (TokenInst* r = BodyReference(value, T_bfsave))
        return r;
    if (!Is(value, T_open))
        BFError("Battlefield argument must be Battlefield type, not %s", WordText(value));
    // The level is put back after the body, so a change made inside this battlefield does not
    // reach the next one.
    std::uint16_t savedlevel = CurrentLevel;
    std::uint32_t mask = 0;
    ChainInst* bf = ReadBody(file, value, T_bfsave, [&](Field& f) -> TokenInst* {
        switch (f.type->code)
        {
        case T_itemgrp:
            return ParseItemGroup(file, f.value);
        case T_gndgrp:
            return ParseGroundGroup(file, f.value);
        case T_airgrp:
            return ParseAirGroup(file, f.value);
        case T_route:
            return ParseRoute(file, f.value);
        case T_itemS:
            return ParseSimpleItem(file, f.value);
        case T_setval:
            return ParseSetVal(file, f.value);
        case T_event:
            return ParseEvent(file, f.value);
        case T_comment:
        case T_title:
        case T_family:
            return ParseText(file, f.value, f.type->code);
        case T_level:
            return ParseLevel(file, f.value);
        case T_fname: {
            // Bit 1 with no after bits: the file name may come anywhere in the battlefield, but
            // once.
            CheckFieldOrder(mask, 1, 0, "BattleField", f.type);
            TokenInst* node = DefineFileName(f.name, f.value);
            f.name = nullptr;
            return node;
        }
        // Parsed for its effect on the dictionary alone: an undefined word becomes a forward
        // reference of waypoint type, so that fields read before its route can already use it. The
        // node itself is dropped.
        case T_waypoint:
            if (f.name)
                BFError("Trying to define waypoint in top level. Only set up fwd ref here!");
            ParseWayPoint(file, f.value);
            return nullptr;
        default:
            BFError("Type of symbol not valid within BattleField: %s", WordText(f.type));
        }
    });
    CurrentLevel = savedlevel;
    return bf;
}

TokenInst* ParseItemGroup(InputFile* file, DictEntry* value)
{
    if (TokenInst* r = BodyReference(value, T_itemgrp))
        return r;
    // A single simple item is accepted where a group is wanted and becomes a group of one, so that
    // readers of the tree find a list either way.
    if (Is(value, T_itemS) && value->instance)
    {
        ListBuilder one;
        one.Append(value->instance);
        return one.Finish(T_itemgrp, nullptr);
    }
    if (!Is(value, T_open))
        BFError("Argument must be ItemGrp type , not %s", WordText(value));
    return ReadBody(file, value, T_itemgrp, [&](Field& f) -> TokenInst* {
        if (f.type->code == T_itemS)
            return ParseSimpleItem(file, f.value);
        if (f.type->code == T_pos)
            return ParseNamedPosition(file, f, "'POS name= {' is only acceptable syntax for POS in itemgrp");
        BFError("Type of symbol not valid within ItemGrp: %s", WordText(f.type));
    });
}

// How a construct reads one of its fields.
enum FieldReader : std::uint8_t
{
    R_UID,
    R_ENUM,
    R_INT,
    R_ANGLE,
    R_ATTITUDE,
    R_REFERENCE, // Leader, Home, Follower, Attacker: a Target in a field of their own
    R_TARGET,
    R_TARGETPOS, // a Target holding a position
    R_POS,
    R_EVENT,
    R_TIME,
    R_SQUADRON,
    R_TEXT,
    R_ROUTE,
    R_GROUNDITEM,
    R_AIRITEM,
};

// One field a construct accepts: the bit it may occur once under (0: any
// number), the bits after which it may no longer come, the bits before which
// it must come (with its own message), and the bits it sets without a check.
struct FieldRule
{
    std::uint8_t code;
    std::uint32_t bit;
    FieldReader reader;
    std::uint32_t after = 0;
    std::uint32_t before = 0;
    const char* beforemessage = nullptr;
    std::uint32_t sets = 0;
};

// Passes the field's own type code to the shared readers, so one reader serves many keywords.
// Skill and morale both go through TypedInt, each under its own code.
static TokenInst* ReadByRule(InputFile* file, Field& f, FieldReader reader)
{
    std::uint8_t code = f.type->code;
    switch (reader)
    {
    case R_UID:
        return ParseUID(file, f.value);
    case R_ENUM:
        return TypedEnum(file, f.value, code);
    case R_INT:
        return TypedInt(file, f.value, code);
    case R_ANGLE:
        return TypedAngle(file, f.value, code);
    case R_ATTITUDE:
        return ParseAttitude(file, f.value);
    case R_REFERENCE:
        return ParseReferenceField(file, f.value, code);
    case R_TARGET:
        return ParseItemRef(file, f.value, T_target);
    // The position is wrapped in a Target node, which keeps it apart from the item's own position
    // in the same body.
    case R_TARGETPOS:
        return NewChain(T_target, ParsePos(file, f.value));
    case R_POS:
        return ParsePos(file, f.value);
    case R_EVENT:
        return ParseEvent(file, f.value);
    case R_TIME:
        return ParseTime(file, f.value, code);
    case R_SQUADRON:
        return ParseSquadron(file, f.value);
    case R_TEXT:
        return ParseText(file, f.value, code);
    case R_ROUTE:
        return ParseRoute(file, f.value);
    case R_GROUNDITEM:
        return ParseGroundItem(file, f.value);
    case R_AIRITEM:
        return ParseAirItem(file, f.value);
    }
    return nullptr;
}

// Reads a body by looking each field up in the table. The before test comes first, then the repeat
// and after tests, and only then are the sets bits added and the value read. An unlisted type is
// refused with the invalid message, which must hold one %s. The mask goes out through seen once
// the body is complete, for callers that require a field.
template <std::size_t N>
static ChainInst* ReadByRules(InputFile* file, DictEntry* open, std::uint8_t code, const char* construct,
                              const FieldRule (&rules)[N], const char* invalid, std::uint32_t* seen = nullptr)
{
    std::uint32_t mask = 0;
    ChainInst* node = ReadBody(file, open, code, [&](Field& f) -> TokenInst* {
        for (const FieldRule& r : rules)
            if (r.code == f.type->code)
            {
                // Example: a simple item's UID sets bit 1, and the band has 1 as its before bits.
                // A band that follows the UID is therefore refused, while a band that comes first
                // passes.
                if (mask & r.before)
                    BFError("%s", r.beforemessage);
                if (r.bit)
                    CheckFieldOrder(mask, r.bit, r.after, construct, f.type);
                // Members have bit 0 and so skip the repeat test, yet still set 16 here. Any
                // number of them may come, but no single field after the first.
                mask |= r.sets;
                return ReadByRule(file, f, r.reader);
            }
        BFError(invalid, WordText(f.type));
    });
    if (seen)
        *seen = mask;
    return node;
}

static const char* const UIDFIRST = "UID band set after UID set!";

// Serves both kinds of group, which differ in their tables and messages. A reference to an
// existing group is settled before the table is used.
static TokenInst* ParseGroup(InputFile* file, DictEntry* value, std::uint8_t code)
{
    bool air = code == T_airgrp;
    if (TokenInst* r = BodyReference(value, code))
        return r;
    if (!Is(value, T_open))
        BFError(air ? "Argument must be airgrp type, not %s" : "Argument must be gndgrp type, not %s", WordText(value));
    // Every single field comes before the first member (bit 16).
    static const FieldRule ground[] = {
        {T_route, 4, R_ROUTE, 16},
        {T_pos, 2, R_POS, 16},
        {T_inform, 1, R_INT, 16},
        {T_form, 8, R_ENUM, 16},
        {T_itemG, 0, R_GROUNDITEM, 0, 0, nullptr, 16},
    };
    // Fields shared with the ground table keep the same bits; wing size and duty add 32 and 64,
    // and also have to come before the first member.
    static const FieldRule airborne[] = {
        {T_route, 4, R_ROUTE, 16},
        {T_pos, 2, R_POS, 16},
        {T_inform, 1, R_INT, 16},
        {T_form, 8, R_ENUM, 16},
        {T_inwing, 32, R_INT, 16},
        {T_duty, 64, R_ENUM, 16},
        {T_itemA, 0, R_AIRITEM, 0, 0, nullptr, 16},
    };
    if (air)
        return ReadByRules(file, value, code, "Airgroup", airborne, "Type of symbol not valid within AirGroup: %s");
    return ReadByRules(file, value, code, "Groundgroup", ground, "Type of symbol not valid within GroundGrp: %s");
}

TokenInst* ParseGroundGroup(InputFile* file, DictEntry* value)
{
    return ParseGroup(file, value, T_gndgrp);
}
TokenInst* ParseAirGroup(InputFile* file, DictEntry* value)
{
    return ParseGroup(file, value, T_airgrp);
}

TokenInst* ParseRoute(InputFile* file, DictEntry* value)
{
    if (TokenInst* r = BodyReference(value, T_route))
        return r;
    // An existing waypoint or UID in place of a body makes a route that holds just a Target
    // reference to it, which lets a route lead to a waypoint that another one defines.
    if ((Is(value, T_waypoint) || Is(value, T_setuid)) && value->instance)
        return NewChain(T_route, ParseItemRef(file, value, T_target));
    if (!Is(value, T_open))
        BFError("Argument must be Route type , not %s", WordText(value));
    return ReadBody(file, value, T_route, [&](Field& f) -> TokenInst* {
        if (f.type->code == T_waypoint)
            return ParseWayPoint(file, f.value);
        if (f.type->code == T_pos)
            return ParseNamedPosition(file, f, "'POS name= {' is only acceptable syntax for POS in route");
        BFError("Type of symbol not valid within Route: %s", WordText(f.type));
    });
}

TokenInst* ParseSimpleItem(InputFile* file, DictEntry* value)
{
    if (TokenInst* r = BodyReference(value, T_itemS))
        return r;
    // A 3D object reference becomes a simple item by putting a new head over the object's own
    // data. The data is shared, so a change through one would show in the other.
    if (Is(value, T_3dsref) && value->instance)
        return NewChain(T_itemS, static_cast<ChainInst*>(value->instance)->dataref);
    if (!Is(value, T_open))
        BFError("Argument must be SimpleItem type, not %s", WordText(value));
    // A target and a heading share one bit: an item points one way or the other.
    static const FieldRule rules[] = {
        {T_setuid, 1, R_UID},        {T_pos, 2, R_POS, 32},
        {T_shape, 4, R_ENUM},        {T_uidband, 8, R_ENUM, 0, 1, UIDFIRST},
        {T_target, 32, R_TARGETPOS}, {T_bearing, 32, R_ANGLE},
        {T_hdg, 32, R_ANGLE},        {T_event, 0, R_EVENT},
    };
    std::uint32_t seen = 0;
    ChainInst* item =
        ReadByRules(file, value, T_itemS, "SimpleItem", rules, "Type of symbol not valid within SimpleItem: %s", &seen);
    // Bit 2 is the position, the one field a simple item must have. This can be tested only after
    // the whole body. Items given as a reference or a 3D object have returned before this point.
    if (!(seen & 2))
        BFError("No pos in simple item!");
    return item;
}

TokenInst* ParseGroundItem(InputFile* file, DictEntry* value)
{
    if (TokenInst* r = BodyReference(value, T_itemG))
        return r;
    if (!Is(value, T_open))
        BFError("Argument must be GroundItem type, not %s", WordText(value));
    // Bits need only differ between fields that may stand together; their values mean nothing
    // outside this table. Only the band and UID have an order here, and events may repeat.
    static const FieldRule rules[] = {
        {T_setuid, 1, R_UID},  {T_nation, 2, R_ENUM}, {T_shape, 4, R_ENUM},    {T_uidband, 8, R_ENUM, 0, 1, UIDFIRST},
        {T_move, 16, R_ENUM},  {T_form, 32, R_ENUM},  {T_att, 64, R_ATTITUDE}, {T_leader, 128, R_REFERENCE},
        {T_type, 512, R_ENUM}, {T_vel, 1024, R_INT},  {T_event, 0, R_EVENT},
    };
    return ReadByRules(file, value, T_itemG, "GroundItem", rules, "Type of symbol not valid within GroundItem: %s");
}

TokenInst* ParseAirItem(InputFile* file, DictEntry* value)
{
    if (TokenInst* r = BodyReference(value, T_itemA))
        return r;
    if (!Is(value, T_open))
        BFError("Argument must be AirItem type, not %s", WordText(value));
    // Unlike in the other items, the event has a bit here, so an air item takes one at most. Paint
    // and title entries have none and may repeat. A new single field needs a bit that no other row
    // uses, or the two would refuse each other.
    static const FieldRule rules[] = {
        {T_setuid, 0x1, R_UID},
        {T_nation, 0x2, R_ENUM},
        {T_shape, 0x4, R_ENUM},
        {T_uidband, 0x8, R_ENUM, 0, 1, UIDFIRST},
        {T_move, 0x10, R_ENUM},
        {T_skill, 0x20, R_INT},
        {T_damage, 0x40, R_INT},
        {T_target, 0x80, R_TARGET},
        {T_type, 0x100, R_ENUM},
        {T_att, 0x800, R_ATTITUDE},
        {T_morale, 0x1000, R_INT},
        {T_character, 0x2000, R_ENUM},
        {T_event, 0x4000, R_EVENT},
        {T_leader, 0x8000, R_REFERENCE},
        {T_attacker, 0x10000, R_REFERENCE},
        {T_vel, 0x20000, R_INT},
        {T_squad, 0x40000, R_SQUADRON},
        {T_home, 0x80000, R_REFERENCE},
        {T_follower, 0x100000, R_REFERENCE},
        {T_bombs, 0x200000, R_INT},
        {T_paint, 0, R_INT},
        {T_title, 0, R_TEXT},
    };
    return ReadByRules(file, value, T_itemA, "AirItem", rules, "Type of symbol not valid within AirItem: %s");
}

TokenInst* ParseWayPoint(InputFile* file, DictEntry* value)
{
    if (TokenInst* r = BodyReference(value, T_waypoint))
        return r;
    // A 3D object stands for a waypoint by its position alone: the result is the second element of
    // its list, not a waypoint node.
    if (Is(value, T_3dsref) && value->instance)
        return Object3dPosition(value);
    if (!Is(value, T_open))
        BFError("Argument must be Waypoint type, not %s", WordText(value));
    // Range and range per cent share bit 16, so a waypoint takes one or the other. A target that
    // follows the position is refused through before bit 2; a waypoint without a target is fine.
    // Start times and events may repeat.
    static const FieldRule rules[] = {
        {T_setuid, 1, R_UID},     {T_pos, 2, R_POS},
        {T_wpact, 4, R_ENUM},     {T_target, 8, R_TARGET, 0, 2, "Error: Target must come before pos."},
        {T_range, 16, R_INT},     {T_rangepercent, 16, R_INT},
        {T_vel, 64, R_INT},       {T_event, 0, R_EVENT},
        {T_starttime, 0, R_TIME},
    };
    return ReadByRules(file, value, T_waypoint, "WayPoint", rules, "Type of symbol not valid within WayPoint: %s");
}

// Keeps no mask, so the fields may come in any order and number.
TokenInst* ParseEvent(InputFile* file, DictEntry* value)
{
    if (TokenInst* r = BodyReference(value, T_event))
        return r;
    if (!Is(value, T_open))
        BFError("Argument must be Event type, not %s", WordText(value));
    return ReadBody(file, value, T_event, [&](Field& f) -> TokenInst* {
        std::uint8_t code = f.type->code;
        switch (code)
        {
        case T_setval:
            return ParseSetVal(file, f.value);
        // An event inside an event goes through ParseEventRef rather than back into this parser.
        case T_event:
            return ParseEventRef(file, f.value);
        case T_starttime:
        case T_windowtime:
            return ParseTime(file, f.value, code);
        case T_comment:
        case T_title:
            return ParseText(file, f.value, code);
        default:
            BFError("Type of symbol not valid within Event: %s", WordText(f.type));
        }
    });
}

// True only for a defined entry whose chain node holds main-program data. A forward reference is
// ruled out first, since its placeholder has no data yet, and the cast gives null for a node that
// is no chain.
static bool IsGlobal(const DictEntry* e)
{
    if (e->kind != K_VALUE || e->state == S_REFERENCED || !e->instance || e->text.empty())
        return false;
    auto* c = dynamic_cast<ChainInst*>(e->instance);
    return c && c->dataref && c->dataref->tokencode == T_mainprog;
}

// Reads "{global, value}" and returns a list of exactly two nodes, the global's own and the
// value's. It handles its separators itself instead of using ReadBody, because the second value
// can be read only once the type of the global is known.
TokenInst* ParseSetVal(InputFile* file, DictEntry* value)
{
    if (!Is(value, T_open))
        BFError("SetVal syntax is SetVal {global,srcval}");
    Field g = ReadField(file);
    if (g.name)
        BFError("Can't assign inside setval!!!");
    DictEntry* global = g.value;
    if (!IsGlobal(global))
        BFError("Target for SetVal (%s) is not a main prog variable", WordText(global));
    // The keyword before the global may be left out, in which case type and value are the same
    // entry. When written, it has to agree with the global.
    if (g.type != g.value && g.type->code != global->code)
        BFError("Type satatement at start of setval is irrelevent and wrong");
    ListBuilder list;
    list.Append(global->instance);
    DictEntry* sep = g.next;
    if (sep && sep->code == T_times)
        sep = ReadNext(file);
    // Tested ahead of the comma so that a lone parameter gets the clearer message.
    if (Is(sep, T_close))
        BFError("Need 2 parameters in setval");
    if (!Is(sep, T_comma))
        BFError("Expecting comma to separate fields, but got %s", WordText(sep));

    Field p = ReadSetvalParam(file);
    std::uint8_t G = global->code;
    // The global's type decides how the value is read, except for a UID global, where the value's
    // own keyword does. With a skill global the value is read as a skill whatever keyword it
    // bears; with a UID global and an air item, C is T_itemA and the value becomes an item
    // reference.
    std::uint8_t C = G == T_setuid ? p.type->code : G;
    TokenInst* v = nullptr;
    switch (C)
    {
    case T_int:
    case T_itemS:
    case T_itemG:
    case T_itemA:
    case T_waypoint:
    case T_target:
    case T_setuid:
        // For any global but a UID, C equals G, so this refuses globals that themselves have an
        // item or plain integer type.
        if (G != T_setuid)
            BFError("Input for setval is item, but global var is not UniqueID!");
        // A plain integer for a UID global is read as a Target; the other item types keep their
        // own code.
        v = ParseItemRef(file, p.value, C == T_int ? std::uint8_t(T_target) : C);
        break;
    case T_count:
    case T_inwing:
    case T_inform:
    case T_damage:
    case T_skill:
    case T_morale:
    case T_x:
    case T_y:
    case T_z:
    case T_range:
    case T_hours:
    case T_mins:
    case T_secs:
    case T_paint:
    case T_rangepercent:
    case T_bombs:
        v = TypedInt(file, p.value, C);
        break;
    case T_character:
    case T_uidband:
    case T_briefid:
    case T_nation:
    case T_shape:
    case T_type:
    case T_duty:
    case T_form:
    case T_move:
    case T_wpact:
    case T_event:
    case T_squad:
        v = C == T_event   ? ParseEventRef(file, p.value)
            : C == T_squad ? ParseSquadron(file, p.value)
                           : TypedEnum(file, p.value, C);
        // The value's node must carry the global's type, as the loader would otherwise find a
        // value of one kind under a global of another.
        if (v->tokencode != C)
            BFError("2nd parameter type not as stated");
        break;
    case T_angle:
    case T_bearing:
    case T_asimuth:
    case T_hdg:
    case T_pitch:
    case T_roll:
        v = TypedAngle(file, p.value, C);
        break;
    default:
        BFError("Can't handle %s in setval.", TokenCodeName(p.type->code));
    }
    list.Append(v);
    // The same look-ahead as in ExpectSeparator, written out here because a comma is an error
    // after the second parameter.
    sep = p.next;
    if (sep && (sep->code == T_open || sep->code == T_times))
        sep = ReadNext(file);
    if (Is(sep, T_comma))
        BFError("Only 2 parameters in setval");
    if (!Is(sep, T_close))
        BFError("Expecting comma to separate fields, but got %s", WordText(sep));
    return list.Finish(T_setval, value);
}

// BFError leaves by an exception and so skips the lines that undo the include depth and the root
// list. Calling this before another parse clears both, above all the pointer to a list that no
// longer exists.
void ResetParser()
{
    includedepth = 0;
    rootlist = nullptr;
}
