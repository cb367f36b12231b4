// A simple item with a target.
{
Level 1, FileName bf1,
SimpleItem other = { Shape SHAPE_TENT, Posn { Abs { X 1000000, Y -10, Z 2000000 } } },
BattleField { FileName a.bf, ItemGroup { SimpleItem other, SimpleItem { Shape SHAPE_HANGAR, Posn { Abs { X 1000000, Y -10, Z 2000000 } }, Target other } } }
}
