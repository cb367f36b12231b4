// An attitude where a position is read.
{
Level 1, FileName bf1,
BattleField { FileName a.bf, ItemGroup { SimpleItem { Shape SHAPE_HANGAR, Posn { Attitude { Heading ANGLE_90 } } } } }
}
