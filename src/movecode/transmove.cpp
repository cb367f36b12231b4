// The motion of transient items: the handler of each transient movecode.
#include "movecode/handlers.h"

void TransientStep(TransientItem&, World&) {}
