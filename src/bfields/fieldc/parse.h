// The battlefield script parsers: the field reader, forward references and
// the constructs of a battlefield source. Every parser answers the node of
// the construct it read.
#ifndef SKYDUEL_FIELDC_PARSE_H
#define SKYDUEL_FIELDC_PARSE_H

#include <cstdint>
#include <string>

#include "bfields/fieldc/nodes.h"

struct Field
{
    DictEntry* type = nullptr;  // the keyword, or the value itself for a bare value
    DictEntry* name = nullptr;  // the name being defined
    DictEntry* value = nullptr; // an opening bracket, a name or a value word
    DictEntry* next = nullptr;  // the separator, or the opening bracket of a body; null at the end of the file
};

Field ReadField(InputFile* file);
Field ReadSetvalParam(InputFile* file);
bool ExpectSeparator(InputFile* file, DictEntry* word);
ChainInst* MakeForwardRef(DictEntry* entry, std::uint8_t code);
TokenInst* BindDefinition(DictEntry* entry, TokenInst* node);
void CheckFieldOrder(std::uint32_t& mask, std::uint32_t bit, std::uint32_t after, const char* construct,
                     const DictEntry* field);
// The first steps of every body: a forward reference or a reference; null
// when a body or an alternative must be read.
TokenInst* BodyReference(DictEntry* value, std::uint8_t code);
// The position node of a 3D object read from a mesh file.
TokenInst* Object3dPosition(const DictEntry* object);

ChainInst* ParseSourceFile(const std::string& name);
void ParseBattleField(InputFile* file);
TokenInst* ParseBattleFieldBlock(InputFile* file, DictEntry* value);
TokenInst* ParseItemGroup(InputFile* file, DictEntry* value);
TokenInst* ParseGroundGroup(InputFile* file, DictEntry* value);
TokenInst* ParseAirGroup(InputFile* file, DictEntry* value);
TokenInst* ParseRoute(InputFile* file, DictEntry* value);
TokenInst* ParseSimpleItem(InputFile* file, DictEntry* value);
TokenInst* ParseGroundItem(InputFile* file, DictEntry* value);
TokenInst* ParseAirItem(InputFile* file, DictEntry* value);
TokenInst* ParseWayPoint(InputFile* file, DictEntry* value);
TokenInst* ParseEvent(InputFile* file, DictEntry* value);
TokenInst* ParseSetVal(InputFile* file, DictEntry* value);
// The constructs with parsers of their own (battlefield, groups, items, route,
// waypoint, event); null for any other code.
TokenInst* ParseConstruct(InputFile* file, std::uint8_t code, DictEntry* value);

TokenInst* ParseItemRef(InputFile* file, DictEntry* value, std::uint8_t wanted);
TokenInst* ParseReferenceField(InputFile* file, DictEntry* value, std::uint8_t code);
TokenInst* ParseUID(InputFile* file, DictEntry* value);
TokenInst* ParsePos(InputFile* file, DictEntry* value);
TokenInst* ParseAbs(InputFile* file, DictEntry* value);
TokenInst* ParseRel(InputFile* file, DictEntry* value);
TokenInst* ParseAttitude(InputFile* file, DictEntry* value);
TokenInst* ParseIntercept(InputFile* file, DictEntry* value);
TokenInst* ParseRandomSelect(InputFile* file, DictEntry* value, std::uint8_t type);
TokenInst* ParseList(InputFile* file, DictEntry* first, std::uint8_t type, DictEntry* separator);
TokenInst* TypedInt(InputFile* file, DictEntry* value, std::uint8_t code);
TokenInst* TypedAngle(InputFile* file, DictEntry* value, std::uint8_t code);
TokenInst* TypedEnum(InputFile* file, DictEntry* value, std::uint8_t code);
TokenInst* ParseLevel(InputFile* file, DictEntry* value);
TokenInst* ParseTime(InputFile* file, DictEntry* value, std::uint8_t code);
TokenInst* ParseEventRef(InputFile* file, DictEntry* value);
TokenInst* ParseText(InputFile* file, DictEntry* value, std::uint8_t code);
TokenInst* ParseSquadron(InputFile* file, DictEntry* value);

bool IsIntegerField(int code);
bool IsEnumField(int code);
bool IsAngleField(int code);
// Integer, enumerated and angle fields, by the field's keyword code.
TokenInst* ParseTypedField(InputFile* file, DictEntry* value, std::uint8_t code);

void ResetParser();

// Reads a body field by field up to its closing bracket; each field's node,
// when the handler answers one, is bound to the field's name and appended.
template <class F> ChainInst* ReadBody(InputFile* file, DictEntry* open, std::uint8_t code, F&& onfield)
{
    ListBuilder list;
    for (;;)
    {
        Field f = ReadField(file);
        if (TokenInst* node = onfield(f))
            list.Append(BindDefinition(f.name, node));
        if (ExpectSeparator(file, f.next))
            break;
    }
    return list.Finish(code, open);
}

#endif
