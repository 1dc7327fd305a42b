// The one file that a keyboard break removes before it ends the run: the
// copy of an in-place conversion, from its creation until it is renamed
// over its original or removed. SIGHUP, SIGTERM and SIGQUIT remove it too
// before they end the process. A handler may do only async-signal-safe
// work, so the name is prepared here beforehand and the handler unlinks
// it, in its directory, with one call.
#ifndef TROVEL_PLATFORM_POSIX_REMOVED_ON_BREAK_H_
#define TROVEL_PLATFORM_POSIX_REMOVED_ON_BREAK_H_

#include <signal.h>

namespace trovel::platform::posix {

// From now on a break removes `name` (at most 255 bytes) in the open
// `directory`. Called with the break held back (BreakHeldBack).
void RemoveOnBreak(int directory, const char* name);

// A break no longer removes anything.
void RemoveNothingOnBreak();

// Holds a keyboard break (and the other signals above) back for its scope:
// one that comes meanwhile ends the run as soon as the scope ends, so a
// file is never created or renamed without the handler knowing of it.
class BreakHeldBack {
 public:
  BreakHeldBack();
  BreakHeldBack(const BreakHeldBack&) = delete;
  BreakHeldBack& operator=(const BreakHeldBack&) = delete;
  ~BreakHeldBack();

 private:
  sigset_t before_{};
};

}  // namespace trovel::platform::posix

#endif  // TROVEL_PLATFORM_POSIX_REMOVED_ON_BREAK_H_
