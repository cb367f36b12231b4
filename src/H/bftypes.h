// The values battlefield scripts give to typed fields: shapes, sides,
// aircraft and vehicle types, duties, formations, movecodes, waypoint
// actions, characters, briefing identifiers and named angles and integers.
// The battlefield compiler reads the enum and const declarations of this
// header, so it keeps to plain forms: one value per constant, no
// expressions, and no constant named like a one-letter script keyword.
// Tables laid out by hand: the formatter leaves this file alone.
// clang-format off
#ifndef SKYDUEL_H_BFTYPES_H
#define SKYDUEL_H_BFTYPES_H

typedef int AngleConst;
typedef int IntConst;

enum ShapeNum
{
    SHAPE_NONE = 0,
    // Cockpit shapes of the aircraft types, four each (pass 0 in other view
    // modes, pass 0 in mode 0, pass 1 in other modes, pass 1 in mode 0).
    SHAPE_COCKPIT_1 = 1,
    SHAPE_COCKPIT_2 = 2,
    SHAPE_COCKPIT_3 = 3,
    SHAPE_COCKPIT_4 = 4,
    SHAPE_COCKPIT_5 = 5,
    SHAPE_COCKPIT_6 = 6,
    SHAPE_COCKPIT_7 = 7,
    SHAPE_COCKPIT_8 = 8,
    SHAPE_COCKPIT_9 = 9,
    SHAPE_COCKPIT_10 = 10,
    SHAPE_COCKPIT_11 = 11,
    SHAPE_COCKPIT_12 = 12,
    SHAPE_COCKPIT_13 = 13,
    SHAPE_COCKPIT_14 = 14,
    SHAPE_COCKPIT_15 = 15,
    SHAPE_COCKPIT_16 = 16,
    SHAPE_COCKPIT_17 = 17,
    SHAPE_COCKPIT_18 = 18,
    SHAPE_COCKPIT_19 = 19,
    SHAPE_COCKPIT_20 = 20,
    SHAPE_COCKPIT_21 = 21,
    SHAPE_COCKPIT_22 = 22,
    SHAPE_COCKPIT_23 = 23,
    SHAPE_COCKPIT_24 = 24,
    SHAPE_COCKPIT_58 = 58,
    SHAPE_COCKPIT_59 = 59,
    SHAPE_COCKPIT_60 = 60,
    SHAPE_COCKPIT_69 = 69,
    SHAPE_COCKPIT_70 = 70,
    SHAPE_COCKPIT_71 = 71,
    SHAPE_COCKPIT_72 = 72,
    SHAPE_COCKPIT_73 = 73,
    // Transients and effects.
    SHAPE_EXPLOSION = 25,
    SHAPE_TRAILPUFF = 30,
    SHAPE_SMOKEPUFF = 32,
    SHAPE_FALLINGPIECE = 37,
    SHAPE_SCATTER = 38,
    SHAPE_SPARK = 40,
    SHAPE_GROUNDHIT = 41,
    SHAPE_WRECKSMOKE = 42,
    SHAPE_BULLET = 53,
    SHAPE_BOMBBLAST = 56,
    SHAPE_FALLINGPIECE_SIDE2 = 76,
    SHAPE_FALLINGPIECE_OTHER = 77,
    SHAPE_HEIGHTMARK = 126,
    SHAPE_DEBRIS = 131,
    SHAPE_FRAGMENT = 132,
    SHAPE_PUFF = 135,
    SHAPE_SHAKEPUFF = 137,
    SHAPE_SHAKEPUFF_OTHER = 138,
    SHAPE_SHELTERPOINT = 140,
    SHAPE_SHELTER = 141,
    SHAPE_SHELTERPOINT_OTHER = 144,
    SHAPE_SKY = 146,
    SHAPE_AIRWRECK = 149,
    SHAPE_WRECK = 150,
    SHAPE_IMPACTPOINT = 231,
    // Gunners: guns on the ground of both sides by gun type, the light
    // anti-aircraft shell, and two-seaters whose first launcher is the
    // observer's gun.
    SHAPE_AASHELL = 55,
    SHAPE_HEAVYFLAK_1 = 101,
    SHAPE_HEAVYFLAK_2 = 102,
    SHAPE_LIGHTAA_1 = 103,
    SHAPE_LIGHTAA_2 = 104,
    SHAPE_MGAA_1 = 105,
    SHAPE_MGAA_2 = 106,
    SHAPE_ATGUN_1 = 107,
    SHAPE_ATGUN_2 = 109,
    SHAPE_HOWITZER_1 = 110,
    SHAPE_HOWITZER_2 = 111,
    SHAPE_TWOSEATER_1 = 171,
    SHAPE_TWOSEATER_2 = 172,
    // Shapes of the aircraft-type records, named by record (types 22 and 23
    // take 120 and 147).
    SHAPE_AIRCRAFT_7 = 35,
    SHAPE_AIRCRAFT_13 = 36,
    SHAPE_GROUNDTYPE_22 = 120,
    SHAPE_GROUNDTYPE_23 = 147,
    // The shapes of type records 0, 15, 5, 1, 3 and 17, named by the
    // colours they were first painted in.
    SHAPE_CAMEL = 151,
    SHAPE_DR1 = 152,
    SHAPE_ALBATROS = 153,
    SHAPE_SE5A = 154,
    SHAPE_DVII = 155,
    SHAPE_SPAD = 156,
    SHAPE_AIRCRAFT_16 = 157,
    SHAPE_AIRCRAFT_20 = 158,
    SHAPE_AIRCRAFT_14 = 159,
    SHAPE_AIRCRAFT_8 = 160,
    SHAPE_AIRCRAFT_11 = 161,
    SHAPE_AIRCRAFT_19 = 162,
    SHAPE_AIRCRAFT_9 = 163,
    SHAPE_AIRCRAFT_10 = 164,
    SHAPE_AIRCRAFT_12 = 165,
    SHAPE_AIRCRAFT_18 = 166,
    SHAPE_AIRCRAFT_4 = 167,
    SHAPE_AIRCRAFT_6 = 169,
    // The sample scenery and vehicles, on numbers nothing else fixes.
    SHAPE_HANGAR = 80,
    SHAPE_TENT = 81,
    SHAPE_WINDSOCK = 82,
    SHAPE_DEPOT = 83,
    SHAPE_BRIDGE = 84,
    SHAPE_BALLOON = 85,
    SHAPE_CHURCH = 86,
    SHAPE_TREE = 87,
    SHAPE_AERODROME = 88,
    SHAPE_LORRY = 90,
    SHAPE_STAFFCAR = 91,
    SHAPE_AAGUN = 92,
    SHAPE_SHADOW = 170
};

// The war's two sides (battlefield globals 33 and 34 hold them).
enum Nationality
{
    NAT_NEUTRAL = 0,
    NAT_ALLIED = 1,
    NAT_CENTRAL = 2
};

// Aircraft types by number; the comment names the type record each takes.
enum PlaneType
{
    PT_CAMEL = 0,          // record 0
    PT_SE5A = 1,           // record 1
    PT_TRIPLANE = 2,       // record 17
    PT_ALBATROSDIII = 3,   // record 15
    PT_DR1 = 4,            // record 3
    PT_DVII = 5,           // record 5
    PT_DVIIF = 6,          // record 6
    PT_DOLPHIN = 7,        // record 16
    PT_DR1LIGHT = 8,       // record 4
    PT_ALBATROS = 9,       // record 7
    PT_PFALZDIII = 10,     // record 8
    PT_NIEUPORT17 = 11,    // record 9
    PT_HALBERSTADT = 12,   // record 10
    PT_RE8 = 13,           // record 11
    PT_DH4 = 14,           // record 12
    PT_DFW = 15,           // record 13
    PT_PFALZDXII = 16,     // record 14
    PT_FK8 = 17,           // record 20
    PT_RUMPLER = 18,       // record 18
    PT_RUMPLERLATE = 19,   // record 18
    PT_LVG = 20,           // record 19
    PT_SPAD = 21           // record 2
};

// Ground vehicles take the type records that carry only the leading fields
// (types 0 to 21 are aircraft types).
enum VehicleType
{
    VT_LORRY = 22,
    VT_STAFFCAR = 23,
    VT_AAGUN = 22
};

enum DutyType
{
    DUTY_PATROL = 0,
    DUTY_ESCORT = 1,
    DUTY_INTERCEPT = 2,
    DUTY_BOMB = 3,
    DUTY_STRAFE = 4
};

// Formations by number: the flight's slots and the air group's wings.
enum FormationType
{
    FORM_STACKEDV = 0,
    FORM_STACKEDBOX = 1,
    FORM_DIAMOND = 2,
    FORM_FLATBOX = 3,
    FORM_FLATV = 4,
    FORM_TWOV = 5,
    FORM_FILLEDV = 6,
    FORM_SHEPHERD = 7,
    FORM_WIDEV = 8,
    FORM_GAGGLE = 9,
    FORM_RINGOUT = 10,
    FORM_RING = 11,
    FORM_ESCORT = 12,
    FORM_LINEASTERN = 13
};

enum MoveCodeNum
{
    MOVE_WAYPOINT = 0,
    MOVE_VEHICLE = 3,
    MOVE_TAKEOFF = 4,
    MOVE_CONVOY = 5,
    MOVE_ENGAGEONSIGHT = 6,
    MOVE_NOTHING = 10,
    MOVE_COMBAT = 11,
    MOVE_BOMBINGRUN = 14,
    MOVE_GROUNDATTACK = 16,
    MOVE_ESCORTATTACK = 55,
    MOVE_LANDING = 56,
    MOVE_DOGFIGHT = 57
};

enum WayPointAction
{
    WP_NONE = 0,
    WP_ENDROUTE = 3,
    WP_LOOP = 5,
    WP_LOITER = 6,
    WP_BOMB = 8,
    WP_STRAFE = 10,
    WP_LOOPEND = 14,
    WP_REPEATUNTILDESTROYED = 15,
    WP_SKIPTOLOOP = 23
};

enum CharacterType
{
    CHAR_CAUTIOUS = 0,
    CHAR_STEADY = 1,
    CHAR_AGGRESSIVE = 2,
    CHAR_RECKLESS = 3
};

enum BriefingID
{
    BRIEF_NONE = 0,
    BRIEF_PATROL = 1,
    BRIEF_ESCORT = 2,
    BRIEF_BALLOON = 3,
    BRIEF_RAID = 4
};

// Angles: 65536 a turn.
const AngleConst ANGLE_0 = 0;
const AngleConst ANGLE_45 = 8192;
const AngleConst ANGLE_90 = 16384;
const AngleConst ANGLE_135 = 24576;
const AngleConst ANGLE_180 = 32768;
const AngleConst ANGLE_225 = 40960;
const AngleConst ANGLE_270 = 49152;
const AngleConst ANGLE_315 = 57344;

// Distances in centimetres, speeds in the movement's units.
const IntConst FEET_1000 = 30480;
const IntConst FEET_5000 = 152400;
const IntConst KM_1 = 100000;
const IntConst KM_5 = 500000;
const IntConst CRUISE_SPEED = 500;
const IntConst SKILL_NOVICE = 2;
const IntConst SKILL_AVERAGE = 6;
const IntConst SKILL_ACE = 14;

// Values of the mission-end state.
const IntConst END_TIMEUP = 12;

#endif
// clang-format on
