// A point of a 3D Studio mesh where a route wants a waypoint.
{
Level 1, FileName bf1,
BattleField { FileName a.bf, GroundGroup { Posn { Abs { X 1000000, Y -10, Z 2000000 } }, Route { WayPoint Path_A }, GroundItem { Type VT_LORRY, Shape SHAPE_LORRY } } }
}
