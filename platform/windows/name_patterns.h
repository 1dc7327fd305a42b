// The patterns of cmd's names: cmd passes `*` and `?` to a program as they
// were typed, so trovel.exe expands them itself in the batch modes, as a
// POSIX shell would have. Only the last part of a name may hold them.
#ifndef TROVEL_PLATFORM_WINDOWS_NAME_PATTERNS_H_
#define TROVEL_PLATFORM_WINDOWS_NAME_PATTERNS_H_

#include <cstddef>
#include <string_view>

namespace trovel::platform {

inline bool IsNamePattern(std::string_view word) {
  const std::size_t last = word.find_last_of("\\/:");
  const std::string_view name =
      last == std::string_view::npos ? word : word.substr(last + 1);
  return name.find_first_of("*?") != std::string_view::npos;
}

// Whether `name` matches `pattern`, both in one letter case: `*` stands for
// any run of characters, `?` for one. Matched on the long name alone, so
// `*.TXT` does not take in `A.TXTX` through its short name, as the
// system's own search would.
inline bool MatchesPattern(std::wstring_view name, std::wstring_view pattern) {
  std::size_t at = 0;
  std::size_t from = 0;
  std::size_t star = std::wstring_view::npos;  // the last `*` seen
  std::size_t star_at = 0;                     // where its run would end
  while (at < name.size()) {
    if (from < pattern.size() &&
        (pattern[from] == L'?' || pattern[from] == name[at])) {
      ++at;
      ++from;
    } else if (from < pattern.size() && pattern[from] == L'*') {
      star = from++;
      star_at = at;
    } else if (star != std::wstring_view::npos) {
      from = star + 1;
      at = ++star_at;
    } else {
      return false;
    }
  }
  while (from < pattern.size() && pattern[from] == L'*') ++from;
  return from == pattern.size();
}

}  // namespace trovel::platform

#endif  // TROVEL_PLATFORM_WINDOWS_NAME_PATTERNS_H_
