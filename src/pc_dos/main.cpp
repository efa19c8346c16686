// KALVORIN.EXE's main routine, called by the start-up code (start.S) once
// the machine is set up: the Ctrl-Break handlers and the console, then the
// program, then exit code 0.
#include "demo/demo.h"
#include "pc_dos/dos.h"

extern "C" [[noreturn]] void dos_main() {
    kalvorin::dos::install_break_handlers();
    kalvorin::dos::init_console();
    kalvorin::run_demo();
    kalvorin::dos::exit_program(0);
}
