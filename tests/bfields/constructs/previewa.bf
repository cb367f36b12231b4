// A file with every text a preview keeps.
{
Level 1, FileName bf1,
BattleField { FileName a.bf, Title {First title}, Comment {First comment}, Comment {Second comment}, Family {1 2 3 4 a b 5 6 7 8 9 10 11 12 13 14 15 16 17} }
}
