// A column of two on a route of two waypoints.
{
Level 1, FileName bf1,
BattleField { FileName a.bf, GroundGroup { Posn { Abs { X 1000000, Y -10, Z 2000000 } },
 Route { WayPoint { Posn { Abs { X 1100000, Y 0, Z 2000000 } } }, WayPoint { Posn { Abs { X 1200000, Y 0, Z 2000000 } }, Action WP_ENDROUTE } },
 Formation FORM_LINEASTERN, NumInForm 2,
 GroundItem { Side NAT_CENTRAL, Type VT_LORRY, Shape SHAPE_LORRY, MoveCode MOVE_VEHICLE, Vel 100 },
 GroundItem { Side NAT_CENTRAL, Type VT_LORRY, Shape SHAPE_LORRY, MoveCode MOVE_VEHICLE, Vel 100 } } }
}
