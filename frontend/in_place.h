// `trovel --in-place [--force] [/BACK] [--] FILE...`: each file converted
// where it is (transcode/in_place/), one line for each, no banner.
#ifndef TROVEL_FRONTEND_IN_PLACE_H_
#define TROVEL_FRONTEND_IN_PLACE_H_

#include "frontend/command_line.h"

namespace trovel {

// Converts every file named after "--in-place", in order, and ends the
// process: 0 when every file was converted or had nothing to convert,
// otherwise the largest code of the others (2: not opened; 3: refused; 4:
// a read failed; 5: a write failed). Without a name, or with an option
// other than --force, the usage line.
[[noreturn]] void RunInPlace(const CommandWords& words);

}  // namespace trovel

#endif  // TROVEL_FRONTEND_IN_PLACE_H_
