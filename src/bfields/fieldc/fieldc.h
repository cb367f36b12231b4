// The battlefield compiler's main routine: the passes in their fixed order.
#ifndef SKYDUEL_FIELDC_FIELDC_H
#define SKYDUEL_FIELDC_FIELDC_H

// Runs one compilation in the current directory; answers the exit code
// (0, or 10 after an error). Every run starts from a clean state.
int FieldcMain(int argc, const char* const* argv);
void ResetFieldc();

#endif
