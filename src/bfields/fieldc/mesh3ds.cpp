/*
 * Reads objects from a 3D Studio text listing and defines their names as positions for battlefield
 * scripts. Read3dsObjects looks for object headings, ReadObject collects the mesh, and BindShapes
 * enters the result in the dictionary. The file is read forward only, so a heading word consumed
 * too early is reported back through a flag. An ordinary mesh becomes one name at its first
 * vertex, with a shape taken from its first face's material; a point chain becomes one name per
 * vertex. Shapes must already be defined when the listing is read.
 */
#include "bfields/fieldc/mesh3ds.h"

#include <cstring>
#include <vector>

#include "bfields/fieldc/bferror.h"
#include "bfields/fieldc/nodes.h"

int ObjectsWithoutShape = 0;

// Names bound from 3D Studio objects have kind K_NAMED and do not count as keywords.
static bool IsKeyword(const char* text, int code)
{
    const DictEntry* e = FindSpelling(text);
    return e && e->code == code && e->kind != K_NAMED;
}

static const char* MustReadWord(InputFile* file, const char* what)
{
    const char* w = ReadWord(file);
    if (!w)
        BFError("Unexpected end of 3D Studio file while reading %s", what);
    return w;
}

// True when the text is the keyword; the text then becomes the word after it.
static bool checktoken(InputFile* file, const char*& text, int code)
{
    if (!IsKeyword(text, code))
        return false;
    text = MustReadWord(file, TokenCodeName(code));
    return true;
}

// A minus sign with no digit after it is a fatal error, not a false answer. The sign is left unset
// when the result is false.
static bool isnumeric(const char* text, char& sign)
{
    if (text[0] >= '0' && text[0] <= '9')
    {
        sign = '+';
        return true;
    }
    if (text[0] == '-')
    {
        if (!(text[1] >= '0' && text[1] <= '9'))
            BFError("Expecting digit after '-', but found %s", text);
        sign = '-';
        return true;
    }
    return false;
}

std::int32_t ReadDecimal(const char* text)
{
    char sign;
    if (!isnumeric(text, sign))
        BFError("Failed to convert to number : %s", text);
    const char* p = text + (sign == '-' ? 1 : 0);
    long long value = 0;
    bool digits = false;
    for (; *p >= '0' && *p <= '9'; p++)
    {
        value = value * 10 + (*p - '0');
        digits = true;
        // Tested at each digit, so the sum stays small however long the number is. The limit times
        // 100 is 2147483600, which still fits in 32 bits; 21474836.5 rounds up past it and is
        // refused by the second test.
        if (value > 21474836)
            BFError("Number too large in 3D Studio file: %s", text);
    }
    if (digits && *p == '.' && p[1] >= '5' && p[1] <= '9')
        value++; // halves round away from zero
    // Coordinates are multiplied by 100 into 32 bits, rounded ones too.
    if (value > 21474836)
        BFError("Number too large in 3D Studio file: %s", text);
    return static_cast<std::int32_t>(sign == '-' ? -value : value);
}

// Reads words up to the keyword and answers the word after it; null at the
// end of the file, or at the next "Named" when stopnamed is set.
static const char* SkipToToken(InputFile* file, int code, bool stopnamed, bool* atnamed)
{
    while (const char* w = ReadWord(file))
    {
        if (stopnamed && IsKeyword(w, T_named))
        {
            *atnamed = true;
            return nullptr;
        }
        if (IsKeyword(w, code))
            return MustReadWord(file, TokenCodeName(code));
    }
    return nullptr;
}

// This search does not stop at Named, so a mesh with fewer entries than its counts promise is read
// on into the next object.
static const char* MustSkipToToken(InputFile* file, int code)
{
    bool named = false;
    const char* w = SkipToToken(file, code, false, &named);
    if (!w)
        BFError("Unexpected end of 3D Studio file while looking for %s", TokenCodeName(code));
    return w;
}

static void ExpectColon(const char* text, const char* message)
{
    if (text[0] != ':')
        BFError("%s", message);
}

// Skips leading characters up to and including the double quote in character order, then copies
// until the next such character. A quoted "Box01" gives Box01, and a name with a space is cut at
// the space.
static std::string StripName(const char* text)
{
    while (*text && static_cast<unsigned char>(*text) <= '"')
        text++;
    std::string name;
    while (*text && static_cast<unsigned char>(*text) > '"')
        name += *text++;
    return name;
}

struct Vertex
{
    std::int32_t x, y, z;
};
struct Face
{
    std::int32_t v[3];
};

static std::int32_t ReadAxis(InputFile* file, int code, const char* message)
{
    const char* text = MustReadWord(file, TokenCodeName(code));
    // On success checktoken has already moved text on to the next word, so the second half of the
    // test looks at the colon, not at the axis letter. The order of the two halves matters.
    if (!(checktoken(file, text, code) && text[0] == ':'))
        BFError("%s", message);
    return ReadDecimal(MustReadWord(file, "a coordinate"));
}

static Vertex ReadVertex(InputFile* file)
{
    const char* text = MustSkipToToken(file, T_vertex);
    char sign;
    if (!isnumeric(text, sign))
        BFError("Assert failed: isnumeric(text,sign)");
    ExpectColon(MustReadWord(file, "a vertex"), "Assert failed: text[0] == ':'");
    std::int32_t x = ReadAxis(file, T_x, "Assert failed: checktoken(ifile,text,T_x) && (text[0] == ':')");
    std::int32_t y = ReadAxis(file, T_y, "Assert failed: checktoken(ifile,text,T_y) && (text[0] == ':')");
    std::int32_t z = ReadAxis(file, T_z, "Assert failed: checktoken(ifile,text,T_z) && (text[0] == ':')");
    // The game's Y is height: file Z up, file Y into the screen.
    return {x * 100, z * 100, y * -100};
}

static Face ReadFace(InputFile* file, std::string* material)
{
    const char* text = MustSkipToToken(file, T_face);
    char sign;
    if (!isnumeric(text, sign))
        BFError("Assert failed: isnumeric(text,sign)");
    ExpectColon(MustReadWord(file, "a face"), "Assert failed: text[0] == ':'");
    Face f;
    f.v[0] = ReadAxis(file, T_a, "Assert failed: checktoken(ifile,text,T_a) && (text[0] == ':')");
    f.v[1] = ReadAxis(file, T_b, "Assert failed: checktoken(ifile,text,T_b) && (text[0] == ':')");
    f.v[2] = ReadAxis(file, T_c, "Assert failed: checktoken(ifile,text,T_c) && (text[0] == ':')");
    text = MustSkipToToken(file, T_material);
    if (text[0] != ':')
        BFError("Material description not found!");
    const char* m = MustReadWord(file, "a material");
    if (*m == '"')
        m++;
    // The name ends at a quote or a dot, so ROCK.1 and ROCK.2 both mean ROCK. The material Default
    // becomes an empty string, which the caller treats as no shape.
    std::string name(m, std::strcspn(m, "\"."));
    *material = name == "Default" ? std::string() : name;
    return f;
}

// Decides whether the vertices are separate points or one solid. Faces 0,1,2 and 2,3,4 share one
// vertex and continue a chain; 0,1,2 and 1,2,3 share two and make it a mesh. Three vertices, or
// fewer than two faces, count as a chain without any comparison.
static bool IsPointChain(const std::vector<Vertex>& vertices, const std::vector<Face>& faces)
{
    if (vertices.size() == 3)
        return true;
    for (std::size_t i = 1; i < faces.size(); i++)
    {
        int shared = 0;
        for (std::int32_t a : faces[i].v)
            for (std::int32_t b : faces[i - 1].v)
                if (a == b)
                {
                    shared++;
                    // Leaves the inner loop so that one vertex of this face is counted once at
                    // most.
                    break;
                }
        if (shared != 1)
            return false;
    }
    return true;
}

// Reads one object after its heading; true when it stopped at the next
// object's "Named" (an object without a mesh, such as a light or camera).
static bool ReadObject(InputFile* file)
{
    std::string name = StripName(MustReadWord(file, "an object name"));
    bool atnamed = false;
    const char* text = SkipToToken(file, T_vertex, true, &atnamed);
    if (!text)
        return atnamed;
    ExpectColon(text, "Assert failed: *nexttext==':'");
    std::int32_t vertexcount = ReadDecimal(MustReadWord(file, "the vertex count"));
    // The word between the two counts is skipped without a check; the colon after it is what must
    // be there.
    MustReadWord(file, "the face count");
    ExpectColon(MustReadWord(file, "the face count"), "Assert failed: *nexttext==':'");
    std::int32_t facecount = ReadDecimal(MustReadWord(file, "the face count"));
    // An object over the limit is dropped without a message, and the caller searches on from here
    // for the next heading.
    if (vertexcount > MAXOBJECTVERTICES)
        return false;

    std::vector<Vertex> vertices;
    std::vector<Face> faces;
    std::string shape;
    // ReadVertex demands a number right after the keyword, so the heading, which has the same
    // keyword, must be consumed first. The face list below needs the same, but only if there are
    // faces; otherwise the search would run on past this object.
    MustSkipToToken(file, T_vertex); // the list's heading
    for (std::int32_t i = 0; i < vertexcount; i++)
        vertices.push_back(ReadVertex(file));
    if (facecount > 0)
        MustSkipToToken(file, T_face);
    for (std::int32_t i = 0; i < facecount; i++)
    {
        std::string material;
        faces.push_back(ReadFace(file, &material));
        if (i == 0)
            shape = StripName(material.c_str());
    }
    if (vertices.empty())
        return false;
    if (IsPointChain(vertices, faces))
    {
        // The points become NAME_A, NAME_B and so on, in file order. They have no shape, so each
        // one adds to ObjectsWithoutShape.
        for (std::size_t i = 0; i < vertices.size(); i++)
            BindShapes(name + "_" + static_cast<char>('A' + i), vertices[i].x, vertices[i].y, vertices[i].z, nullptr);
    }
    else
        BindShapes(name, vertices[0].x, vertices[0].y, vertices[0].z, shape.empty() ? nullptr : shape.c_str());
    return false;
}

// The file must already stand at the object's name, and it stays open for the caller.
void Read3dsFile(InputFile* file)
{
    ReadObject(file);
}

// The flag means that Named has already been consumed, by ReadObject or by the test for the object
// keyword. The search for it is then skipped; without this, the object after a light or camera
// would be lost.
void Read3dsObjects(InputFile* file)
{
    bool atnamed = false;
    for (;;)
    {
        if (!atnamed)
        {
            const char* w = ReadWord(file);
            if (!w)
                break;
            if (!IsKeyword(w, T_named))
                continue;
        }
        atnamed = false;
        const char* w = ReadWord(file);
        if (!w)
            break;
        if (!IsKeyword(w, T_object))
        {
            atnamed = IsKeyword(w, T_named);
            continue;
        }
        if (MustReadWord(file, "':'")[0] != ':')
            BFError("':' was expected...");
        atnamed = ReadObject(file);
    }
    CloseInputFile(file);
}

// The sign lives in the token code and the integer holds the magnitude: -200 becomes 200 with
// T_negint.
static TokenInst* Coordinate(std::uint8_t code, std::int32_t v)
{
    IntInst* i = NewInt(v < 0 ? -v : v);
    if (v < 0)
        i->tokencode = T_negint;
    return NewChain(code, i);
}

// Defines the name as a T_3dsref list: the shape, then a T_pos chain over a T_abs list of x, y and
// z. A name the dictionary already knows is an error, so two objects cannot share one.
void BindShapes(const std::string& name, std::int32_t x, std::int32_t y, std::int32_t z, const char* shape)
{
    DictEntry* e = nullptr;
    LookUpWord(name.c_str(), &e);
    if (!IsUndefined(e))
        BFError("%s already loaded from 3ds file.", name.c_str());
    e->code = T_3dsref;
    e->kind = K_NAMED;
    e->state = S_DEFINED;

    // Stays null when no usable shape is found, and is appended to the list all the same. An
    // unusable name brings a warning of its own; only a missing one is counted in
    // ObjectsWithoutShape.
    TokenInst* shapenode = nullptr;
    if (shape)
    {
        DictEntry* s = nullptr;
        LookUpWord(shape, &s);
        // An unknown or wrong word carries no shape into the battlefield file.
        if (IsUndefined(s))
            BFWarning("Shape (%s)  requested by 3ds item (%s) not recognised.", shape, name.c_str());
        else if (s->code != T_shape || s->kind != K_VALUE)
            BFWarning("Symbol (%s)  requested by 3ds item (%s) not a shape.", shape, name.c_str());
        else
            shapenode = s->instance;
    }
    else
        ObjectsWithoutShape++;

    ListBuilder axes;
    axes.Append(Coordinate(T_x, x));
    axes.Append(Coordinate(T_y, y));
    axes.Append(Coordinate(T_z, z));
    TokenInst* position = NewChain(T_pos, axes.Finish(T_abs, nullptr));
    ListBuilder object;
    object.Append(shapenode);
    object.Append(position);
    e->instance = object.Finish(T_3dsref, e);
}

void ResetMesh3ds()
{
    ObjectsWithoutShape = 0;
}
