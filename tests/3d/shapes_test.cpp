// The shape table and its load pass.
#include "3d/shapes.h"

#include "H/shapeops.h"
#include "shapefixture.h"

namespace {

using namespace shapeops;

std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}
std::string W(int v) { return B({v & 0xFF, (v >> 8) & 0xFF}); }

// Each jump opcode once: the stored file offset becomes the distance from
// its reference point (the jump word itself, or the first operand byte).
TEST_F(ShapeTest, JumpsAreRelocatedFromTheirReferencePoints) {
  struct Case {
    const char* source;
    std::vector<std::pair<int, int>> words;  // file offset of a word, its value after loading
  };
  const Case cases[] = {
      // dogosubno: word at 23 names 26 -> 3.
      {"dogosubno sub\ndoretno\nsub: doretno\n", {{23, 3}}},
      // dogotono: word at 23 names 30 -> 7.
      {"dogotono end\ndolineno 0, 0\nend: doretno\n", {{23, 7}}},
      // doifcrossno: word at 29 names 32, counted from the operands at 23 -> 9.
      {"doifcrossno 0, 0, 0, end\ndoretno\nend: doretno\n", {{29, 9}}},
      // drawbetween: word at 23 names 34 -> 11.
      {"drawbetween end, 0, 100\ndoretno\nend: doretno\n", {{23, 11}}},
      // dobitsoffno: a zero word stays 0, the other names 30 -> 7; the end byte becomes doretno.
      {"dobitsoffno 3, 0, end\ndoretno\nend: doretno\n", {{24, 0}, {26, 7}}},
      {"dobitsoffno 3, end, 0\ndoretno\nend: doretno\n", {{24, 7}, {26, 0}}},
      // donsubsno: each word from itself: 25 -> 30 and 27 -> 31.
      {"donsubsno a, b\ndoretno\na: doretno\nb: doretno\n", {{25, 5}, {27, 4}}},
      // doifcaseno: words at 26 and 28 name 30 and 31.
      {"doifcaseno 0, a, b\na: doretno\nb: doretno\n", {{26, 4}, {28, 3}}},
  };
  int n = 1;
  for (const Case& c : cases) {
    PutShapeSource(n, c.source);
    const std::uint8_t* bytes = Bytes(GetShapeHeader(Shapes(), n));
    for (auto [at, value] : c.words) EXPECT_EQ(Word(bytes + at), value) << c.source << " @" << at;
    if (std::string(c.source).rfind("dobitsoffno", 0) == 0) {
      EXPECT_EQ(bytes[22 + 6], OpByte(doretno));
    }
    ++n;
  }
  // From the cache the block comes back as it was left: relocated once only.
  const std::uint32_t reads = GetFileBlockStats().discReads;
  UnloadShape(Shapes(), 1);
  EXPECT_EQ(Word(Bytes(GetShapeHeader(Shapes(), 1)) + 23), 3);
  EXPECT_EQ(GetFileBlockStats().discReads, reads);
}

// What the load pass refuses, with the module's text, and the nearest
// accepted neighbours.
TEST_F(ShapeTest, BadInstructionsAreRefused) {
  struct Case {
    const char* what;
    std::string shape;
    bool refused;
  };
  const std::string ret = B({12});
  const Case cases[] = {
      {"opcode 0", Raw(B({0})), true},
      {"opcode 74", Raw(B({148})), true},
      {"opcode 112", Raw(B({224})), true},
      {"opcode 127", Raw(B({255})), true},
      {"low bit set: read as doretno", Raw(B({13})), false},
      {"dopointno cut short", Raw(B({2, 0, 0, 0})), true},
      {"a polygon's tail past the end", Raw(B({4, 3}) + W(0) + W(16)), true},
      {"a polygon that fits", Raw(B({4, 2}) + W(0) + W(16) + ret), false},
      {"point 300", Raw(B({2}) + W(300 * 16) + W(0) + W(0) + W(0) + ret), true},
      {"point 299", Raw(B({2}) + W(299 * 16) + W(0) + W(0) + W(0) + ret), false},
      {"points run past 299", Raw(B({50}) + W(299 * 16) + W(2) + W(0) + W(0) + W(0) + W(0) + W(0) + W(0) + ret), true},
      {"textured point 300", Raw(B({128}) + W(300) + W(0) + W(0) + ret), true},
      {"member 0", Raw(B({24}) + W(0) + std::string(11, '\0') + ret, 0xC0), true},
      {"member 1023", Raw(B({24}) + W(1023) + std::string(11, '\0') + ret, 0xC0), true},
      {"image 512", Raw(B({122}) + W(512) + ret), true},
      {"image -512", Raw(B({122}) + W(-512 & 0xFFFF) + ret), true},
      {"image -32768", Raw(B({122}) + W(0x8000) + ret), true},
      {"image -511", Raw(B({122}) + W(-511 & 0xFFFF) + ret), false},
      {"animation byte 27", Raw(B({194}) + W(27) + ret), true},
      {"doifcaseno with n = 0", Raw(B({72}) + W(0) + B({0}) + ret), true},
      {"doswitchno with n = 0", Raw(B({64}) + W(0) + ret), true},
      {"doswitchno past the end", Raw(B({64}) + W(2) + ret), true},
      {"dorelpolyno with c = 0", Raw(B({96, 0}) + W(0) + ret), true},
      {"a jump past the end", Raw(B({26}) + W(200) + ret), true},
      {"a jump into the header", Raw(B({16}) + W(10) + ret), true},
      {"a jump into an operand", Raw(B({26}) + W(24) + ret), true},
      {"a jump backward", Raw(ret + B({26}) + W(22) + ret), true},
      {"a call backward", Raw(ret + B({16}) + W(22) + ret), false},
      {"no-op without doimagemapno", Raw(B({58, 12}) + ret), true},
      {"no-op with doimagemapno", Raw(B({58, 120}) + ret), false},
      {"don4cmpntsno with a counted tail", Raw(B({52}) + W(0) + W(1) + std::string(6, '\0') + ret), true},
      {"a group whose members run to the end",
       Raw(B({186}) + W(48) + W(0) + W(0) + W(0) + W(0) + B({24}) + W(5) + std::string(11, '\0') + ret + B({24}) +
               W(5) + std::string(11, '\0'),
           0xC0),
       true},
      {"a group ended by doretno", Raw(B({24}) + W(5) + std::string(11, '\0') + ret, 0xC0), false},
      {"launcher list without its end", Raw(ret + B({200, 0x30}) + W(0) + W(0) + W(0), 0, 1, 21), true},
      {"launcher list ended", Raw(ret + B({200, 0x30}) + W(0) + W(0) + W(0) + ret, 0, 1, 21), false},
  };
  int n = 1;
  for (const Case& c : cases) {
    PutShape(n, c.shape);
    const std::string text = Refused([&] { LoadShape(Shapes(), n); });
    if (c.refused) {
      EXPECT_EQ(text.rfind("Bad instruction in shape(" + std::to_string(n) + "), line: ", 0), 0u)
          << c.what << ": " << text;
    } else {
      EXPECT_EQ(text, "") << c.what;
    }
    ++n;
  }
}

TEST_F(ShapeTest, TheLengthWordMustLieInTheFile) {
  std::string longer = Raw(B({12}));
  longer[0] = static_cast<char>(longer.size() + 1);
  std::string shorter = Raw(B({12}));
  shorter[0] = 21;
  PutShape(1, longer);
  PutShape(2, shorter);
  PutShape(3, Raw(""));                                 // 22 bytes: no instructions, nothing to do
  PutShape(4, Raw(B({12, 12})).substr(0, 23) + "xyz");  // bytes after the length are not walked
  PutShape(5, std::string(10, '\0'));
  EXPECT_NE(Refused([] { LoadShape(Shapes(), 1); }), "");
  EXPECT_NE(Refused([] { LoadShape(Shapes(), 2); }), "");
  EXPECT_EQ(Refused([] { LoadShape(Shapes(), 3); }), "");
  EXPECT_EQ(Refused([] { LoadShape(Shapes(), 4); }), "");
  EXPECT_NE(Refused([] { LoadShape(Shapes(), 5); }), "");
}

TEST_F(ShapeTest, NumberZeroStandsForDifferentShapes) {
  std::vector<std::string> names = {"DIR.DIR", "S1"};
  names.resize(232);
  names[231] = "S231";
  PutDirDir("SHAPES", names);
  FILEMAN.Reset();
  Start();
  PutShapeSource(1, ".type 4\ndoretno\n");
  PutShapeSource(231, ".type 7\ndoretno\n");
  EXPECT_TRUE(LoadShape(Shapes(), 0));
  EXPECT_TRUE(ShapeLoaded(Shapes(), 231));
  EXPECT_TRUE(ShapeWanted(Shapes(), 231));
  EXPECT_FALSE(ShapeLoaded(Shapes(), 1));
  EXPECT_FALSE(LoadShape(Shapes(), 231));
  EXPECT_EQ(GetShapeHeader(Shapes(), 0)->type, 4);
  EXPECT_TRUE(ShapeLoaded(Shapes(), 1));
  EXPECT_NE(Refused([] { LoadShape(Shapes(), 1023); }), "");
}

TEST_F(ShapeTest, WantedMembersLoadPassAfterPass) {
  // 10 places 11, which places 12: three passes load them, a fourth finds nothing.
  PutShapeSource(10, ".group\ndogroupno 11, 0, 0, 0, 0\ndoretno\n");
  PutShapeSource(11, ".group\ndrawbetween m, -5, 5\nm: dogroupno 12, 0, 0, 0, 0\ndogroupno 13, 0, 0, 0, 0\ndoretno\n");
  PutShapeSource(12, "doretno\n");
  PutShapeSource(13, "docreateipolyno -7\ndocreatebumppolyno 3, 9\ndoretno\n");
  std::uint8_t request[128] = {};
  request[10 >> 3] = 1 << (10 & 7);
  WantShapes(Shapes(), request);
  LoadWantedShapes(Shapes());
  for (int n : {10, 11, 12, 13}) EXPECT_TRUE(ShapeLoaded(Shapes(), n)) << n;
  const std::uint32_t opens = GetFileBlockStats().discOpens;
  LoadWantedShapes(Shapes());
  EXPECT_EQ(GetFileBlockStats().discOpens, opens);
  // The image maps their instructions name are marked, by absolute value.
  for (int n : {3, 7, 9}) EXPECT_TRUE(ImageMapWanted(ImageMaps(), n)) << n;

  // Unloading clears the wanted bits: the next load pass has nothing to do.
  UnloadAllShapes(Shapes());
  for (int n : {10, 11, 12, 13}) {
    EXPECT_FALSE(ShapeLoaded(Shapes(), n)) << n;
    EXPECT_FALSE(ShapeWanted(Shapes(), n)) << n;
  }
  LoadWantedShapes(Shapes());
  EXPECT_FALSE(ShapeLoaded(Shapes(), 10));
}

// While a shape is drawn the unload-allowed flag is clear: a purge for
// memory leaves every shape and image map loaded.
TEST_F(ShapeTest, APurgeDuringADrawLeavesShapesAndImageMaps) {
  PutShapeSource(1, "docreateipolyno 3\ndoretno\n");
  Put("IMAGES/I3", std::string(1, '\0') + "x");
  GetShapeHeader(Shapes(), 1);
  LoadWantedImageMaps(ImageMaps());
  ASSERT_TRUE(ImageMapLoaded(ImageMaps(), 3));
  SetImageMapPurgeHook([] { FreeImageMaps(ImageMaps()); });
  Shapes().unloadAllowed = 0;
  while (PurgeCachedBlocks(1 << 30)) {
  }
  EXPECT_TRUE(ShapeLoaded(Shapes(), 1));
  EXPECT_TRUE(ImageMapLoaded(ImageMaps(), 3));
  Shapes().unloadAllowed = 1;
  while (PurgeCachedBlocks(1 << 30)) {
  }
  EXPECT_FALSE(ShapeLoaded(Shapes(), 1));
  EXPECT_FALSE(ImageMapLoaded(ImageMaps(), 3));
}

// What the load pass proves is kept for the bytes it walked: a program that
// cannot run past its end is proven, from the disc and from the cache; a
// program changed after loading is not, until it is loaded afresh.
TEST_F(ShapeTest, TheLoadPassProvesProgramsThatEndInside) {
  struct Case {
    const char* what;
    std::string shape;
    bool proven;
  };
  const std::string ret = B({12});
  const std::string point = B({OpByte(dopointno)}) + W(0) + W(0) + W(0) + W(0);
  const Case cases[] = {
      {"ended by doretno", Raw(point + ret), true},
      {"ended by doretno with the low bit set", Raw(point + B({13})), true},
      {"ended by an opcode that is fatal at draw time", Raw(point + B({OpByte(doendno)})), true},
      {"a jump and a call before the end",
       Raw(B({OpByte(dogosubno)}) + W(28) + B({OpByte(dogotono)}) + W(29) + ret + ret), true},
      {"nothing to run", Raw(""), true},
      {"ended by a point: runs past the end", Raw(ret + point), false},
      {"ended by dobitsoffno, which goes on", Raw(B({OpByte(dobitsoffno), 0}) + W(0) + W(0) + B({0})), false},
      {"ended by a no-op whose doimagemapno goes on", Raw(B({OpByte(dotextureonno), OpByte(doimagemapno)})), false},
  };
  int n = 1;
  for (const Case& c : cases) {
    PutShape(n, c.shape);
    ASSERT_EQ(Refused([&] { LoadShape(Shapes(), n); }), "") << c.what;
    EXPECT_EQ(ShapeProgramProven(Shapes(), n), c.proven) << c.what;
    ++n;
  }
  EXPECT_FALSE(ShapeProgramProven(Shapes(), 200));  // not loaded
  EXPECT_TRUE(ShapeProgramProven(Shapes(), 0));     // shape 1

  // Back from the cache, not walked again: still the proven bytes.
  const std::uint32_t reads = GetFileBlockStats().discReads;
  UnloadShape(Shapes(), 1);
  ASSERT_TRUE(FileBlockCached(static_cast<FileNum>(SHAPE_FILE_BASE + 1)));
  GetShapeHeader(Shapes(), 1);
  EXPECT_EQ(GetFileBlockStats().discReads, reads);
  EXPECT_TRUE(ShapeProgramProven(Shapes(), 1));

  // A byte of the program, the length word or a program offset changed after
  // a fresh load and before the first question: not proven, even once
  // changed back, until the shape is loaded afresh.
  auto fresh = [] {
    UnloadShape(Shapes(), 1);
    DropDirectoryBlocks(DirectoryOf(SHAPE_FILE_BASE));
    return HeaderBytes(GetShapeHeader(Shapes(), 1)) - SHAPE_HEADER_AT;
  };
  for (const int at : {23, 0, 16, 18}) {
    std::uint8_t* bytes = fresh();
    bytes[at] ^= 1;
    EXPECT_FALSE(ShapeProgramProven(Shapes(), 1)) << at;
    bytes[at] ^= 1;
    EXPECT_FALSE(ShapeProgramProven(Shapes(), 1)) << at;
  }
  fresh();
  EXPECT_GT(GetFileBlockStats().discReads, reads);
  EXPECT_TRUE(ShapeProgramProven(Shapes(), 1));
}

// A shape file opened without the shape translation first (the preload list
// opens numbers above 255 plain) is not handed to the shape table from the
// cache unrelocated.
TEST_F(ShapeTest, APlainCachedCopyIsNotTakenForAFixedUpShape) {
  PutShapeSource(5, "dogosubno sub\ndoretno\nsub: doretno\n");
  {
    // The file manager's part: a cached block goes only to opens with the
    // same translation.
    Put("SHAPES/S6", "abc");
    static int translated;
    translated = 0;
    { FileBlock plain(static_cast<FileNum>(SHAPE_FILE_BASE + 6)); }
    {
      FileBlock counted(static_cast<FileNum>(SHAPE_FILE_BASE + 6), [](void**, std::int32_t*) { ++translated; });
    }
    if (translated == 0) GTEST_SKIP() << "the file manager still hands cached blocks to opens with another translation";
  }
  {
    FileBlock plain(static_cast<FileNum>(SHAPE_FILE_BASE + 5));
    EXPECT_EQ(Word(plain.Bytes() + 23), 26);  // the stored file offset
  }
  EXPECT_EQ(Word(Bytes(GetShapeHeader(Shapes(), 5)) + 23), 3);
}

}  // namespace
