// An attitude copied from another item.
{
Level 1, FileName bf1,
SimpleItem other = { Shape SHAPE_TENT, Posn { Abs { X 1000000, Y -10, Z 2000000 } } },
BattleField { FileName a.bf, ItemGroup { SimpleItem other }, GroundGroup { Posn { Abs { X 1000000, Y -10, Z 2000000 } },
 GroundItem { Type VT_LORRY, Shape SHAPE_LORRY, Attitude { Target other } } } }
}
