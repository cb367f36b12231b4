#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "3d/simlink.h"
#include "general/commsession.h"
#include "general/gamestate.h"
#include "general/settings.h"
#include "graphics/wrapper.h"
#include "bfields/persons.h"
#include "general/missions.h"
#include "movecode/flymodel.h"
#include "movecode/warevents.h"
#include "shellfixture.h"

namespace {

struct LineCase {
  const char* line;
  int inputDelay;
  int linkClass;
  int gameType;
  int careerPosition;
  int timeLimit;
};

// Defaults: input delay 1, link class 1, game type 0, career position 0, time limit 0.
const LineCase kLines[] = {
    {"T45 B7 R3", 1, 1, 0, 0, 0},  // no leading '-': ignored entirely
    {"-T45", 1, 1, 0, 0, 2},       // any other number: 30 minutes
    {"-T5", 1, 1, 0, 0, 0},        {"-T 10", 1, 1, 0, 0, 1},
    {"-T30", 1, 1, 0, 0, 2},       {"-t60", 1, 1, 0, 0, 3},   // lower case, directly followed by the number
    {"-T", 1, 1, 0, 0, 2},         {"-SOUT", 1, 1, 0, 0, 0},  // words compare with case
    {"-Sout", 1, 1, 0, 2, 0},      {"-S in -T60", 1, 1, 0, 1, 3},
    {"-Stint", 1, 1, 0, 0, 0},  // the word is consumed: its 't' is no option
    {"-GSquadnet", 1, 1, 2, 0, 0}, {"-G squadnet", 1, 1, 0, 0, 0},
    {"-R3 -B 12", 12, 3, 0, 0, 0}, {"-B3%T10", 3, 1, 0, 0, 1},
    {"-x -y -B2", 2, 1, 0, 0, 0},  // unknown letters are skipped
};

}  // namespace

TEST_F(ShellTest, CommandLineTable) {
  for (const LineCase& c : kLines) {
    SCOPED_TRACE(c.line);
    ResetShellForTests();
    ReadCommandLine(c.line);
    EXPECT_EQ(Session.inputDelay, c.inputDelay);
    EXPECT_EQ(Session.linkClass, c.linkClass);
    EXPECT_EQ(Session.gameType, c.gameType);
    EXPECT_EQ(MissionCareerPosition, c.careerPosition);
    EXPECT_EQ(Session.careerPosition, c.careerPosition);
    EXPECT_EQ(+Settings.timeLimit, c.timeLimit);
    EXPECT_EQ(Session.timeLimit, c.timeLimit);
  }
}

TEST_F(ShellTest, LogOptionTakesTheRestOfTheLine) {
  ReadCommandLine("-F");
  EXPECT_EQ(Debug.stream, stderr);

  ResetShellForTests();
  const std::string name = dir_ + "/access.log";
  const std::string line = "-F" + name + " -B 3";
  ReadCommandLine(line.c_str());
  EXPECT_EQ(Session.inputDelay, 3);
  ASSERT_NE(Debug.stream, nullptr);
  EXPECT_NE(Debug.stream, stderr);
  // The file is named by the whole rest of the line, blank and option included.
  EXPECT_TRUE(std::filesystem::exists(name + " -B 3"));
  EXPECT_FALSE(std::filesystem::exists(name));
}

TEST_F(ShellTest, LobbyLaunchWordsAndOnePlayerQuits) {
  ReadCommandLine("-W Hartmann Leuchtturm 1");
  EXPECT_EQ(Session.linkClass, 2);
  EXPECT_EQ(Session.lobbyLaunch, 1);
  EXPECT_STREQ(Session.ownName, "Hartmann");
  EXPECT_STREQ(Session.hostName, "Leuchtturm");
  EXPECT_EQ(Session.playerCount, 1);
  EXPECT_EQ(Shell.quit, 1);

  ResetShellForTests();
  ReadCommandLine("-W ABCDEFGHIJKLMNOPQRSTUVWXYZ host 4");
  EXPECT_STREQ(Session.ownName, "ABCDEFGHIJKLMNOPQRST");  // cut at 20 characters
  EXPECT_STREQ(Session.hostName, "host");
  EXPECT_EQ(Session.playerCount, 4);
  EXPECT_EQ(Shell.quit, 0);

  // A count outside 1-8 is no lobby launch, and is checked before it is
  // narrowed to the byte (257 would read as 1 and quit).
  for (const char* line : {"-W a b 257", "-W a b 9", "-W a b 0"}) {
    ResetShellForTests();
    ReadCommandLine(line);
    EXPECT_EQ(Session.lobbyLaunch, 0) << line;
    EXPECT_EQ(Session.playerCount, 0) << line;
    EXPECT_EQ(Shell.quit, 0) << line;
  }
}

TEST_F(ShellTest, PlatformOptionsNeverReachTheGameScanner) {
  const char* argv[] = {"skyduel", "--headless", "--data", "/opt/x", "-T60", "--windowed"};
  os::Options options;
  const std::string rest = os::TakeOptions(6, const_cast<char**>(argv), options);
  EXPECT_EQ(rest, "-T60");
  ReadCommandLine(rest.c_str());

  SettingsRecord expected;
  SettingsDefaults(expected);
  expected.timeLimit = 3;
  EXPECT_EQ(std::memcmp(&expected, &Settings, sizeof expected), 0);
  CommsSession before = Session;
  ConstructCommsSession();
  Session.timeLimit = 3;
  EXPECT_EQ(std::memcmp(&before, &Session, sizeof before), 0);
  EXPECT_EQ(Debug.stream, nullptr);  // "--data" would otherwise have opened a log
}

namespace {

int framesRun = 0;
bool EndAfterThreeFrames() {
  ClockFrameStep(Clock);
  return ++framesRun < 3;
}

}  // namespace

TEST_F(ShellTest, RunsFramesAndEndsWhenNoRootSheetIsLeft) {
  framesRun = 0;
  SetFrameFunction(EndAfterThreeFrames);
  EXPECT_EQ(WinMain("", os::SW_SHOWNORMAL), 0);
  EXPECT_EQ(framesRun, 3);
  ASSERT_GE(os::headless::Notices().size(), 2u);
  EXPECT_EQ(os::headless::Notices().front(), "CDRX5");
  EXPECT_EQ(os::headless::Notices().back(), "CDRX4");
  EXPECT_FALSE(os::headless::WindowExists());
  EXPECT_EQ(os::GlobalFindAtom("Zephyrion"), 0);
  EXPECT_FALSE(CrashMarked());
}

// The program tells the simulation where a mission's battlefield comes from:
// the current mission entry's file, then the record's closing file.
TEST_F(ShellTest, AMissionsBattlefieldIsItsEntrysFile) {
  framesRun = 0;
  SetFrameFunction(EndAfterThreeFrames);
  EXPECT_EQ(WinMain("", os::SW_SHOWNORMAL), 0);
  MissionEntry& entry = MissionEntries[5];
  const std::uint16_t kept = entry.battlefield;
  entry.battlefield = 0x7A33;
  MissionRec.Set32(MR_ENTRY, MissionEntryRef(&entry));
  MissionRec.Set16(MR_BATTLEFIELDFILE, 0x7A01);
  std::uint16_t state = BATTLEFIELD_SEQUENCE_START;
  EXPECT_EQ(NextMissionBattlefield(ThePersons, state), 0x7A33);
  EXPECT_EQ(NextMissionBattlefield(ThePersons, state), 0x7A01);
  EXPECT_EQ(state, BATTLEFIELD_SEQUENCE_END);
  MissionRec.Set32(MR_ENTRY, 0);
  state = BATTLEFIELD_SEQUENCE_START;
  EXPECT_EQ(NextMissionBattlefield(ThePersons, state), 0);
  entry.battlefield = kept;
  SetMissionEntryBattlefieldSource(nullptr);
}

TEST_F(ShellTest, SecondInstanceRefusedUntilTheFirstDies) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The first instance: hold the lock and wait to be killed.
    char ok = os::GlobalAddAtom("Zephyrion") != 0 ? 'y' : 'n';
    (void)!write(ready[1], &ok, 1);
    for (;;) pause();
  }
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, 'y');

  framesRun = 0;
  SetFrameFunction(EndAfterThreeFrames);
  EXPECT_EQ(WinMain("", os::SW_SHOWNORMAL), 0);
  EXPECT_EQ(framesRun, 0);  // nothing started
  EXPECT_TRUE(os::headless::Notices().empty());

  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(ready[0]);
  close(ready[1]);

  EXPECT_EQ(WinMain("", os::SW_SHOWNORMAL), 0);
  EXPECT_EQ(framesRun, 3);
}

TEST_F(ShellTest, CrashQuestionYesStartsAndClearsTheMarker) {
  os::GlobalAddAtom("ZephyrionCRASH");
  os::headless::QueueMessageBoxAnswer(os::IDYES);
  framesRun = 0;
  SetFrameFunction(EndAfterThreeFrames);
  EXPECT_EQ(WinMain("", os::SW_SHOWNORMAL), 0);
  ASSERT_FALSE(os::headless::MessageBoxes().empty());
  const auto& box = os::headless::MessageBoxes().front();
  EXPECT_EQ(box.caption, "Warning!");
  EXPECT_EQ(box.text,
            "Zephyrion has previously terminated incorrectly.\nPlease reboot your computer.\n\n"
            "Do you want to continue?");
  EXPECT_EQ(box.type & os::MB_YESNO, os::MB_YESNO);
  EXPECT_EQ(box.type & os::MB_DEFBUTTON2, os::MB_DEFBUTTON2);
  EXPECT_EQ(framesRun, 3);
  EXPECT_FALSE(CrashMarked());
}

TEST_F(ShellTest, CrashQuestionNoSendsCdrx4AndStartsNothing) {
  os::GlobalAddAtom("ZephyrionCRASH");
  os::headless::QueueMessageBoxAnswer(os::IDNO);
  framesRun = 0;
  SetFrameFunction(EndAfterThreeFrames);
  EXPECT_EQ(WinMain("", os::SW_SHOWNORMAL), 0);
  EXPECT_EQ(framesRun, 0);
  EXPECT_EQ(os::headless::Notices(), std::vector<std::string>{"CDRX4"});
  EXPECT_FALSE(os::headless::WindowExists());
  EXPECT_EQ(os::GlobalFindAtom("Zephyrion"), 0);
  EXPECT_TRUE(CrashMarked());  // still there: the next start asks again

  // With no answer given, the box takes its default button: No.
  os::headless::Reset();
  EXPECT_EQ(WinMain("", os::SW_SHOWNORMAL), 0);
  EXPECT_EQ(os::headless::MessageBoxes().back().answer, os::IDNO);
}

TEST_F(ShellTest, WindowAndTimerFailuresExitNonZero) {
  os::headless::FailWindowCreation(true);
  EXPECT_EQ(WinMain("", os::SW_SHOWNORMAL), 1);
  EXPECT_EQ(os::GlobalFindAtom("Zephyrion"), 0);

  os::headless::Reset();
  os::headless::FailTimerCaps(true);
  EXPECT_EQ(WinMain("", os::SW_SHOWNORMAL), 1);
  ASSERT_FALSE(os::headless::MessageBoxes().empty());
  EXPECT_EQ(os::headless::MessageBoxes().back().text, "Could Not Get Timer Caps");
  EXPECT_EQ(os::headless::MessageBoxes().back().caption, "Error");
  EXPECT_FALSE(os::headless::WindowExists());
  // Start-up had made the screen record: this exit gives it back too.
  EXPECT_EQ(Screen, nullptr);
}

namespace {

int fatalLine = 0;
bool FailDuringFrame() {
  fatalLine = __LINE__ + 1;
  FATAL_AT("C:general\\winmain");
}

}  // namespace

TEST_F(ShellTest, FatalErrorDuringTheLoop) {
  SetFrameFunction(FailDuringFrame);
  try {
    WinMain("", os::SW_SHOWNORMAL);
    FAIL() << "the fatal error returned";
  } catch (const os::FatalExit& e) {
    EXPECT_NE(e.code, 0);
    EXPECT_EQ(e.text, "C:general\\winmain" + std::to_string(fatalLine) + " ");
  }
  const auto& boxes = os::headless::MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  // First from the window's destroy handling, owned and captioned with the banner ...
  EXPECT_TRUE(boxes[0].owned);
  EXPECT_EQ(boxes[0].caption, BuildBanner);
  EXPECT_EQ(boxes[0].text, Error.text);
  // ... then once more without owner.
  EXPECT_FALSE(boxes[1].owned);
  EXPECT_EQ(boxes[1].caption, "SysError");
  EXPECT_EQ(boxes[1].text, Error.text);
  EXPECT_EQ(os::headless::Notices().back(), "CDRX4");
  EXPECT_TRUE(CrashMarked());
  EXPECT_EQ(os::GlobalFindAtom("Zephyrion"), 0);
  EXPECT_FALSE(os::headless::WindowExists());
}

namespace {

struct FrameSample {
  std::uint32_t now;
  std::uint32_t missionTime;
};
std::vector<FrameSample> samples;
bool RecordFrames() {
  ClockFrameStep(Clock);
  samples.push_back({Clock.now.load(), Clock.missionTime});
  if (samples.size() == 3) os::headless::Activate(false);
  return samples.size() < 6;
}

}  // namespace

TEST_F(ShellTest, LosingActivationStopsClockAndFrames) {
  // Idle passes 1..3 run frames; the third deactivates; pass 20 activates again.
  const std::string script = dir_ + "/activate.txt";
  std::ofstream(script) << "# idle 20 ms a pass\n20 activate 1\n";
  std::string why;
  ASSERT_TRUE(os::headless::LoadScript(script, &why)) << why;
  samples.clear();
  SetFrameFunction(RecordFrames);
  EXPECT_EQ(WinMain("", os::SW_SHOWNORMAL), 0);
  ASSERT_EQ(samples.size(), 6u);
  // While inactive the millisecond counter stood still: the frames after the
  // break see one idle step more than the frames before it, not the 16 passes.
  const std::uint32_t stepBefore = samples[2].now - samples[1].now;
  const std::uint32_t stepAcross = samples[3].now - samples[2].now;
  EXPECT_GT(stepBefore, 0u);
  EXPECT_LE(stepAcross, 2 * stepBefore);
  EXPECT_LE(samples[3].missionTime - samples[2].missionTime, 2 * (samples[2].missionTime - samples[1].missionTime) + 2);
}

TEST_F(ShellTest, MedCommandRestoresAMinimisedWindow) {
  framesRun = 0;
  const std::string script = dir_ + "/med.txt";
  std::ofstream(script) << "2 minimise\n4 clipboard MED: CAMPAIGN1.BF SECOND\n6 clipboard hello\n";
  std::string why;
  ASSERT_TRUE(os::headless::LoadScript(script, &why)) << why;
  SetFrameFunction([] {
    ClockFrameStep(Clock);
    return ++framesRun < 4;
  });
  EXPECT_EQ(WinMain("", os::SW_SHOWNORMAL), 0);
  EXPECT_EQ(MedCmd.pending, 1);
  EXPECT_STREQ(MedCmd.word1, "CAMPAIGN1.BF");
  EXPECT_STREQ(MedCmd.word2, "SECOND");
  EXPECT_GE(os::headless::ForegroundCalls(), 1);
  EXPECT_EQ(os::headless::LastPlacement(), static_cast<os::UINT>(os::SW_RESTORE));
  EXPECT_EQ(framesRun, 4);  // frames went on after the restore
}

// The editor's command arriving while a flight runs (the simulation has a
// player's aircraft) and while none does.
void RunWithMedCommand(const std::string& dir, bool flying) {
  static AirItem aircraft{};
  // The shell registers the simulation's hooks: the player's aircraft is the
  // one the flight model holds.
  TheFlightModel.aircraft = flying ? &aircraft : nullptr;
  framesRun = 0;
  const std::string script = dir + "/med.txt";
  std::ofstream(script) << "2 clipboard MED: CAMPAIGN1.BF SECOND\n";
  std::string why;
  ASSERT_TRUE(os::headless::LoadScript(script, &why)) << why;
  SetFrameFunction([] {
    ClockFrameStep(Clock);
    return ++framesRun < 6;
  });
  EXPECT_EQ(WinMain("", os::SW_SHOWNORMAL), 0);
  TheFlightModel.aircraft = nullptr;
  SetSimLinkHooks(DefaultSimLinkHooks());
}

TEST_F(ShellTest, MedCommandsAreNotTakenDuringAFlight) {
  RunWithMedCommand(dir_, true);
  EXPECT_EQ(MedCmd.pending, 0);
  EXPECT_STREQ(MedCmd.word1, "");
}

TEST_F(ShellTest, MedCommandsAreTakenOutsideAFlight) {
  RunWithMedCommand(dir_, false);
  EXPECT_EQ(MedCmd.pending, 1);
  EXPECT_STREQ(MedCmd.word1, "CAMPAIGN1.BF");
}

TEST(ShellProgram, HeadlessRunEndsByItself) {
  const std::string bin = SKYDUEL_TEST_BIN_DIR;
  char pattern[] = "/tmp/skyduelprogXXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  const std::string cmd = "XDG_DATA_HOME=" + dir + " XDG_RUNTIME_DIR=" + dir + " " + bin +
                          "/skyduel --headless -T60 >" + dir + "/out.txt 2>&1";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::filesystem::remove_all(dir);
}
