// A global set at the top of the file.
{
Level 1, FileName bf1,
BattleField { FileName a.bf, Setval { PlayerAircraftType, PT_SE5A } }
}
