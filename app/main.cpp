// twinplot: the window with its two charts and three buttons.
#include <csignal>

#include "app/run_program.h"

int main(int argc, char* argv[]) {
#ifdef SIGXFSZ
  // Under a file-size limit a write past it fails, and the save reports it,
  // instead of the signal ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  return RunProgram(argc > 0 ? argv[0] : nullptr);
}
