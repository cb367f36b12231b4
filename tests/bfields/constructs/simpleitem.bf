// A simple item at an absolute place, turned.
{
Level 1, FileName bf1,
BattleField { FileName a.bf, ItemGroup { SimpleItem { Shape SHAPE_HANGAR, Posn { Abs { X 1000000, Y -10, Z 2000000 } }, Heading ANGLE_90 } } }
}
