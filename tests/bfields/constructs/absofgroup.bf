// A position taken from a whole group.
{
Level 1, FileName bf1,
GroundGroup g = { Posn { Abs { X 1000000, Y -10, Z 2000000 } }, GroundItem { Type VT_LORRY, Shape SHAPE_LORRY } },
BattleField { FileName a.bf, GroundGroup g, ItemGroup { SimpleItem { Shape SHAPE_HANGAR, Posn { Abs g } } } }
}
