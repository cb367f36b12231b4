// What the simulation gives the libraries below it through their hooks.
#pragma once

// Sets the 3-D world's simulation hooks to the simulation's lists and world.
void RegisterSimHooks();
