// A tent placed from a hangar named later in the file.
{
Level 1, FileName bf1,
SimpleItem hangar = { Shape SHAPE_HANGAR, Posn { Abs { X 1000000, Y -10, Z 2000000 } } },
BattleField { FileName a.bf, ItemGroup { SimpleItem { Shape SHAPE_TENT, Posn { Rel { Target hangar, Bearing ANGLE_90, Range 5000 } } }, SimpleItem hangar } }
}
