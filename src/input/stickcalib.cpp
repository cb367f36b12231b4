/*
 * Turns the raw counts and button word of an analogue stick into signed axis positions and
 * reported buttons, for both stick plug-ins. StickPreCalib gives each use in the device a role and
 * clears its words. The centre step must run next, because the extreme step measures from the
 * centre, minimum and maximum it seeds, and StickReadPosition then relies on the resulting scales.
 * An axis position holds a raw count after a hardware read and a scaled value after StickScale, so
 * the scaling follows a fresh read. Word 2 of the device slot carries the raw buttons between
 * calls.
 */
#include "input/stickcalib.h"

#include <cstdint>

#include "input/plugdevice.h"

namespace {

// Text numbers of the calibration screen.
enum : UWord {
  JOYSTICK_X_NAME = 4,
  JOYSTICK_X_CENTER = 5,
  JOYSTICK_X_EXTREME = 6,
  JOYSTICK_X_MIN = 7,
  JOYSTICK_X_MAX = 8,
  JOYSTICK_Y_NAME = 9,
  JOYSTICK_Y_MIN = 12,
  JOYSTICK_Y_MAX = 13,
  JOYSTICK2_X_NAME = 14,
  JOYSTICK2_X_CENTER = 15,
  JOYSTICK2_X_EXTREME = 16,
  TROTTLE_NAME = 17,
  TROTTLE_CENTER = 18,
  TROTTLE_EXTREME = 19,
  TROTTLE_MAX = 20,
  RUDDER_NAME = 21,
  RUDDER_CENTER = 22,
  RUDDER_EXTREME = 23,
  RUDDER_MIN = 24,
  RUDDER_MAX = 25,
  COOLIE_NAME = 26,
  COOLIE_CENTER = 27,
  COOLIE_EXTREME = 28,
  COOLIE_MAX = 29,
};

void Texts(Axis& a, UWord name, UWord centre, UWord extreme, UWord min, UWord max) {
  a.axisname = name;
  a.centerreq = centre;
  a.extremereq = extreme;
  a.minname = min;
  a.maxname = max;
}

// A missing role, -1, becomes 0xFF, which UseAxis turns into a null axis.
UByte Byte(int use) { return use < 0 ? 0xFF : static_cast<UByte>(use); }

bool OneSided(int u) { return u == AU_THROTTLE || u == AU_COOLIEHAT; }

}  // namespace

// Picks the stick first, since the rudder, throttle and hat roles are given only beside an aileron
// or pointer stick. A null table skips the uses rows but not the texts or the device words.
StickRoles StickPreCalib(DeviceSlot& dev, Axis* axes, const AxisUsesTable& table) {
  const AxisUsesField active = dev.activeaxes;
  auto on = [&](int u) { return UsesHas(active, u); };
  for (int u = 0; u < AU_ARRSIZE; ++u)
    if (on(u)) axes[u].status = AE_MED;
  StickRoles r;
  if (on(AU_AILERON)) {
    r.stick = AU_AILERON;
    if (on(AU_UI_X)) axes[AU_UI_X].status = axes[AU_UI_Y].status = AE_AUTO;  // the pointer follows the stick
  } else if (on(AU_UI_X)) {
    r.stick = AU_UI_X;
  }
  if (r.stick >= 0) {
    r.rudder = on(AU_RUDDER) ? AU_RUDDER : on(AU_COLLECTIVE) ? AU_COLLECTIVE : -1;
    if (on(AU_COOLIEHAT)) {
      if (on(AU_THROTTLE)) {
        r.throttle = AU_THROTTLE;
        // The throttle takes the one analogue channel left, so the hat is marked automatic and
        // StickReadButtons decodes it from button combinations when the stick has no hat of its
        // own.
        axes[AU_COOLIEHAT].status = AE_AUTO;
      } else {
        r.throttle = AU_COOLIEHAT;
      }
    } else if (on(AU_THROTTLE)) {
      r.throttle = AU_THROTTLE;
    }
  } else {
    // Without an aileron or pointer stick, a use pair (even X, odd Y) serves; the loop does not
    // stop early, so the last complete pair wins.
    for (int u = 0; u < AU_ARRSIZE; u += 2)
      if (on(u) && on(u + 1) && u != r.stick) r.stick = u;
  }
  // A second stick needs use bytes 2 and 3, the same two that carry rudder and throttle, so it is
  // looked for only when both are free.
  if (r.rudder < 0 && r.throttle < 0)
    for (int u = 0; u < AU_ARRSIZE; u += 2)
      if (on(u) && on(u + 1) && u != r.stick) r.second = u;

  if (table != nullptr) {
    UByte* e0 = table[0];
    e0[0] = Byte(r.stick);
    e0[1] = r.stick >= 0 ? Byte(r.stick + 1) : 0xFF;
    e0[2] = Byte(r.rudder);
    e0[3] = Byte(r.throttle);
    int end = 1;
    if (r.second >= 0) {
      UByte* e1 = table[1];
      e1[0] = Byte(r.second);
      e1[1] = Byte(r.second + 1);
      e1[2] = e1[3] = 0xFF;
      end = 2;
    }
    // A row of 0xFF closes the table: row 1 with one stick, row 2 when a second one filled row 1.
    for (int i = 0; i < 4; ++i) table[end][i] = 0xFF;
  }

  if (r.stick >= 0) {
    Texts(axes[r.stick], JOYSTICK_X_NAME, JOYSTICK_X_CENTER, JOYSTICK_X_EXTREME, JOYSTICK_X_MIN, JOYSTICK_X_MAX);
    Texts(axes[r.stick + 1], JOYSTICK_Y_NAME, 0, 0, JOYSTICK_Y_MIN, JOYSTICK_Y_MAX);
  }
  if (r.rudder >= 0) Texts(axes[r.rudder], RUDDER_NAME, RUDDER_CENTER, RUDDER_EXTREME, RUDDER_MIN, RUDDER_MAX);
  if (r.throttle == AU_COOLIEHAT) Texts(axes[r.throttle], COOLIE_NAME, COOLIE_CENTER, COOLIE_EXTREME, 0, COOLIE_MAX);
  if (r.throttle == AU_THROTTLE) Texts(axes[r.throttle], TROTTLE_NAME, TROTTLE_CENTER, TROTTLE_EXTREME, 0, TROTTLE_MAX);
  if (r.second >= 0) {
    Texts(axes[r.second], JOYSTICK2_X_NAME, JOYSTICK2_X_CENTER, JOYSTICK2_X_EXTREME, JOYSTICK_X_MIN, JOYSTICK_X_MAX);
    Texts(axes[r.second + 1], JOYSTICK2_X_NAME, 0, 0, JOYSTICK_Y_MIN, JOYSTICK_Y_MAX);
  }

  for (int i = 0; i < 3; ++i) SetDeviceWord(dev, i, 0);
  const int stickY = r.stick >= 0 ? r.stick + 1 : -1;
  SetDeviceAxisUse(dev, 0, Byte(r.stick));
  SetDeviceAxisUse(dev, 1, Byte(stickY));
  if (r.second >= 0) {
    SetDeviceAxisUse(dev, 2, Byte(r.second));
    SetDeviceAxisUse(dev, 3, Byte(r.second + 1));
  } else {
    SetDeviceAxisUse(dev, 2, Byte(r.rudder));
    SetDeviceAxisUse(dev, 3, Byte(r.throttle));
  }
  return r;
}

Bool StickCalibCenter(const StickHardware& hw, DeviceSlot& dev, UByte* work, Axis* axes, const AxisUsesField& uses) {
  if (hw.beforeCalibrationRead != nullptr) hw.beforeCalibrationRead();
  ULong raw = DeviceWord(dev, 2);
  const bool read = hw.readHardware(dev, work, axes, &raw);
  SetDeviceWord(dev, 2, raw);
  if (read || !hw.calibrationChecksRead) {
    for (int u = 0; u < AU_ARRSIZE; ++u) {
      if (!UsesHas(uses, u)) continue;
      Axis& a = axes[u];
      const std::int32_t count = a.position;
      // A two-sided axis at 5 counts or less is taken as giving no signal; a throttle or hat may
      // rest there, so it is accepted at any count.
      if (count > 5 || OneSided(u)) {
        if (a.status == AE_MED) {
          // The first good count seeds every limit, so the range starts at 0. Here scale[0] and
          // scale[1] hold the lowest and highest count seen; the extreme step later turns them
          // into divisors.
          a.max = a.min = a.centre = a.scale[1] = a.scale[0] = static_cast<SWord>(count);
          a.status = AE_CORRECT;
          a.position = 0;
        } else {
          // The centre follows each reading, so the last one taken in this step is the one that
          // stays.
          a.centre = static_cast<SWord>(count);
          if (count > a.scale[1]) {
            a.scale[1] = static_cast<SWord>(count);
          } else if (count < a.scale[0]) {
            a.scale[0] = static_cast<SWord>(count);
          }
          const std::int64_t range = std::int64_t(a.scale[1]) - a.scale[0];
          if (range <= hw.centreRange) {
            a.position = 0;
          } else if (OneSided(u)) {
            a.position = static_cast<SWord>((count - a.scale[0]) * std::int64_t(32767) / range);
          } else {
            // Maps the range seen so far to -32767..32767: with limits 100 and 300, a count of 200
            // gives 0 and 300 gives 32767.
            a.position = static_cast<SWord>((count - a.scale[0]) * std::int64_t(65534) / range - 32767);
          }
        }
      } else {
        a.status = AE_MED;  // no signal on the axis
        a.position = 0;
      }
    }
  }
  return StickReadButtons(hw, dev, axes, nullptr);
}

Bool StickCalibExtreme(const StickHardware& hw, DeviceSlot& dev, UByte* work, Axis* axes, const AxisUsesField& uses) {
  if (hw.beforeCalibrationRead != nullptr) hw.beforeCalibrationRead();
  ULong raw = DeviceWord(dev, 2);
  const bool read = hw.readHardware(dev, work, axes, &raw);
  SetDeviceWord(dev, 2, raw);
  if (read || !hw.calibrationChecksRead) {
    for (int u = 0; u < AU_ARRSIZE; ++u) {
      if (!UsesHas(uses, u) || axes[u].status == AE_AUTO) continue;
      Axis& a = axes[u];
      const std::int32_t count = a.position;
      if (count > a.max) {
        a.max = static_cast<SWord>(count);
      } else if (count < a.min) {
        a.min = static_cast<SWord>(count);
      }
      // Each divisor is half the travel plus one, or 0 for travel of 10 counts or less. Centre 500
      // and maximum 900 give 201; the extra one keeps StickScale below 32768.
      const std::int32_t s2 = a.max > a.centre + 10 ? ((a.max - a.centre) >> 1) + 1 : 0;
      const std::int32_t s1 = a.min + 10 < a.centre ? ((a.centre - a.min) >> 1) + 1 : 0;
      a.scale[1] = static_cast<SWord>(s2);
      a.scale[0] = static_cast<SWord>(s1);
      if (!OneSided(u)) {
        // No travel below the centre asks for the low side; otherwise a side with more than twice
        // the other's travel raises a warning.
        if (s1 == 0) {
          a.status = AE_LOW;
        } else if (s2 / 2 > s1) {
          a.status = AE_HIGH | AE_WARNING;
        } else if (s1 / 2 > s2) {
          a.status = AE_LOW | AE_WARNING;
        } else {
          a.status = AE_CORRECT;
        }
      } else {
        a.status = (s1 != 0 || s2 != 0) ? AE_CORRECT : AE_HIGH;
        // The side with less travel is pulled back to one count from the centre, so jitter there
        // gives no divisor at the next call. With centre 100, minimum 20 and maximum 108, the
        // maximum becomes 101.
        if (a.centre - a.min > a.max - a.centre) {
          a.max = static_cast<SWord>(a.centre + 1);
        } else {
          a.min = static_cast<SWord>(a.centre - 1);
        }
      }
    }
    if (UsesHas(uses, AU_COOLIEHAT) && (raw & 3) == 3) {
      if ((raw & 0x0F) == 0x0F) {
        // All four held: the hat is coded by the buttons.
        axes[AU_COOLIEHAT].status = AE_AUTO;
        axes[AU_COOLIEHAT].position = AXIS_NOVALUE;
        // With its use byte gone, the hat's axis drops out of StickScale.
        SetDeviceAxisUse(dev, 3, 0xFF);
      } else {
        SetDeviceWord(dev, 2, 0);  // this press does not confirm
      }
    }
    StickScale(dev, axes);
    if (hw.afterExtreme != nullptr) hw.afterExtreme(dev, axes, uses);
  }
  return StickReadButtons(hw, dev, axes, nullptr);
}

void StickScale(DeviceSlot& dev, Axis* axes) {
  for (int i = 0; i < 4; ++i) {
    Axis* a = UseAxis(axes, DeviceAxisUse(dev, i));
    if (a == nullptr || a->status == AE_AUTO) continue;
    const std::int64_t count = a->position;
    const std::int64_t d = count - a->centre;
    std::int64_t p = 0;
    if (d > 0) {
      // Half travel comes out near 16384: centre 500, divisor 201 and count 700 give 16302. At or
      // past the limit the result is exactly 32767, and a zero divisor gives 0.
      p = a->scale[1] == 0 ? 0 : count >= a->max ? 32767 : d * 16384 / a->scale[1];
    } else if (d < 0) {
      p = a->scale[0] == 0 ? 0 : count <= a->min ? -32767 : d * 16384 / a->scale[0];
    }
    // A use whose calibration came back from a settings file of another
    // stick could scale past the range; the value stays a 16-bit position.
    if (p > 32767) p = 32767;
    if (p < -32767) p = -32767;
    a->position = static_cast<SWord>(p);
  }
}

Bool StickReadPosition(const StickHardware& hw, DeviceSlot& dev, UByte* work, Axis* axes, const AxisUsesField& uses,
                       keytests* keys) {
  const UByte xUse = DeviceAxisUse(dev, 0), yUse = DeviceAxisUse(dev, 1);
  const AxisUsesField reading = UsesBit(xUse) | UsesBit(AU_AILERON) | UsesBit(AU_UI_X) | UsesBit(AU_THROTTLE) |
                                UsesBit(AU_RUDDER) | UsesBit(AU_COOLIEHAT);
  if ((uses & reading) != 0) {
    ULong raw = DeviceWord(dev, 2);
    const bool full = hw.readHardware(dev, work, axes, &raw);
    SetDeviceWord(dev, 2, raw);
    // After a partial read the positions may already be scaled, and scaling them again would
    // distort them.
    if (full) StickScale(dev, axes);
  }
  for (int u = 0; u < AU_ARRSIZE; ++u) {
    // Automatic uses copy the stick, odd ones from its Y and even ones from its X. The hat is left
    // out because it is reported through the buttons.
    if (u == AU_COOLIEHAT || !UsesHas(uses, u) || axes[u].status != AE_AUTO) continue;
    const Axis* from = UseAxis(axes, (u & 1) ? yUse : xUse);
    if (from != nullptr) axes[u].position = from->position;
  }
  return StickReadButtons(hw, dev, axes, keys);
}

Bool StickReadButtons(const StickHardware& hw, DeviceSlot& dev, Axis* axes, keytests* keys) {
  const ULong raw = DeviceWord(dev, 2);
  // Moves buttons 5 and up four bits higher, leaving bits 4-7 for the hat: raw 0x13 becomes 0x103.
  ULong word = ((raw & ~ULong(0x0F)) << 4) + (raw & 0x0F);
  if (UsesHas(dev.activeaxes, AU_COOLIEHAT)) {
    if (hw.hasPov != nullptr && hw.hasPov()) {
      const ULong v = hw.povAngle() >> 13;
      // Sectors 0 to 3 set bits 5, 6, 7 and 4, and sector 4 sets bit 5 again; larger values set no
      // hat bit.
      if (v < 5) word |= ULong(1) << (((v + 1) & 3) + 4);
    } else if (axes[AU_COOLIEHAT].status != AE_AUTO) {
      // Gives -4 to 4, and 0 near the centre. Position 32767 gives 4 and so bit 7; both signs
      // share bits 4-7.
      const std::int32_t d = ((axes[AU_COOLIEHAT].position >> 12) + 1) >> 1;
      if (d > 0) word |= ULong(1) << (d + 3);
      if (d < 0) word |= ULong(1) << (3 - d);
    } else if ((word & 3) == 3) {
      // With buttons 1 and 2 held together, buttons 3 and 4 select the direction and the whole
      // word is replaced, so none of them is reported as a button: 0x0B becomes bit 6 alone.
      word = ULong(1) << (((word >> 2) & 3) + 4);
    }
  }
  // Word 2 keeps the raw word: a call that did not read the hardware shapes
  // the same raw word again, instead of shifting an already shaped one.
  return ReportButtons(dev, word, keys, hw.keys);
}
