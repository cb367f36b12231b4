// The fields constructs are made of: positions, item references, identifier
// names, typed values and choices among them, levels, times, texts and
// squadrons.
#include "bfields/fieldc/parse.h"

#include "bfields/fieldc/bferror.h"
#include "bfields/fieldc/outdirs.h"

static bool Is(const DictEntry* e, int code)
{
    // A null entry counts as no match, so callers can test a look-ahead word that may be missing
    // without checking it first.
    return e && e->code == code;
}

// Both the entry and the node it holds must be plain or negative integers, so a name bound to any
// other kind of value does not pass as an item number. Unlike Is, this needs a non-null entry.
static bool IsNumberEntry(const DictEntry* e)
{
    return e->kind == K_VALUE && (e->code == T_int || e->code == T_negint) && e->instance &&
           (e->instance->tokencode == T_int || e->instance->tokencode == T_negint);
}

// T_count belongs here because ParseRandomSelect wraps a choice among integers in a count, and
// callers must still see that result as an integer.
static bool IsIntegerCode(int c)
{
    return c == T_int || c == T_negint || c == T_count;
}
static bool IsChoiceCode(int c)
{
    return c == T_random || c == T_select || c == T_list;
}

// ParseTypedField sends these codes to TypedInt. A code added here is read as an integer there
// with no other change to that function.
bool IsIntegerField(int code)
{
    switch (code)
    {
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
    case T_rangepercent:
    case T_vel:
    case T_paint:
    case T_bombs:
    case T_hours:
    case T_mins:
    case T_secs:
        return true;
    default:
        return false;
    }
}

bool IsEnumField(int code)
{
    // The range test depends on the numeric order of the token codes: a code placed between
    // T_uidband and T_wpact becomes an enum field, and one moved outside stops being one.
    // T_character is tested by itself.
    return code == T_character || (code >= T_uidband && code <= T_wpact);
}

bool IsAngleField(int code)
{
    return code == T_bearing || code == T_hdg || code == T_asimuth || code == T_pitch || code == T_roll;
}

// Heading is written as a bearing and Asimuth as a pitch.
static std::uint8_t AngleWrittenAs(std::uint8_t code)
{
    return code == T_hdg ? std::uint8_t(T_bearing) : code == T_asimuth ? std::uint8_t(T_pitch) : code;
}

// Returns null, with nothing read from the file, when the code is not an integer, enum or angle
// field. A caller can then still try the value as something else.
TokenInst* ParseTypedField(InputFile* file, DictEntry* value, std::uint8_t code)
{
    if (IsIntegerField(code))
        return TypedInt(file, value, code);
    if (IsEnumField(code))
        return TypedEnum(file, value, code);
    if (IsAngleField(code))
        return TypedAngle(file, value, code);
    return nullptr;
}

// ---- item references ----

TokenInst* ParseItemRef(InputFile* file, DictEntry* value, std::uint8_t wanted)
{
    // A name not yet defined can stand for a target to be filled in later, but this shortcut
    // applies just when any item type will do. If a specific type is wanted, the name goes on to
    // the parser for that type below.
    if (IsUndefined(value) && wanted == T_target)
        return MakeForwardRef(value, T_target);
    // An existing target is handed back as it is; falling through would put a second Target around
    // it.
    if (Is(value, T_target) && value->instance)
        return value->instance;
    if (IsNumberEntry(value))
        return NewChain(T_target, value->instance);
    Field f;
    // Inside brackets a whole field is read, with its own type and perhaps a name. Without
    // brackets the word serves as both type and value, so the code of a named item also tells
    // which construct it is.
    bool bracket = Is(value, T_open);
    if (bracket)
        f = ReadField(file);
    else
        f.type = f.value = value;
    // T_target means "any item", so the type comes from what was written. Another wanted code
    // overrides it: ParseAbs passes T_setuid, for instance, and the value then goes to ParseUID
    // whatever type its field shows.
    std::uint8_t w = wanted == T_target ? f.type->code : wanted;
    TokenInst* node = nullptr;
    // This depends on the item codes lying together between T_itemgrp and T_waypoint. Codes
    // outside that range, T_setuid apart, are refused.
    if (w >= T_itemgrp && w <= T_waypoint)
        node = ParseConstruct(file, w, f.value);
    else if (w == T_setuid)
        node = ParseUID(file, f.value);
    else
        BFError("Expecting Item variant inside Target");
    node = BindDefinition(f.name, node);
    if (bracket)
    {
        // If the look-ahead word is an opening bracket or T_times, the word after it is read in
        // its place. What remains must be the closing bracket, so a second item, or no look-ahead
        // at all, ends in the error.
        DictEntry* sep = f.next;
        if (sep && (sep->code == T_open || sep->code == T_times))
            sep = MustReadToken(file);
        if (!Is(sep, T_close))
            BFError("Can only specify 1 item in Target");
    }
    return NewChain(T_target, node);
}

// The result has two layers: the field's code over a Target over the item. A value that is already
// a target gets just the outer layer.
TokenInst* ParseReferenceField(InputFile* file, DictEntry* value, std::uint8_t code)
{
    return NewChain(code, ParseItemRef(file, value, T_target));
}

// Nothing is read from the file here; the name alone decides. A new name gets a UID node and its
// entry is marked as defined late, while a name that already holds a UID gives back that same
// node, so repeated uses share it.
TokenInst* ParseUID(InputFile*, DictEntry* value)
{
    if (IsUndefined(value))
    {
        ChainInst* uid = NewSetUID(value);
        value->kind = K_VALUE;
        value->state = S_DEFINEDLATE;
        return uid;
    }
    if (Is(value, T_setuid) && value->instance)
        return value->instance;
    // BFError must not return: no value follows it here, and other parsers in these functions end
    // in the same way.
    BFError("Expecting unique name to assign UID, but found %s (type %s)", WordText(value), TokenCodeName(value->code));
}

// ---- positions ----

static bool IsItemCode(int c)
{
    return c >= T_itemS && c <= T_waypoint;
}
static bool IsGroupCode(int c)
{
    return c >= T_itemgrp && c <= T_airgrp;
}

// The position of an item: a position of a position of a Target to it.
static TokenInst* PositionOfItem(TokenInst* item)
{
    return NewChain(T_pos, NewChain(T_pos, NewChain(T_target, item)));
}

// Accepts a reference to an existing position, a 3D object reference, a named item or a bracketed
// body. The first three return before ReadBody, so the local order state below concerns just the
// bracketed form.
TokenInst* ParsePos(InputFile* file, DictEntry* value)
{
    if (TokenInst* r = BodyReference(value, T_pos))
        return r;
    if (Is(value, T_3dsref) && value->instance)
        return Object3dPosition(value);
    if ((IsItemCode(value->code) || IsGroupCode(value->code) || value->code == T_setuid) && value->instance)
        return PositionOfItem(value->instance);
    if (!Is(value, T_open))
        BFError("Argument must be Pos (or item) type, not %s", WordText(value));
    const char* construct = "Position";
    // One bit per kind of field already seen: 4 attitude, 8 X, 16 Y, 32 Z. CheckFieldOrder updates
    // it, and the lambda shares it by reference across the whole body. Absolute and relative parts
    // have no bit and may recur.
    std::uint32_t mask = 0;
    bool afterrel = false, warned = false;
    return ReadBody(file, value, T_pos, [&](Field& f) -> TokenInst* {
        std::uint8_t code = f.type->code;
        switch (code)
        {
        case T_pos:
        case T_abs:
            // An absolute part after a relative one is still parsed. The flag limits the warning
            // to one for each position body, however many such parts follow.
            if (afterrel && !warned)
            {
                BFWarning("First Abs after rel doesn't make sense!");
                warned = true;
            }
            return ParseAbs(file, f.value);
        case T_rel:
            afterrel = true;
            return ParseRel(file, f.value);
        case T_att:
            CheckFieldOrder(mask, 4, 0, construct, f.type);
            return ParseAttitude(file, f.value);
        case T_x:
            CheckFieldOrder(mask, 8, 0, construct, f.type);
            return TypedInt(file, f.value, code);
        case T_y:
            CheckFieldOrder(mask, 16, 0, construct, f.type);
            return TypedInt(file, f.value, code);
        case T_z:
            CheckFieldOrder(mask, 32, 0, construct, f.type);
            return TypedInt(file, f.value, code);
        default:
            BFError("Type of symbol not valid within Pos: %s", WordText(f.type));
        }
    });
}

// The returned node need not be coded T_abs: a named position comes back as its own node, and an
// item or group comes back as a T_pos chain. Code using the result has to accept both.
TokenInst* ParseAbs(InputFile* file, DictEntry* value)
{
    if (TokenInst* r = BodyReference(value, T_abs))
        return r;
    if (Is(value, T_pos) && value->instance)
        return value->instance;
    if (Is(value, T_3dsref))
        BFError("not handling pos renderer IDs here properly yet!");
    if ((IsItemCode(value->code) || value->code == T_setuid) && value->instance)
        return PositionOfItem(value->instance);
    // A group sits directly under the two Pos layers, without the Target layer that PositionOfItem
    // adds for single items and UIDs.
    if (IsGroupCode(value->code) && value->instance)
        return NewChain(T_pos, NewChain(T_pos, value->instance));
    if (!Is(value, T_open))
        BFError("Argument must be Abs (or item) type, not %s", WordText(value));
    const char* construct = "Absolute";
    std::uint32_t mask = 0;
    return ReadBody(file, value, T_abs, [&](Field& f) -> TokenInst* {
        std::uint8_t code = f.type->code;
        // Bit 4 marks a base position. It excludes absolute X and Z whichever comes first: this
        // lambda refuses a base after X or Z, and the X and Z cases refuse to follow a base. Y may
        // join either form. A base then Y gives 4 | 16 = 20, and an X after that fails because 20
        // & 4 is set.
        auto base = [&]() {
            if (mask & (8 | 32))
                BFError("Can't define position after Abs X or Y");
            CheckFieldOrder(mask, 4, 0, construct, f.type);
        };
        switch (code)
        {
        // The UID case forces the type, while the Pos and Abs cases below pass T_target so that
        // the value's own type decides.
        case T_setuid:
            base();
            return ParseItemRef(file, f.value, T_setuid);
        case T_pos:
        case T_abs:
            base();
            return ParseItemRef(file, f.value, T_target);
        case T_3dsref:
            base();
            return Object3dPosition(f.value);
        case T_x:
            if (mask & 4)
                BFError("Can't define abs X after position");
            CheckFieldOrder(mask, 8, 0, construct, f.type);
            return TypedInt(file, f.value, code);
        case T_y:
            CheckFieldOrder(mask, 16, 0, construct, f.type);
            return TypedInt(file, f.value, code);
        case T_z:
            if (mask & 4)
                BFError("Can't define abs Z after position");
            CheckFieldOrder(mask, 32, 0, construct, f.type);
            return TypedInt(file, f.value, code);
        default:
            BFError("Type of symbol not valid within Absolute: %s", WordText(f.type));
        }
    });
}

TokenInst* ParseRel(InputFile* file, DictEntry* value)
{
    if (TokenInst* r = BodyReference(value, T_rel))
        return r;
    if (!Is(value, T_open))
        BFError("Argument must be Abs (or item) type, not %s", WordText(value));
    const char* construct = "Relative";
    // Bits here are 1 bearing or heading, 2 asimuth or pitch, 4 range, 8 X, 16 Y, 32 Z and 64
    // source item or intercept. They differ from the bits in ParseAttitude, so cases cannot be
    // copied between the two unchanged. Each nested Rel body has its own mask.
    std::uint32_t mask = 0;
    ChainInst* rel = ReadBody(file, value, T_rel, [&](Field& f) -> TokenInst* {
        std::uint8_t code = f.type->code;
        // Each case sets bit inside the call, which both tests for a repeat and leaves the value
        // for the update after the switch. The mask therefore still describes just the earlier
        // fields while a case makes its checks.
        auto once = [&](std::uint32_t bit) {
            if (mask & bit)
                BFError("%s repeated in %s", WordText(f.type), construct);
        };
        TokenInst* node;
        std::uint32_t bit;
        switch (code)
        {
        case T_itemG:
        case T_itemA:
        case T_target:
        case T_rel:
            once(bit = 64);
            if (mask & (1 | 2))
                BFError("Must define source attitude before rel hdg/pitch statement ");
            if (mask & (8 | 32))
                BFError("Dont define source item for delta X,Z");
            node = ParseItemRef(file, f.value, code);
            break;
        // X and Z are the flat offsets and conflict with bearing and range, which describe the
        // same plane in polar form. Y conflicts with pitch in the same way. The tests appear on
        // both sides because fields may come in either order.
        case T_x:
            once(bit = 8);
            if (mask & (1 | 4))
                BFError("Can't define rel X after hdg/range in 1 rel statement.");
            if (mask & 64)
                BFError("Dont define source item for delta X,Z");
            node = TypedInt(file, f.value, code);
            break;
        case T_y:
            once(bit = 16);
            if (mask & 2)
                BFError("Can't define rel Y after asimuth pitch in 1 rel statement.");
            if (mask & 64)
                BFError("Dont define source item for delta X,Z");
            node = TypedInt(file, f.value, code);
            break;
        case T_z:
            once(bit = 32);
            if (mask & (1 | 4))
                BFError("Can't define rel Z after hdg/range in 1 rel statement.");
            node = TypedInt(file, f.value, code);
            break;
        case T_bearing:
        case T_hdg:
            once(bit = 1);
            if (mask & (8 | 32))
                BFError("Can't define hdg/range after rel Z in 1 rel statement.");
            node = TypedAngle(file, f.value, code);
            break;
        case T_asimuth:
        case T_pitch:
            once(bit = 2);
            if (mask & 16)
                BFError("Can't define asimuth after rel Y in 1 rel statement.");
            node = TypedAngle(file, f.value, code);
            break;
        case T_range:
        case T_rangepercent:
            once(bit = 4);
            if (mask & (8 | 32))
                BFError("Can't define hdg/range after rel Z in 1 rel statement.");
            node = TypedInt(file, f.value, code);
            break;
        // An intercept shares bit 64 with the source item, so one relative body cannot hold both.
        case T_intercept:
            once(bit = 64);
            node = ParseIntercept(file, f.value);
            break;
        default:
            BFError("Type of symbol not valid within Relative: %s", WordText(f.type));
        }
        mask |= bit;
        return node;
    });
    // This has to wait until the whole body is read, since the range may follow the angles.
    // Bearing and pitch alone leave 1 | 2 = 3 and fail; adding a range gives 7 and passes. A range
    // with no angle gives 4 and is accepted.
    if ((mask & (1 | 2)) && !(mask & 4))
        BFError("Rel statement contains bearing or asimuth, but no range!");
    return rel;
}

TokenInst* ParseAttitude(InputFile* file, DictEntry* value)
{
    if (TokenInst* r = BodyReference(value, T_att))
        return r;
    if (!Is(value, T_open))
        BFError("Argument must be Abs (or item) type, not %s", WordText(value));
    const char* construct = "Attitude";
    // Bits are 1 bearing or heading, 2 asimuth or pitch, 4 roll, and 8 for the source, which an
    // item and an intercept share.
    std::uint32_t mask = 0;
    return ReadBody(file, value, T_att, [&](Field& f) -> TokenInst* {
        std::uint8_t code = f.type->code;
        switch (code)
        {
        case T_itemG:
        case T_itemA:
        case T_target:
        case T_rel:
            // The angles are changes applied to the copied item, so the item must come first. Item
            // then heading gives 8 | 1 = 9 and is accepted; heading then item stops here.
            if (mask & (1 | 2 | 4))
                BFError("Item to copy hdg from must come before deltas!");
            CheckFieldOrder(mask, 8, 0, construct, f.type);
            return ParseItemRef(file, f.value, code);
        case T_bearing:
        case T_hdg:
            CheckFieldOrder(mask, 1, 0, construct, f.type);
            return TypedAngle(file, f.value, code);
        case T_asimuth:
        case T_pitch:
            CheckFieldOrder(mask, 2, 0, construct, f.type);
            return TypedAngle(file, f.value, code);
        case T_roll:
            CheckFieldOrder(mask, 4, 0, construct, f.type);
            return TypedAngle(file, f.value, code);
        case T_intercept:
            CheckFieldOrder(mask, 8, 0, construct, f.type);
            return ParseIntercept(file, f.value);
        default:
            BFError("Type of symbol not valid within Attitude: %s", WordText(f.type));
        }
    });
}

TokenInst* ParseIntercept(InputFile* file, DictEntry* value)
{
    if (TokenInst* r = BodyReference(value, T_intercept))
        return r;
    if (!Is(value, T_open))
        BFError("Argument must be Intercept type, not %s", WordText(value));
    ListBuilder list;
    for (int i = 0; i < 2; i++)
    {
        Field f = ReadField(file);
        std::uint8_t code = f.type->code;
        TokenInst* node;
        if (code == T_pos || code == T_3dsref)
            node = ParsePos(file, f.value);
        else if (IsItemCode(code) || code == T_target || code == T_rel || code == T_setuid)
            node = ParseItemRef(file, f.value, code);
        else
            BFError("Type of symbol not valid within Intercept: %s - type %s", WordText(f.type), TokenCodeName(code));
        list.Append(BindDefinition(f.name, node));
        // The separator must close the body after the second parameter and not before. One
        // parameter closes at i = 0, and a third leaves the body open at i = 1; both make closed
        // differ from (i == 1).
        bool closed = ExpectSeparator(file, f.next);
        if (closed != (i == 1))
            BFError("Expecting 2 parameters in intercept");
    }
    return list.Finish(T_intercept, value);
}

// ---- typed values and choices ----

TokenInst* ParseRandomSelect(InputFile* file, DictEntry* value, std::uint8_t type)
{
    // An undefined name becomes a forward reference of the type asked for, so a value can be used
    // before its definition.
    if (IsUndefined(value))
        return MakeForwardRef(value, type);
    // A plain value is returned with its own code and is not checked against type. Callers such as
    // TypedInt and TypedEnum must compare the code themselves.
    if (!Is(value, T_open))
    {
        if (!value->instance)
            BFError("Expecting a value, but found %s", WordText(value));
        return value->instance;
    }
    Field f = ReadField(file);
    if (f.name)
        BFError("Can't perform assignment inside Random/Select");
    std::uint8_t kind = f.type->code;
    // ParseList gets the first value and the look-ahead word, because ReadField has already
    // consumed both.
    if (kind == T_list)
        return ParseList(file, f.value, type, f.next);
    if (kind != T_random && kind != T_select)
        BFError("Expecting Select or Random inside enum{");
    ListBuilder params;
    TokenInst* p[3];
    int n = 0;
    // Each parameter goes through this same function, so choices can nest.
    p[n++] = ParseRandomSelect(file, f.value, type);
    params.Append(p[0]);
    DictEntry* sep = f.next;
    while (!ExpectSeparator(file, sep))
    {
        // Tested before the next field is read, which keeps n within the three slots of p.
        if (n == 3)
            BFError("Only expecting 3 params in Select/Random");
        Field g = ReadField(file);
        if (g.name)
            BFError("Can't perform assignment inside Random/Select");
        p[n] = ParseRandomSelect(file, g.value, type);
        params.Append(p[n++]);
        sep = g.next;
    }
    // The result takes the type of the things chosen, not that of a trailing number. In { select
    // a, b, 50 } with two duties, p[2] is an integer, so the code comes from p[1] and the result
    // is a duty. If that one is an integer too, as in { random 1, 5 }, the result becomes T_count.
    // With a single parameter the index stays at 0.
    std::uint8_t result = p[n - 1]->tokencode;
    if (IsIntegerCode(result))
        result = p[n >= 2 ? n - 2 : 0]->tokencode;
    if (result == T_int || result == T_negint)
        result = T_count;
    ChainInst* choice = params.Finish(kind, value);
    // Integer fields keep the count wrapper (skill 12 random); angle fields
    // hold the choice itself.
    if (result == T_count && (type == T_angle || IsAngleField(type)))
        return choice;
    // The outer node carries the type of the choices, so TypedEnum can accept a random duty by the
    // same code test as a fixed one.
    return NewChain(result, choice);
}

// Integers are let into a list of any type, and one is enough to have the bare T_list returned
// instead of a list wrapped in type. TypedInt and TypedAngle accept the bare form and wrap it
// themselves; TypedEnum rejects it. Other entries must match type exactly.
TokenInst* ParseList(InputFile* file, DictEntry* first, std::uint8_t type, DictEntry* separator)
{
    ListBuilder list;
    bool integers = false;
    auto add = [&](TokenInst* v) {
        if (IsIntegerCode(v->tokencode))
            integers = true;
        else if (v->tokencode != type)
            BFError("Entry in list not same as list type");
        list.Append(v);
    };
    add(ParseRandomSelect(file, first, type));
    DictEntry* sep = separator;
    while (!ExpectSeparator(file, sep))
    {
        Field g = ReadField(file);
        if (g.name)
            BFError("Can't perform assignment inside Random/Select");
        add(ParseRandomSelect(file, g.value, type));
        sep = g.next;
    }
    ChainInst* l = list.Finish(T_list, nullptr);
    return integers ? static_cast<TokenInst*>(l) : NewChain(type, l);
}

// A value already coded for this field passes through unwrapped, so a named X value is not nested
// inside another X. Integers, counts and bare choices get the field's code put around them.
TokenInst* TypedInt(InputFile* file, DictEntry* value, std::uint8_t code)
{
    TokenInst* n = ParseRandomSelect(file, value, code);
    if (n->tokencode == code)
        return n;
    if (!IsIntegerCode(n->tokencode) && !IsChoiceCode(n->tokencode))
        BFError("Expecting integer for %s, but got %s", TokenCodeName(code), WordText(value));
    return NewChain(code, n);
}

TokenInst* TypedAngle(InputFile* file, DictEntry* value, std::uint8_t code)
{
    // The code is changed before parsing, so nested choices, the comparison below and the final
    // node all use the written form. A heading thus comes back coded T_bearing.
    code = AngleWrittenAs(code);
    TokenInst* n = ParseRandomSelect(file, value, code);
    if (n->tokencode == code)
        return n;
    // T_count is not accepted here, which is why ParseRandomSelect hands angle fields the bare
    // choice.
    if (n->tokencode != T_int && n->tokencode != T_angle && !IsChoiceCode(n->tokencode))
        BFError("Expecting angle for %s, but got %s", TokenCodeName(code), WordText(value));
    return NewChain(code, n);
}

// Each string is used as a BFError format and must hold exactly one %s, for the offending word.
// The default serves T_wpact, the last code of the enum range.
static const char* EnumMessage(int code)
{
    switch (code)
    {
    case T_character:
        return "Expecting character enum, but got %s";
    case T_uidband:
        return "Expecting UIDband enum, but got %s";
    case T_briefid:
        return "Expecting briefUI enum, but got %s";
    case T_nation:
        return "Expecting Nationality enum, but got %s";
    case T_shape:
        return "Expecting shape enum, but got %s";
    case T_type:
        return "Expecting planetype/trucktype enum, but got %s";
    case T_duty:
        return "Expecting duty enum, but got %s";
    case T_form:
        return "Expecting formation enum, but got %s";
    case T_move:
        return "Expecting movecode/manoeuvre enum, but got %s";
    default:
        return "Expecting waypoint action enum, but got %s";
    }
}

TokenInst* TypedEnum(InputFile* file, DictEntry* value, std::uint8_t code)
{
    if (code == T_shape && Is(value, T_3dsref))
        BFError("Not handling 3ds items yet!");
    TokenInst* n = ParseRandomSelect(file, value, code);
    // Unlike TypedInt, this wraps nothing: a plain number or a list holding integers fails,
    // because an enum value must already carry its own type.
    if (n->tokencode != code)
    {
        const char* message = EnumMessage(code);
        BFError(message, WordText(value));
    }
    return n;
}

TokenInst* ParseLevel(InputFile* file, DictEntry* value)
{
    TokenInst* n = ParseRandomSelect(file, value, T_level);
    // A random integer arrives as a count around the choice, so the test has to look one node down
    // as well as at the node itself.
    bool choice = IsChoiceCode(n->tokencode) || (n->tokencode == T_count && static_cast<ChainInst*>(n)->dataref &&
                                                 IsChoiceCode(static_cast<ChainInst*>(n)->dataref->tokencode));
    if (choice)
        BFError("Can't set the Level to random!");
    if (n->tokencode != T_int && n->tokencode != T_negint)
        BFError("Expecting integer for Level, but got %s", WordText(value));
    // A level is a directory byte: number = level * 256 + index.
    std::int32_t level = static_cast<IntInst*>(n)->Signed();
    // Zero and negative levels are refused, as is anything too big for one byte. Level 3 with
    // index 5 would be 3 * 256 + 5 = 773. The check comes before the cast, so CurrentLevel is left
    // unchanged by a bad value.
    if (level < 1 || level > 255)
        BFError("Level %i out of range: levels are 1 to 255", level);
    CurrentLevel = static_cast<std::uint16_t>(level);
    return NewChain(T_level, n);
}

// The code passed in serves both as the type looked for in a reference and as the type of the body
// built here, so one function can read different time fields.
TokenInst* ParseTime(InputFile* file, DictEntry* value, std::uint8_t code)
{
    if (TokenInst* r = BodyReference(value, code))
        return r;
    if (!Is(value, T_open))
        BFError("Argument must be time type, not %s", WordText(value));
    return ReadBody(file, value, code, [&](Field& f) -> TokenInst* {
        std::uint8_t c = f.type->code;
        if (c == T_hours || c == T_mins || c == T_secs)
            return TypedInt(file, f.value, c);
        BFError("Type of symbol not valid within time: %s", WordText(f.type));
    });
}

TokenInst* ParseEventRef(InputFile* file, DictEntry* value)
{
    // A battlefield file's own name has no record form: its event stands for it.
    if (Is(value, T_fname))
        BFError("Expecting Event name, but got %s (a file name: use the event named with its FileName)",
                WordText(value));
    TokenInst* n = ParseRandomSelect(file, value, T_event);
    if (n->tokencode == T_event)
        return n;
    // A named event, or a choice among events, already carries T_event. A bare choice, such as a
    // list containing integers, still needs the wrapper; a single integer is refused.
    if (n->tokencode == T_list || n->tokencode == T_random || n->tokencode == T_select)
        return NewChain(T_event, n);
    BFError("Expecting Event name, but got %s", WordText(value));
}

TokenInst* ParseText(InputFile* file, DictEntry* value, std::uint8_t code)
{
    if (!Is(value, T_open))
        BFError("Text comment not quoted? Use brackets to quote.");
    // The leading space is part of the dictionary key, so {Hello} is stored as " Hello" and stays
    // distinct from an entry spelled without it.
    std::string text = " ";
    std::size_t kept = 0;
    for (;;)
    {
        // Text is read character by character, not as words, so line ends have to be counted here
        // to keep CurrentLine right. The first '}' ends the text; brackets do not nest.
        int c = ReadChar(file);
        if (c < 0)
            BFError("Text not closed with '}' before the end of the file");
        if (c == '}')
            break;
        if (c == '\n')
            CurrentLine++;
        // At most 250 characters are kept besides the leading space. The rest are still read, so
        // parsing resumes after the closing bracket.
        if (kept < 250)
        {
            text += static_cast<char>(c);
            kept++;
        }
    }
    DictEntry* e = nullptr;
    LookUpWord(text.c_str(), &e);
    // Equal texts share one entry, which keeps the code of its first use, while each use gets its
    // own node with its own code. Texts that differ just beyond the 250th character also share an
    // entry.
    if (IsUndefined(e))
    {
        e->kind = K_VALUE;
        e->code = code;
        e->state = S_DEFINED;
    }
    return NewNode<StringInst>(code, e);
}

TokenInst* ParseSquadron(InputFile* file, DictEntry* value)
{
    if (TokenInst* r = BodyReference(value, T_squad))
        return r;
    if (!Is(value, T_open))
        BFError("Argument must be Squadron type, not %s", WordText(value));
    return ReadBody(file, value, T_squad, [&](Field& f) -> TokenInst* {
        std::uint8_t c = f.type->code;
        switch (c)
        {
        case T_skill:
        case T_paint:
            return TypedInt(file, f.value, c);
        case T_character:
        case T_type:
            return TypedEnum(file, f.value, c);
        // A squadron may refer to or contain another squadron, which is parsed by recursion with
        // the same rules.
        case T_squad:
            return ParseSquadron(file, f.value);
        case T_home:
            // The home goes through ParseReferenceField, so it is stored as T_home over a Target
            // and may name an item that is defined later.
            return ParseReferenceField(file, f.value, c);
        default:
            BFError("Type of symbol not valid within Squadron: %s", WordText(f.type));
        }
    });
}
