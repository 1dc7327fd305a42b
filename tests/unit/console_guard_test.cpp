// The console rule over identities: which pairs of files may be one file
// that console text could damage.
#include "transcode/console_guard.h"

#include <gtest/gtest.h>

#include "platform/files.h"

namespace trovel {
namespace {

using platform::FileContent;
using platform::FileIdentity;

FileIdentity File(std::uint64_t index, FileContent content) {
  FileIdentity identity;
  identity.volume = 7;
  identity.index = index;
  identity.content = content;
  identity.attributes.size = index;  // distinct files differ in all else too
  return identity;
}

struct Pair {
  const char* what;
  FileIdentity first;
  FileIdentity second;
  bool may_be_one;
};

TEST(ConsoleGuardTest, MayBeOneFileOnlyWhereBothMayHoldContent) {
  constexpr auto kNone = FileContent::kNoneOfItsOwn;
  constexpr auto kOwn = FileContent::kItsOwn;
  constexpr auto kUnknown = FileContent::kUnknown;
  const Pair pairs[] = {
      {"one regular file", File(1, kOwn), File(1, kOwn), true},
      {"two regular files", File(1, kOwn), File(2, kOwn), false},
      {"unknown and a regular file", File(0, kUnknown), File(2, kOwn), true},
      {"a regular file and unknown", File(2, kOwn), File(0, kUnknown), true},
      {"unknown twice", File(0, kUnknown), File(0, kUnknown), true},
      {"a device named twice", File(3, kNone), File(3, kNone), false},
      {"a pipe and unknown", File(3, kNone), File(0, kUnknown), false},
      {"unknown and a pipe", File(0, kUnknown), File(3, kNone), false},
      {"a pipe and a regular file", File(3, kNone), File(3, kOwn), false},
  };
  for (const Pair& pair : pairs) {
    EXPECT_EQ(MayBeOneFile(pair.first, pair.second), pair.may_be_one)
        << pair.what;
  }
}

}  // namespace
}  // namespace trovel
