// A flight of three with its own wing size and a named route.
{
Level 1, FileName bf1,
Route r = { WayPoint { Posn { Abs { X 1000000, Y 100000, Z 2000000 } } }, WayPoint { Posn { Abs { X 1500000, Y 100000, Z 2000000 } }, Action WP_LOOP } },
BattleField { FileName a.bf, AirGroup { Posn { Abs { X 1000000, Y 100000, Z 1900000 } }, Route r, Formation FORM_FLATV, NumInWing 3, NumInForm 3,
 AirItem { Side NAT_CENTRAL, Type PT_DR1, Skill {Random 4, 6, 8} },
 AirItem { Side NAT_CENTRAL, Type PT_DR1, Character {Select CHAR_CAUTIOUS, CHAR_STEADY} },
 AirItem { Side NAT_CENTRAL, Type PT_ALBATROS } } }
}
