// The fixed sequence of a run, from the banner to the exit code.
#ifndef TROVEL_FRONTEND_DRIVER_H_
#define TROVEL_FRONTEND_DRIVER_H_

#include "frontend/command_line.h"

namespace trovel {

// A batch mode (--check), which ends the process itself; or banner, help
// and version requests, usage decision, settings, progress text,
// conversion, closing text; a run whose console is one of its files
// is refused before its banner. Returns only after a successful
// conversion; every other end of the run ends the process with its own exit
// code.
void RunTranscoder(const CommandWords& words);

}  // namespace trovel

#endif  // TROVEL_FRONTEND_DRIVER_H_
