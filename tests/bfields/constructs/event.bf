// An event that sets a global five minutes in.
{
Level 1, FileName bf1,
BattleField { FileName a.bf, Event { Start { Mins 5 }, Setval { MissionEndState, END_TIMEUP } } }
}
