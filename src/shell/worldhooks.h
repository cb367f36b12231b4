// What the lower layers learn of the world from the shell: the dead world
// finds the items just loaded or just flown by their UIDs.
#pragma once

void InstallDeadWorldHooks();
