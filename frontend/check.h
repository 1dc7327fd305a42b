// `trovel --check [--] FILE...`: the code page of each file, one line for
// each on standard output ("NAME: 866"). Nothing is written to any file.
#ifndef TROVEL_FRONTEND_CHECK_H_
#define TROVEL_FRONTEND_CHECK_H_

#include "frontend/command_line.h"

namespace trovel {

// Judges every file named after "--check", in order, and ends the process:
// 0 when every file was judged, whatever the verdicts, otherwise the
// largest code of the failures (2: not opened, a directory or a device;
// 4: a read failed). Without a name, or with an option, the usage line.
[[noreturn]] void RunCheck(const CommandWords& words);

}  // namespace trovel

#endif  // TROVEL_FRONTEND_CHECK_H_
