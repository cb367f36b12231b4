// The values battlefield scripts give to typed fields: shapes, sides,
// aircraft and vehicle types, duties, formations, movecodes, waypoint
// actions, characters, briefing identifiers and named angles and integers.
// The battlefield compiler reads the enum and const declarations of this
// header, so it keeps to plain forms: one value per constant, no
// expressions, and no constant named like a one-letter script keyword.
#ifndef SKYDUEL_H_BFTYPES_H
#define SKYDUEL_H_BFTYPES_H

typedef int AngleConst;
typedef int IntConst;

enum ShapeNum
{
    SHAPE_NONE = 0,
    SHAPE_CAMEL = 1,
    SHAPE_SE5A = 2,
    SHAPE_SPAD = 3,
    SHAPE_DR1 = 4,
    SHAPE_DVII = 5,
    SHAPE_ALBATROS = 6,
    SHAPE_LORRY = 20,
    SHAPE_STAFFCAR = 21,
    SHAPE_AAGUN = 22,
    SHAPE_HANGAR = 40,
    SHAPE_TENT = 41,
    SHAPE_WINDSOCK = 42,
    SHAPE_DEPOT = 43,
    SHAPE_BRIDGE = 44,
    SHAPE_BALLOON = 45,
    SHAPE_CHURCH = 46
};

enum Nationality
{
    NAT_ALLIED = 0,
    NAT_CENTRAL = 1,
    NAT_NEUTRAL = 2
};

enum PlaneType
{
    PT_CAMEL = 0,
    PT_SE5A = 1,
    PT_SPAD = 2,
    PT_DR1 = 3,
    PT_DVII = 4,
    PT_ALBATROS = 5
};

enum VehicleType
{
    VT_LORRY = 20,
    VT_STAFFCAR = 21,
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

enum FormationType
{
    FORM_VIC = 0,
    FORM_LINEASTERN = 1,
    FORM_ECHELON = 2,
    FORM_LINEABREAST = 3,
    FORM_COLUMN = 4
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
