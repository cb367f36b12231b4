// A file with a comment only.
{
Level 1, FileName bf1,
BattleField { FileName a.bf, Comment {Another comment}, ItemGroup { SimpleItem { Shape SHAPE_HANGAR, Posn { Abs { X 1000000, Y -10, Z 2000000 } } } } }
}
