// The sample battlefields. The directories of the levels come first; then
// each level's files in number order (README.md tells how the numbers fall).
{
Level 110, FileName bf6e,
Level 120, FileName bf78,
Level 121, FileName bf79,
Level 122, FileName bf7a,
Level 200, FileName bfc8,
#INCLUDE data\battlefields\fixeduid.bf,
#INCLUDE data\battlefields\sector.bf,
#INCLUDE data\battlefields\fill6e.bf,
#INCLUDE data\battlefields\fill7a.bf,
#INCLUDE data\battlefields\firstflt.bf,
#INCLUDE data\battlefields\war.bf,
#INCLUDE data\battlefields\quick.bf,
#INCLUDE data\battlefields\multiplayer.bf,
#INCLUDE data\battlefields\dogfight.bf,
#INCLUDE data\battlefields\mode3.bf,
#INCLUDE data\battlefields\career78.bf,
#INCLUDE data\battlefields\career79.bf
}
