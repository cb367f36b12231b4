// Objects read from ASCII 3D Studio exports.
#include "fctest.h"

#include "bfields/fieldc/mesh3ds.h"

namespace
{

using MeshTest = FieldcTest;
using Bytes_t = std::vector<std::uint8_t>;

// Coordinates stay text, so a test decides exactly which digits the reader meets, such as "0.0" or
// "0".
struct MeshVertex
{
    const char *x, *y, *z;
};

// One named object in the export's layout.
std::string MeshObject(const std::string& name, const std::vector<MeshVertex>& vertices,
                       const std::vector<std::array<int, 3>>& faces, const std::string& material)
{
    // The announced counts come from the vectors, so they agree with the vertex and face lines
    // that follow.
    std::string s = "Named object: \"" + name + "\"\nTri-mesh, Vertices: " + std::to_string(vertices.size()) +
                    "     Faces: " + std::to_string(faces.size()) + "\nVertex list:\n";
    for (std::size_t i = 0; i < vertices.size(); i++)
        s += "Vertex " + std::to_string(i) + ":  X: " + vertices[i].x + "     Y: " + vertices[i].y +
             "     Z: " + vertices[i].z + "\n";
    s += "Face list:\n";
    // The material is repeated after each face; the compiler takes the object's shape from that
    // name.
    for (std::size_t i = 0; i < faces.size(); i++)
        s += "Face " + std::to_string(i) + ":    A:" + std::to_string(faces[i][0]) +
             " B:" + std::to_string(faces[i][1]) + " C:" + std::to_string(faces[i][2]) +
             " AB:1 BC:1 CA:1\nMaterial:\"" + material + "\"\nSmoothing:  1\n";
    return s;
}

std::string Box(const std::string& name, const std::string& material)
{
    std::vector<MeshVertex> v;
    const char* c[2] = {"0.0", "10.0"};
    // The bits of i pick the corner: bit 0 sets X, bit 1 Y and bit 2 Z. Corner 5, binary 101, is
    // therefore at 10, 0, 10.
    for (int i = 0; i < 8; i++)
        v.push_back({c[i & 1], c[(i >> 1) & 1], c[(i >> 2) & 1]});
    // Two triangles per side: neighbours share an edge, so this is no point chain.
    std::vector<std::array<int, 3>> f = {{0, 1, 2}, {1, 3, 2}, {4, 5, 6}, {5, 7, 6}};
    return MeshObject(name, v, f, material);
}

// Adds an exported scene to the normal declarations, so that its objects can be used by name in a
// battlefield.
class MeshCompile : public MeshTest
{
  protected:
    int CompileWithMesh(const std::string& mesh, const std::string& body)
    {
        WriteDeclarations();
        // Replaces the response file that WriteDeclarations has just written, so the order of the
        // two matters.
        Write("resp.rsp", "{ Type assoc.lst, enum types.h, Setval globals.lst, Posn scene.asc }\n");
        // The light line comes before the first object and has to be skipped by the reader.
        Write("scene.asc", "Ambient light color: Red=0.3 Green=0.3 Blue=0.3\n\n" + mesh);
        return Compile(body);
    }
};

TEST_F(MeshCompile, VertexBecomesAGamePosition)
{
    ASSERT_EQ(CompileWithMesh(
                  Box("Hangar", "FOKKER") +
                      MeshObject("Flag", {{"1.5", "2.4", "-3.5"}, {"0", "0", "0"}, {"1", "1", "1"}, {"2", "2", "2"}},
                                 {{0, 1, 2}, {1, 2, 3}}, "CAMEL"),
                  "BattleField { FileName a.bf, ItemGroup { SimpleItem Hangar, SimpleItem Flag } }"),
              0)
        << console;
    // Shape, then a position holding an absolute position of X, Y (height) and Z.
    Bytes_t hangar = {0x19, 0x4D, 2, 0x31, 0x08, 5, 0, 0, 0, 0x1E, 0x1F, 0x4D, 3, 0x2A, 0x08, 0,
                      0,    0,    0, 0x2B, 0x08, 0, 0, 0, 0, 0x2C, 0x08, 0,    0, 0,    0};
    // An object stands at its first vertex, here 1.5, 2.4, -3.5. Rounding gives 2, 2, -4 and
    // scaling by 100 gives 200, 200, -400. Height is the export's Z, so Y becomes -400 (0x0D 0x90
    // 0x01), and the game's Z is the export's Y negated, -200.
    Bytes_t flag = {0x19, 0x4D, 2, 0x31, 0x08, 6,    0,    0, 0, 0x1E, 0x1F, 0x4D, 3, 0x2A, 0x08, 200,
                    0,    0,    0, 0x2B, 0x0D, 0x90, 0x01, 0, 0, 0x2C, 0x0D, 200,  0, 0,    0};
    Bytes_t expected = {0x15, 0x4D, 2};
    expected.insert(expected.end(), hangar.begin(), hangar.end());
    expected.insert(expected.end(), flag.begin(), flag.end());
    Bytes_t file = Bytes("bf1/a.bf");
    // The records start at offset 29, behind the header and the three bytes that open the list.
    EXPECT_EQ(Bytes_t(file.begin() + 29, file.end()), expected);
}

TEST_F(MeshCompile, ObjectsWithoutShapesAndPointChains)
{
    // Three vertices with one face share no edge, so Path is taken as a chain of points and split
    // into Path_A, Path_B and Path_C. Plain is an ordinary box, but its material is no known
    // shape.
    std::string mesh = MeshObject("Path", {{"0", "0", "0"}, {"1", "0", "0"}, {"2", "0", "0"}}, {{0, 1, 2}}, "FOKKER") +
                       Box("Plain", "Default");
    // A chain of 31 points is too long to split. The four names checked below already account for
    // the expected total of 4, so Huge adds nothing to it.
    std::vector<MeshVertex> many(31, {"1", "1", "1"});
    mesh += MeshObject("Huge", many, {{0, 1, 2}}, "FOKKER");
    ASSERT_EQ(CompileWithMesh(mesh, "BattleField { FileName a.bf }"), 0) << console;
    EXPECT_NE(console.find("Total number of 3ds objects with no shape= 4"), std::string::npos) << console;
    for (const char* name : {"Path_A", "Path_B", "Path_C", "Plain"})
    {
        DictEntry* e = FindSpelling(name);
        ASSERT_NE(e, nullptr) << name;
        EXPECT_EQ(e->code, T_3dsref) << name;
    }
    // Once a chain is split, the name of the object itself is not defined.
    EXPECT_EQ(FindSpelling("Path"), nullptr);
    EXPECT_EQ(FindSpelling("Huge"), nullptr);
}

// A light or camera has no mesh: the reader must not hand the next
// object's vertices to it.
TEST_F(MeshCompile, ObjectWithoutMeshIsPassedOver)
{
    // The camera's lines hold X:, Y: and Z: values much like vertex lines, which a careless reader
    // could take for a mesh.
    std::string camera = "Named object: \"Camera01\"\nCamera (1.0mm lens):\n  Position:  X:1.0 Y:2.0 Z:3.0\n"
                         "  Target:  X:0.0 Y:0.0 Z:0.0\n\n";
    // One camera is followed by a real mesh, the other by the end of the file.
    ASSERT_EQ(CompileWithMesh(camera + Box("Shed", "CAMEL") + camera,
                              "BattleField { FileName a.bf, ItemGroup { SimpleItem Shed } }"),
              0)
        << console;
    EXPECT_EQ(FindSpelling("Camera01"), nullptr);
    ASSERT_NE(FindSpelling("Shed"), nullptr);
    EXPECT_EQ(FindSpelling("Shed")->code, T_3dsref);
}

TEST_F(MeshCompile, MeshErrors)
{
    struct Case
    {
        std::string mesh;
        // Left empty where just the exit code is checked.
        const char* message;
    };
    // The faults are a name used twice, a missing colon after "Named object", and a number with
    // two points at which the file also breaks off.
    const Case cases[] = {
        {Box("Twice", "CAMEL") + Box("Twice", "CAMEL"), "Twice already loaded from 3ds file."},
        {"Named object \"X1\"\n", "':' was expected..."},
        {"Named object: \"X1\"\nTri-mesh, Vertices: 3 Faces: 1\nVertex list:\nVertex 0: X: 1..5", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CompileWithMesh(c.mesh, "BattleField { FileName a.bf }"), 10) << c.mesh;
        if (*c.message)
        {
            EXPECT_EQ(ErrorMessage(), c.message);
        }
    }
    // An unknown material is reported but doesn't stop the run, unlike the faults above.
    EXPECT_EQ(CompileWithMesh(Box("Odd", "SPITFIRE"), "BattleField { FileName a.bf }"), 0);
    EXPECT_NE(console.find("Shape (SPITFIRE)  requested by 3ds item (Odd) not recognised."), std::string::npos);
}

TEST(MeshDecimal, RoundsHalvesAwayFromZero)
{
    // -3.5 goes to -4, away from zero, while -0.4 gives plain 0.
    const std::pair<const char*, int> cases[] = {{"1.5", 2},  {"2.4", 2}, {"-3.5", -4},
                                                 {"-0.4", 0}, {"7", 7},   {"0.99", 1}};
    for (const auto& [text, value] : cases)
        EXPECT_EQ(ReadDecimal(text), value) << text;
}

TEST(MeshDecimal, CoordinatesMustFitThirtyTwoBitsTimesAHundred)
{
    // 21474836 times 100 is 2147483600, which fits; 21474837 would give 2147483700, above the
    // limit. The fraction decides, as .5 rounds up to the larger number.
    EXPECT_EQ(ReadDecimal("21474836.4"), 21474836);
    EXPECT_EQ(ReadDecimal("-21474836.4"), -21474836);
    // Rounded up, these would pass 2147483647 once scaled by 100.
    for (const char* text : {"21474836.5", "-21474836.5", "21474837"})
    {
        try
        {
            ReadDecimal(text);
            // Reached if no exception was thrown; it records the failure and lets the loop try the
            // next text.
            ADD_FAILURE() << text << " was accepted";
        }
        catch (const BFAbort& abort)
        {
            // The message repeats the number as it was written, not as rounded.
            EXPECT_EQ(abort.text, std::string("Number too large in 3D Studio file: ") + text);
        }
    }
}

} // namespace
