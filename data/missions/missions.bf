// The battlefields of the mission directories and the campaigns (directory
// 0x81, MISSIONS). Each level is one output directory; the file numbers
// fieldc gives them are never used: the screens reach these files by name.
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
