// Temporary and permanent strings, parameter substitution and numbers.
#include "textfixture.h"

namespace {

using TextBuildTest = TextTest;

// Slots fill in order from element 0 of page 0xC0, so the fiftieth string is 0xC000 + 49 = 0xC031.
// The fifty-first call must be fatal and must not overwrite a live string.
TEST_F(TextBuildTest, FiftyTemporaryStringsAndAFreedSlotIsReused) {
  std::vector<TextRef> refs;
  for (int i = 0; i < 50; ++i) refs.push_back(TempString(ts, "x"));
  EXPECT_EQ(refs.front(), 0xC000);
  EXPECT_EQ(refs.back(), 0xC031);
  EXPECT_EQ(FatalText([&] { TempString(ts, "one too many"); }),
            "(i<50)&&(\"Over 50 temporary strings... can handle 250 but want limmit.\")");
  // With all fifty slots taken, element 7 becomes the single free one, so the next string has to
  // land exactly there.
  FreeTempString(ts, 0xC007);
  EXPECT_EQ(TempString(ts, "again"), 0xC007);
}

// FreeTempString may be handed any TextRef. One that lies on a permanent page or a compiled page
// is ignored, so callers can free a parameter without first asking where it lives.
TEST_F(TextBuildTest, FreeTempStringLeavesOtherPagesAlone) {
  Compile("TEXT_A : stored\n");
  // Zero means that this owner has no permanent page yet. AllocPermText takes a page on the first
  // call and stores its reference here, and later calls with the same word add to that page.
  TextRef word = 0;
  const TextRef perm = AllocPermText(ts, TempString(ts, "kept"), word);
  FreeTempString(ts, perm);
  FreeTempString(ts, Ref("TEXT_A"));
  EXPECT_STREQ(TextOfRef(ts, perm), "kept");
}

// SnipN texts on hand-made pages, so that texts the compiler refuses (a
// marker above the count, a repeated marker) show what substitution does.
TEST_F(TextBuildTest, ParameterSubstitution) {
  // Fifteen parameters, the largest count a text may have. They reach the long markers: "%0/" is
  // the tenth, where the slash ends the marker and is not printed, "%00" is the eleventh and "%04"
  // the fifteenth. "%05" would be a sixteenth and stays as written, as does a "%0" without its
  // slash. "%10" is parameter 1 followed by a plain 0.
  const std::vector<std::string> letters = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o"};
  const struct {
    int n;
    const char* text;
    std::vector<std::string> params;
    const char* result;
  } cases[] = {
      {2, "%1 meets %2", {"Smith", "Jones"}, "Smith meets Jones"},
      {2, "%2 before %1", {"Smith", "Jones"}, "Jones before Smith"},
      // An omitted marker with a parameter shorter than a marker: the result
      // is longer than "length - 2N + parameters + 1" would allow.
      {2, "only %2", {"", "x"}, "only x"},
      {2, "%2!", {"a", "b"}, "b!"},
      {2, "%3 %1 %2 %0", {"a", "b"}, "%3 a b %0"},
      {2, "%%1 at 100%", {"a", "b"}, "%a at 100%"},
      {1, "%1 and %1", {"first"}, "first and %1"},
      {1, "no marker", {"unused"}, "no marker"},
      {11, "%1%2%3%4%5%6%7%8%9%0/%00", letters, "abcdefghijk"},
      {11, "%10", letters, "a0"},
      {15, "%04 %00 %1 %05 %0", letters, "o k a %05 %0"},
  };
  for (const auto& c : cases) {
    // A text with n parameters lies on page 6 + n, so the hand-made page has to replace that very
    // file: page 8 for two parameters, page 0x11 for eleven.
    Pages()[TextPageFile(6 + c.n)] = SnipPage(TK_SNIPN, c.n, {c.text});
    std::vector<TextRef> params;
    // Each parameter gets a temporary string of its own, because the substitution frees them all.
    // The cases with eleven parameters use only the first eleven letters.
    for (int k = 0; k < c.n; ++k) params.push_back(TempString(ts, c.params[k % c.params.size()].c_str()));
    const TextRef r = SnipNArray(ts, TextSnipNMIN(c.n), c.n, params.data());
    EXPECT_EQ(TempStringsInUse(), 1) << c.text;  // the parameters are freed
    // Take also gives the result's slot back. Without that, the count of one string in use would
    // fail on the next pass.
    EXPECT_EQ(Take(r), c.result) << c.text;
  }
}

// The same substitution, now on pages the compiler has written, with parameters of mixed origin:
// permanent, number and copied page text.
TEST_F(TextBuildTest, SubstitutionOnCompiledTexts) {
  Compile(
      "TEXT_REPORT : %1 saw %2 over %3\n"
      "TEXT_PLACE : Cambrai\n"
      "TEXT_BACK : %2 before %1\n"
      "TEXT_SHORT /2 : only %2 at 100%\n"
      "TEXT_MANY : %1%2%3%4%5%6%7%8%9%0/%00\n");
  TextRef word = 0;
  const TextRef pilot = AllocPermText(ts, TempString(ts, "Capt. Ashby"), word);
  // Snip0Text first copies the page text into a temporary string, which makes it usable as a
  // parameter. The two temporaries are freed by the substitution and the permanent name is not.
  EXPECT_EQ(Take(SnipN3(ts, Ref("TEXT_REPORT"), pilot, NumberText(ts, 3, 0, 0), Snip0Text(ts, Ref("TEXT_PLACE")))),
            "Capt. Ashby saw 3 over Cambrai");
  EXPECT_STREQ(TextOfRef(ts, pilot), "Capt. Ashby");  // a permanent parameter stays
  EXPECT_EQ(Take(SnipN2(ts, Ref("TEXT_BACK"), TempString(ts, "a"), TempString(ts, "b"))), "b before a");
  EXPECT_EQ(Take(SnipN2(ts, Ref("TEXT_SHORT"), TempString(ts, ""), TempString(ts, "x"))), "only x at 100%");
  EXPECT_EQ(Take(SnipN(ts, Ref("TEXT_MANY"), TempString(ts, "a"), TempString(ts, "b"), TempString(ts, "c"),
                       TempString(ts, "d"), TempString(ts, "e"), TempString(ts, "f"), TempString(ts, "g"),
                       TempString(ts, "h"), TempString(ts, "i"), TempString(ts, "j"), TempString(ts, "k"))),
            "abcdefghijk");
  EXPECT_EQ(TempStringsInUse(), 0);
  // A parameter must already be built: a page text is not resident.
  EXPECT_EQ(FatalText([&] { SnipN3(ts, Ref("TEXT_REPORT"), pilot, pilot, Ref("TEXT_PLACE")); }),
            "(tmptextblock)&&(\"Only loaded text blocks work at this level\")");
}

TEST_F(TextBuildTest, NumberTextInEveryStyle) {
  const struct {
    std::int32_t value;
    // The width counts the digits and their padding only. A sign or an ordinal ending comes on
    // top: -12 with width 4 in style 4 gives "-  12", five characters, and 21 with width 5 in
    // style 3 gives "   21st", seven.
    int width, style;
    // Goes into the first locale number. With 10000 an ordinal ends in a full stop in place of the
    // English letters.
    std::uint16_t locale;
    const char* text;
  } cases[] = {
      {7, 3, 2, 0, "007"},
      {-12, 4, 4, 0, "-  12"},
      {5, 0, 4, 0, "+5"},
      {0, 3, 4, 0, "+  0"},
      {-2147483647 - 1, 0, 4, 0, "-2147483648"},
      {0, 0, 0, 0, "0"},
      {1234, 8, 1, 0, "    1234"},
      {1234, 2, 0, 0, "1234"},
      {-1, 0, 0, 0, "4294967295"},
      {1, 0, 3, 0, "1st"},
      {2, 0, 3, 0, "2nd"},
      {3, 0, 3, 0, "3rd"},
      {4, 0, 3, 0, "4th"},
      {10, 0, 3, 0, "10th"},
      {11, 0, 3, 0, "11th"},
      {12, 0, 3, 0, "12th"},
      {13, 0, 3, 0, "13th"},
      {21, 5, 3, 0, "   21st"},
      {22, 0, 3, 0, "22nd"},
      {103, 0, 3, 0, "103rd"},
      {111, 0, 3, 0, "111th"},
      {112, 0, 3, 0, "112th"},
      {3, 0, 3, 10000, "3."},
      {11, 3, 3, 10000, " 11."},
  };
  for (const auto& c : cases) {
    Settings.locale[0] = c.locale;
    EXPECT_EQ(Take(NumberText(ts, c.value, c.width, c.style)), c.text) << c.value << "/" << c.style;
  }
}

TEST_F(TextBuildTest, PermanentPagesAreTakenLowestFirst) {
  // Page 0xC1 belongs to the text system from the start.
  EXPECT_EQ(AllocPermText(ts, TempString(ts, "shared"), ts.currentpermpage), 0xC100);
  TextRef w[4] = {};
  // Each word that is still zero claims the lowest free page, here 0xC2 to 0xC5 in turn. Together
  // with the shared page 0xC1 that uses up all the permanent pages.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(AllocPermText(ts, TempString(ts, "s"), w[i]), 0xC200 + 0x100 * i);
  EXPECT_EQ(w[3], 0xC500);
  EXPECT_EQ(TempStringsInUse(), 0);  // each source was freed
  TextRef none = 0;
  EXPECT_EQ(FatalText([&] { AllocPermText(ts, TempString(ts, "s"), none); }),
            "Run out of permanent text pages... aggghhh!!!");
  FreePermPage(ts, w[1]);
  // Freeing a page also clears the owner's word, so the owner cannot go on using a page that may
  // soon belong to another. The page's entry in ts.indirect, index 3 for 0xC300, is marked free.
  EXPECT_EQ(w[1], 0);
  EXPECT_EQ(ts.indirect[3].lastelement, TEXT_PERMFREE);
  EXPECT_EQ(AllocPermText(ts, TempString(ts, "again"), w[1]), 0xC300);
  TextRef zero = 0;
  FreePermPage(ts, zero);  // nothing to free
}

TEST_F(TextBuildTest, APermanentPageHoldsFiftyOneStrings) {
  TextRef word = 0;
  // The loop runs to 50 inclusive, which makes fifty-one strings, one more than the temporary page
  // takes.
  for (int i = 0; i <= 50; ++i) AllocPermText(ts, TempString(ts, "pilot"), word);
  EXPECT_EQ(FatalText([&] { AllocPermText(ts, TempString(ts, "pilot"), word); }),
            "(i<=permpage->lastelement)&&(\"Over 50 permanent strings on 1 page unexpected. Can increase to "
            "250.\")");
}

TEST_F(TextBuildTest, FreeingPermanentTexts) {
  TextRef word = 0;
  const TextRef a = AllocPermText(ts, TempString(ts, "a"), word);
  const TextRef b = AllocPermText(ts, TempString(ts, "b"), word);
  EXPECT_EQ(b, a + 1);
  FreePermText(ts, a);
  EXPECT_EQ(AllocPermText(ts, TempString(ts, "c"), word), a);  // the first free element again
  // Leaves b free before the table below runs, so that its first case is a second free of the same
  // element.
  FreePermText(ts, b);
  const struct {
    TextRef ref;
    const char* text;
  } cases[] = {
      {b, "Trying to free a perm text whichis already free! (C201)"},
      {0xC000, "Trying to free a perm text whichisn't on a permanent page! (C000)"},
      {0x0101, "Trying to free a perm text whichisn't on a permanent page! (0101)"},
      {0xD100, "Trying to free a perm text whichisn't on a permanent page! (D100)"},
  };
  for (const auto& c : cases) EXPECT_EQ(FatalText([&] { FreePermText(ts, c.ref); }), c.text);
  // FreePermPage takes its word by reference because it clears it, so a plain constant will not do
  // here.
  TextRef notAPage = 0xD000;
  EXPECT_EQ(FatalText([&] { FreePermPage(ts, notAPage); }),
            "Trying to free a perm text whichisn't on a permanent page! (D000)");
}

}  // namespace
