// A formation given to a member of a ground group.
{
Level 1, FileName bf1,
BattleField { FileName a.bf, GroundGroup { Posn { Abs { X 1000000, Y -10, Z 2000000 } },
 GroundItem { Type VT_LORRY, Shape SHAPE_LORRY, Formation FORM_LINEASTERN } } }
}
