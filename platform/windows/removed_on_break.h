// The one file that a keyboard break removes before it ends the run: the
// copy of an in-place conversion, from its creation until it replaces
// its original or is removed. The break's handler runs in a thread of its
// own; it waits for a creation or a replacement under way to end, so it
// never sees a copy half made or half moved.
#ifndef TROVEL_PLATFORM_WINDOWS_REMOVED_ON_BREAK_H_
#define TROVEL_PLATFORM_WINDOWS_REMOVED_ON_BREAK_H_

#include <string>

namespace trovel::platform::windows {

// From now on a break removes the file of this system name. Called with
// the break held back.
void RemoveOnBreak(const std::wstring& name);

// A break no longer removes anything.
void RemoveNothingOnBreak();

// Removes the copy that a break is to remove, if any, and keeps every
// later step from starting: the handler's first work.
void RemoveCopyOfABreak();

// Holds a break back for its scope: the handler waits until it ends.
class BreakHeldBack {
 public:
  BreakHeldBack();
  BreakHeldBack(const BreakHeldBack&) = delete;
  BreakHeldBack& operator=(const BreakHeldBack&) = delete;
  ~BreakHeldBack();
};

}  // namespace trovel::platform::windows

#endif  // TROVEL_PLATFORM_WINDOWS_REMOVED_ON_BREAK_H_
