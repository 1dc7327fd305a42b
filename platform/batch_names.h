// The names that a word of a batch mode (--check, --in-place) stands for.
#ifndef TROVEL_PLATFORM_BATCH_NAMES_H_
#define TROVEL_PLATFORM_BATCH_NAMES_H_

#include <string>
#include <vector>

namespace trovel::platform {

// In order: on POSIX systems the word itself, since the shell has expanded
// any pattern. On Windows, whose cmd passes `*` and `?` as typed, a word
// whose last part holds either stands for the files (not folders) of its
// folder whose names match it in any letter case, in the order of their
// names, or for itself when none matches; any other word for itself.
std::vector<std::string> NamesOfWord(const char* word);

}  // namespace trovel::platform

#endif  // TROVEL_PLATFORM_BATCH_NAMES_H_
