// A simple item with its own band and a named identifier.
{
Level 1, FileName bf1,
BattleField { FileName a.bf, ItemGroup { SimpleItem { UIDBand SimpleItemBand, SetUID mine, Shape SHAPE_TENT, Posn { Abs { X 1000000, Y -10, Z 2000000 } } } } }
}
