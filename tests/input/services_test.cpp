// The joystick and game-port services in the shapes the plug-ins rely on.
#include "input/devicefixture.h"

namespace {

using ServicesTest = DeviceTest;

TEST_F(ServicesTest, JoystickCallsAnswerLikeTheMultimediaOnes) {
  joy::headless::Stick s;
  s.axes = 3;
  s.buttons = 4;
  s.pov = true;
  const unsigned id = joy::headless::Plug(s);
  joy::headless::SetAxes(id, 100, 200, 300, 400);
  joy::headless::SetButtons(id, 0xFF);  // only four exist
  joy::headless::SetPov(id, 9000);
  EXPECT_EQ(joy::joyGetNumDevs(), 1u);

  joy::JOYCAPSA caps{};
  // One byte short of the struct is refused, so callers must pass the full size.
  EXPECT_EQ(joy::joyGetDevCapsA(id, &caps, sizeof caps - 1), joy::MMSYSERR_INVALPARAM);
  ASSERT_EQ(joy::joyGetDevCapsA(id, &caps, sizeof caps), joy::JOYERR_NOERROR);
  // The third axis is reported as Z; with three axes there is no R flag.
  EXPECT_EQ(caps.wCaps, joy::JOYCAPS_HASZ | joy::JOYCAPS_HASPOV);
  EXPECT_EQ(caps.wNumAxes, 3u);
  EXPECT_EQ(caps.wNumButtons, 4u);
  EXPECT_EQ(joy::joyGetDevCapsA(1, &caps, sizeof caps), joy::MMSYSERR_BADDEVICEID);

  joy::JOYINFOEX info{};
  // A dwSize other than the struct's own is refused before any position is returned.
  info.dwSize = 40;
  EXPECT_EQ(joy::joyGetPosEx(id, &info), joy::JOYERR_PARMS);
  info = {};
  info.dwSize = sizeof info;
  // JOY_RETURNY is left out on purpose, so the 77 planted in dwYpos must survive the call.
  info.dwFlags = joy::JOY_RETURNX | joy::JOY_RETURNR | joy::JOY_RETURNBUTTONS | joy::JOY_RETURNPOV;
  info.dwYpos = 77;
  ASSERT_EQ(joy::joyGetPosEx(id, &info), joy::JOYERR_NOERROR);
  EXPECT_EQ(info.dwXpos, 100u);
  EXPECT_EQ(info.dwYpos, 77u);     // not asked for: untouched
  // SetAxes gave 400 for R, yet the read answers 32767, the middle of 0 to 65535.
  EXPECT_EQ(info.dwRpos, 32767u);  // the stick has no R: centred
  EXPECT_EQ(info.dwButtons, 0xFu);
  EXPECT_EQ(info.dwButtonNumber, 4u);
  EXPECT_EQ(info.dwPOV, 9000u);
  joy::headless::SetPov(id, 0xFFFF);
  joy::joyGetPosEx(id, &info);
  EXPECT_EQ(info.dwPOV, joy::JOY_POVCENTERED);
  // Just one read fails; the next succeeds without plugging the stick in again.
  joy::headless::FailReads(id, 1);
  EXPECT_EQ(joy::joyGetPosEx(id, &info), joy::JOYERR_UNPLUGGED);
  EXPECT_EQ(joy::joyGetPosEx(id, &info), joy::JOYERR_NOERROR);
}

TEST_F(ServicesTest, GamePortLinesRunForTheirCountOfReads) {
  const std::uint32_t lines[4] = {3, 1, 0, gameport::internal::kLineNever};
  gameport::headless::SetAnalogue(lines, 0x5);  // buttons 1 and 3 held
  EXPECT_EQ(gameport::inp(0x200), 0xFF);        // not the game port
  gameport::outp(gameport::GAMEPORT, 0);
  // Low nibble: a line stays high for its count of reads after the write, so counts 3, 1, 0 and
  // never give 0x0B, 0x09, 0x09, 0x08. High nibble: held buttons read as 0, so 0x5 held gives
  // 0xA0.
  const UByte expected[] = {0x0B | 0xA0, 0x09 | 0xA0, 0x09 | 0xA0, 0x08 | 0xA0};
  for (UByte e : expected) EXPECT_EQ(gameport::inp(gameport::GAMEPORT), e);
  gameport::outp(gameport::GAMEPORT, 0xFF);  // any value fires them again
  EXPECT_EQ(gameport::inp(gameport::GAMEPORT), 0x0B | 0xA0);
  EXPECT_EQ(gameport::headless::Writes(), 2u);
}

TEST_F(ServicesTest, APadClocksItsPulsesAndThenIdles) {
  gameport::headless::SetPad({5, 2});
  gameport::outp(gameport::GAMEPORT, 0);
  std::vector<UByte> got;
  // Twelve reads cover both pulses, and two more show the idle value.
  for (int i = 0; i < 14; ++i) got.push_back(gameport::inp(gameport::GAMEPORT));
  const UByte p1 = 5 << 5, p2 = 2 << 5;
  // Each pulse holds its value in the top three bits for six reads, with bit 4 low for three and
  // then high for three: 5 gives 0xA0 then 0xB0, 2 gives 0x40 then 0x50.
  const std::vector<UByte> want = {p1, p1, p1,        p1 | 0x10, p1 | 0x10, p1 | 0x10, p2,
                                   p2, p2, p2 | 0x10, p2 | 0x10, p2 | 0x10, 0xF0,      0xF0};
  EXPECT_EQ(got, want);
}

}  // namespace
