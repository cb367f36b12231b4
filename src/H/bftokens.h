// Battlefield token codes: the first byte of every record of a binary
// battlefield file, and the kinds of the battlefield compiler's words and
// nodes. Shared by the compiler and the game's battlefield loader, so it is
// plain standard C++ with no dependencies.
// Tables laid out by hand: the formatter leaves this file alone.
// clang-format off
#ifndef SKYDUEL_H_BFTOKENS_H
#define SKYDUEL_H_BFTOKENS_H

#include <cstdint>

enum BFToken : std::uint8_t
{
    T_sortentry = 0,
    T_unknown = 1,
    T_open = 2,
    T_close = 3,
    T_comma = 4,
    T_equals = 5,
    T_times = 6,
    T_question = 7,
    T_int = 8,
    T_byte = 9,
    T_word = 10,
    T_long = 11,
    T_count = 12,
    T_negint = 13,
    T_nbyte = 14,
    T_nword = 15,
    T_nlong = 16,
    T_include = 17,
    T_3dsref = 18,
    T_mainprog = 19,
    T_bfsave = 20,
    T_itemgrp = 21,
    T_gndgrp = 22,
    T_airgrp = 23,
    T_route = 24,
    T_itemS = 25,
    T_itemG = 26,
    T_itemA = 27,
    T_waypoint = 28,
    T_target = 29,
    T_pos = 30,
    T_abs = 31,
    T_rel = 32,
    T_att = 33,
    T_leader = 34,
    T_inwing = 35,
    T_inform = 36,
    T_damage = 37,
    T_level = 38,
    T_skill = 39,
    T_morale = 40,
    T_character = 41,
    T_x = 42,
    T_y = 43,
    T_z = 44,
    T_enum = 45,
    T_uidband = 46,
    T_briefid = 47,
    T_nation = 48,
    T_shape = 49,
    T_type = 50,
    T_duty = 51,
    T_form = 52,
    T_move = 53,
    T_wpact = 54,
    T_angle = 55,
    T_bearing = 56,
    T_asimuth = 57,
    T_range = 58,
    T_hdg = 59,
    T_pitch = 60,
    T_roll = 61,
    T_fname = 62,
    T_setuid = 63,
    T_setval = 64,
    T_random = 65,
    T_select = 66,
    T_list = 67,
    T_event = 68,
    T_starttime = 69,
    T_windowtime = 70,
    T_hours = 71,
    T_mins = 72,
    T_secs = 73,
    T_vel = 74,
    T_paint = 75,
    T_repeat = 76,
    T_linklist = 77,
    T_everything = 78,
    T_named = 79,
    T_object = 80,
    T_vertex = 81,
    T_face = 82,
    T_a = 83,
    T_b = 84,
    T_c = 85,
    T_material = 86,
    T_intercept = 87,
    T_rangepercent = 88,
    T_squad = 89,
    T_home = 90,
    T_follower = 91,
    T_attacker = 92,
    T_bombs = 93,
    T_comment = 94,
    T_title = 95,
    T_family = 96,
};

inline constexpr int BFTOKENCOUNT = 97;

// Display names used in messages and tree dumps; null where a code has none.
inline constexpr const char* BFTokenNames[BFTOKENCOUNT] = {
    "sortentry", "unknown", "brkt(open", "brkt)close", "comma(,)", "equals(=)", "times(*)",
    "question(?)", "int", "byte", "word", "long", "count", "negint", "nbyte", "nword",
    "nlong", "include", "3dsref", "mainprog", "bfsave", "itemgrp", "gndgrp", "airgrp",
    "route", "itemS", "itemG", "itemA", "waypoint", "target", "pos", "abs", "rel", "att",
    "Leader", "inwing", "inform", "damage", "level", "skill", "morale", "character", "x",
    "y", "z", "enum", "UIDband", "briefID", "nation", "shape", "type", "duty", "form",
    "move", "wpact", "angle", "bearing", "asimuth", "range", "hdg", "pitch", "roll",
    "fname", "setUID", "setval", "random", "select", "List", "Event", "StartTime",
    "WindowTime", "Hours", "Mins", "Secs", "Vel", "Paint", "repeat", "linklist",
    "everything", "Named", "Object", "Vertex", "Face", "A", "B", "C", "Material",
    "Intercept", "Range%", "Squad", nullptr, "Follower", "attacker", "bombs", "Comment",
    "Title", "Family",
};

// The display name of a code. Codes without a name share one static buffer
// ("fault" and the code's last two digits), as the messages always did.
inline const char* TokenCodeName(int code)
{
    if (code >= 0 && code < BFTOKENCOUNT && BFTokenNames[code])
        return BFTokenNames[code];
    static char fault[9] = "fault   ";
    unsigned u = static_cast<unsigned>(code);
    fault[6] = static_cast<char>('0' + (u / 10) % 10);
    fault[7] = static_cast<char>('0' + u % 10);
    return fault;
}

// Records of these codes never appear in a battlefield file.
inline constexpr bool BFTokenNeverWritten(int code)
{
    return code < 0 || code <= T_long || (code >= T_negint && code <= T_include) ||
           (code >= T_repeat && code <= T_material) || code >= BFTOKENCOUNT;
}

// The element codes a compiled file may hold in each construct's list.
struct BFTokenElements
{
    std::uint8_t construct;
    std::uint8_t count;
    std::uint8_t codes[22];
};

inline constexpr BFTokenElements BFElementLists[] = {
    {T_bfsave, 10, {T_itemgrp, T_gndgrp, T_airgrp, T_route, T_itemS, T_setval, T_event, T_comment, T_title, T_family}},
    {T_itemgrp, 1, {T_itemS}},
    {T_gndgrp, 5, {T_route, T_itemG, T_pos, T_inform, T_form}},
    {T_airgrp, 7, {T_route, T_itemA, T_pos, T_inwing, T_inform, T_duty, T_form}},
    {T_route, 2, {T_waypoint, T_pos}},
    {T_itemS, 7, {T_target, T_pos, T_uidband, T_shape, T_bearing, T_setuid, T_event}},
    {T_itemG, 11, {T_att, T_leader, T_uidband, T_nation, T_shape, T_type, T_form, T_move, T_setuid, T_event, T_vel}},
    {T_itemA, 22, {T_target, T_att, T_leader, T_damage, T_skill, T_morale, T_character, T_uidband, T_nation, T_shape, T_type,
                   T_move, T_setuid, T_event, T_vel, T_paint, T_squad, T_home, T_follower, T_attacker, T_bombs, T_title}},
    {T_waypoint, 9, {T_target, T_pos, T_wpact, T_range, T_setuid, T_event, T_starttime, T_vel, T_rangepercent}},
    {T_pos, 7, {T_pos, T_abs, T_rel, T_att, T_x, T_y, T_z}},
    {T_abs, 5, {T_target, T_pos, T_x, T_y, T_z}},
    {T_rel, 9, {T_target, T_x, T_y, T_z, T_bearing, T_range, T_pitch, T_intercept, T_rangepercent}},
    {T_att, 5, {T_target, T_bearing, T_pitch, T_roll, T_intercept}},
    {T_event, 6, {T_setval, T_event, T_starttime, T_windowtime, T_comment, T_title}},
    {T_starttime, 3, {T_hours, T_mins, T_secs}},
    {T_windowtime, 3, {T_hours, T_mins, T_secs}},
    {T_intercept, 2, {T_target, T_pos}},
    {T_squad, 6, {T_skill, T_character, T_type, T_paint, T_squad, T_home}},
};

#endif
// clang-format on
