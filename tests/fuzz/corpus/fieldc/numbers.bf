{
Level 122, FileName bf7a,
Event clock = { Start { Mins 0x14 }, Setval { MissionEndState, END_TIMEUP } },
BattleField nums = { FileName n7a.bf, Title {Numbers}, Event clock }
}
%%
enum NumberKind { NK_A, NK_B = 017, NK_C = -5, NK_D = 2147483646, NK_E };
const NumberKind NK_F = (NumberKind) NK_B, NK_G = -NK_C;
%%
{ Int { LocalCounter } }
