// twinplot: the window with its two charts and three buttons.
#include "app/run_program.h"

int main(int argc, char* argv[]) { return RunProgram(argc > 0 ? argv[0] : nullptr); }
