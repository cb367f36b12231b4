// The monitor's "MED:" command: two plain names, or nothing at all.
#include <gtest/gtest.h>

#include <cstring>

#include "shell/winmain.h"

namespace {

TEST(MedCommand, PlainNamesAreTakenAnythingElseIsDropped) {
  struct Case {
    const char* text;
    bool taken;
    const char* word1;
    const char* word2;
  } cases[] = {
      {"MED: CAMPAIGN1.BF SECOND", true, "CAMPAIGN1.BF", "SECOND"},
      {"MED: ONLY", true, "ONLY", ""},
      // A bare prefix reads nothing past its end.
      {"MED:", true, "", ""},
      {"MED: ", true, "", ""},
      // 19 and 11 characters fit; one more does not.
      {"MED: ABCDEFGHIJKLMNOPQRS ABCDEFGHIJK", true, "ABCDEFGHIJKLMNOPQRS", "ABCDEFGHIJK"},
      {"MED: ABCDEFGHIJKLMNOPQRST X", false, "", ""},
      {"MED: A ABCDEFGHIJKL", false, "", ""},
      // Paths of any kind.
      {"MED: ../SAVES X", false, "", ""},
      {"MED: A ..", false, "", ""},
      {"MED: C:\\GAME X", false, "", ""},
      {"MED: /etc/passwd", false, "", ""},
      {"MED: A sub/name", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    MedCommand cmd;
    std::memset(&cmd, 'x', sizeof cmd);  // leftovers of an earlier command
    cmd.pending = c.taken ? 0 : 1;
    EXPECT_EQ(ReadMedCommand(c.text, cmd), c.taken);
    EXPECT_EQ(cmd.pending, c.taken ? 1 : 0);
    EXPECT_STREQ(cmd.word1, c.word1);
    EXPECT_STREQ(cmd.word2, c.word2);
  }
}

}  // namespace
