{
Level 122, FileName bf7a,
BattleField b = { FileName e7a.bf, Title {Enum} }
}
%%
enum IntConst { OV_LAST = 2147483647, OV_PAST };
