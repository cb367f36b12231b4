// The lock-step runs' battlefield list: the melee of a multiplayer session
// with computer flights and ground targets of its own (melee.bf).
{
Level 122, FileName bf7a,
#INCLUDE tests\ui\session\lockfield\melee.bf
}
