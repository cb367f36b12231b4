{
Level 122, FileName bf7a,
BattleField b = { FileName n7a.bf, Title {Neg} }
}
%%
const IntConst NEG_MIN = -2147483648;
const IntConst NEG_TWICE = -NEG_MIN;
