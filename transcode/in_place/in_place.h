// Converting files where they are (`trovel --in-place`): what is refused,
// what is kept, and when the finished copy replaces a file. Each file ends
// either exactly as it was or exactly converted with its owner, group,
// mode, extended attributes and times; a failure comes back here and
// ends that file alone, with its copy removed.
#ifndef TROVEL_TRANSCODE_IN_PLACE_IN_PLACE_H_
#define TROVEL_TRANSCODE_IN_PLACE_IN_PLACE_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "frontend/failures.h"
#include "platform/files.h"

namespace trovel {

struct InPlaceSettings {
  bool back = false;   // 1251 to 866: files in 1251 are converted
  bool force = false;  // convert files in neither code page too
};

// A file that an in-place run leaves as it was, for a reason of its own.
inline constexpr Failure kRefused{"refused.", 3};

// How one file ended: converted or left as it is (`failure` nullptr), or
// the failure, one of kCantOpenInput, kRefused, kReadError and
// kWriteError; and the words its line gives, the result or the reason.
struct InPlaceResult {
  const Failure* failure = nullptr;
  std::string_view words;
};

// The files of one run, one after another, with one block buffer.
class InPlaceRun {
 public:
  InPlaceRun(InPlaceSettings settings, std::uint8_t* block)
      : settings_(settings), block_(block) {}

  InPlaceResult Convert(const char* name);

 private:
  bool HandledBefore(const platform::FileIdentity& identity) const;

  InPlaceSettings settings_;
  std::uint8_t* block_;
  // The files this run converted or left, as they were and as they are
  // now: a file named again is converted once at most.
  std::vector<platform::FileIdentity> handled_;
};

}  // namespace trovel

#endif  // TROVEL_TRANSCODE_IN_PLACE_IN_PLACE_H_
