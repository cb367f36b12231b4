// The battlefields of the mission directories and the campaigns (directory
// 0x81, MISSIONS). Each level is one output directory; the file numbers
// fieldc gives them are never used: the screens reach these files by name.
// Each battlefield's Family string is the mission it is flown as: the date
// (seconds since 1 January 1900, a midnight), the time of day in seconds,
// the aircraft of the player's squadron and its flight size (the player's
// air group, without NumInWing, takes its flights from these), the side
// ('@' allied, 'A' central) and the formation ('@' + its number), then the
// wind's speed, second value and heading.
{
Level 1, FileName default,
Level 2, FileName MMESSINE,
Level 3, FileName MCAMBRAI,
Level 4, FileName CARRAS,
Level 5, FileName CFLANDER,
#INCLUDE data\missions\common.bf,
#INCLUDE data\missions\default.bf,
#INCLUDE data\missions\messines.bf,
#INCLUDE data\missions\cambrai.bf,
#INCLUDE data\missions\arras.bf,
#INCLUDE data\missions\flanders.bf
}
