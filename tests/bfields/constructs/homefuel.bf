// A flight of three far out on the map, 4 km from its home hangar: the
// flight from home costs each aircraft the same small part of its tank.
{
Level 1, FileName bf1,
SimpleItem home = { Shape SHAPE_HANGAR, Posn { Abs { X 42443040, Y -10, Z 15548640 } } },
Route r = { WayPoint { Posn { Abs { X 42443040, Y 152400, Z 16428640 } } }, WayPoint { Posn { Abs { X 42843040, Y 152400, Z 16628640 } }, Action WP_LOOP } },
BattleField { FileName a.bf, ItemGroup { SimpleItem home },
 AirGroup { Posn { Abs { X 42443040, Y 152400, Z 15948640 } }, Route r, Formation FORM_FLATV, NumInWing 3, NumInForm 3,
  AirItem { Side NAT_ALLIED, Type PT_CAMEL, Home home } } }
}
