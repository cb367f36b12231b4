// The one View of the program.
#include "3d/viewsel.h"

View GameView{};
