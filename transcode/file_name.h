// File names in fixed storage: a run allocates nothing before its block
// buffer, so that a run short of memory can still report it.
#ifndef TROVEL_TRANSCODE_FILE_NAME_H_
#define TROVEL_TRANSCODE_FILE_NAME_H_

#include <cstddef>
#include <string_view>

namespace trovel {

// The longest file name, in bytes, that is opened or created. A longer one
// is refused, never cut: a cut name would be another file.
inline constexpr std::size_t MaxFileNameLength = 255;

// A name of up to MaxFileNameLength bytes, ended by NUL. A longer one is
// only marked too long; its bytes are not kept, since it is never used.
struct FileName {
  char bytes[MaxFileNameLength + 1] = {};
  std::size_t length = 0;
  bool too_long = false;
};
// The longest name and the NUL after it: with a byte less, the last byte
// of such a name would land in the padding after the array, where no run
// could tell.
static_assert(sizeof(FileName::bytes) >= MaxFileNameLength + 1,
              "FileName must hold the longest name and its terminating NUL");

// `first` followed by `second`, or a name marked too long.
inline FileName JoinedName(std::string_view first,
                           std::string_view second = {}) {
  FileName name;
  if (first.size() > MaxFileNameLength ||
      second.size() > MaxFileNameLength - first.size()) {
    name.too_long = true;
    return name;
  }
  first.copy(name.bytes, first.size());
  second.copy(name.bytes + first.size(), second.size());
  name.length = first.size() + second.size();
  return name;
}

inline std::string_view NameText(const FileName& name) {
  return {name.bytes, name.length};
}

// Two names are one text only when both were kept.
inline bool SameName(const FileName& a, const FileName& b) {
  return !a.too_long && !b.too_long && NameText(a) == NameText(b);
}

}  // namespace trovel

#endif  // TROVEL_TRANSCODE_FILE_NAME_H_
