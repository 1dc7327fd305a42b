#include "platform/batch_names.h"

namespace trovel::platform {

std::vector<std::string> NamesOfWord(const char* word) { return {word}; }

}  // namespace trovel::platform
