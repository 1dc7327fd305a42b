// The same-file rule on mounts whose inode numbers cannot be trusted: two
// identities with content of their own on one volume that agree in every
// attribute are one file when the volume may be a FUSE mount. The file
// system query goes through the system-call table, here a fake that
// answers as the row says and counts how often it was asked.
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/vfs.h>

#include <cerrno>

#include "platform/files.h"
#include "platform/posix/system_calls.h"

namespace trovel::platform {
namespace {

using posix::ActiveSystemCalls;
using posix::RealSystemCalls;

// What the fake fstatfs answers.
enum class Answer { kFuse, kOtherFileSystem, kFails, kInterruptedThenFuse };

Answer answer = Answer::kFuse;
int queries = 0;

int FakeFileSystemStatus(int /*fd*/, struct statfs* file_system) {
  ++queries;
  switch (answer) {
    case Answer::kFuse:
      file_system->f_type = FUSE_SUPER_MAGIC;
      return 0;
    case Answer::kOtherFileSystem:
      file_system->f_type = EXT4_SUPER_MAGIC;
      return 0;
    case Answer::kFails:
      errno = EIO;
      return -1;
    case Answer::kInterruptedThenFuse:
      if (queries == 1) {
        errno = EINTR;
        return -1;
      }
      file_system->f_type = FUSE_SUPER_MAGIC;
      return 0;
  }
  return -1;
}

// A regular file on volume 7 as a path-numbering mount shows it: its own
// inode number, the attributes of the file beneath, and an open descriptor.
FileIdentity OnTheMount(std::uint64_t index) {
  FileIdentity identity;
  identity.volume = 7;
  identity.index = index;
  identity.content = FileContent::kItsOwn;
  identity.attributes = {
      100000, 1700000000123456789, 1700000000223456789, 0100644, 1000, 1000, 2};
  identity.open_on_volume = 5;
  return identity;
}

template <typename Change>
FileIdentity Changed(FileIdentity identity, Change change) {
  change(identity);
  return identity;
}

struct IdentityRow {
  const char* what;
  FileIdentity first;
  FileIdentity second;
  Answer answer;
  bool same;
  int queries;  // of the file system
};

class PathNumberedIdentityTest : public ::testing::Test {
 protected:
  void SetUp() override { ActiveSystemCalls().fstatfs = FakeFileSystemStatus; }
  void TearDown() override { ActiveSystemCalls() = RealSystemCalls(); }
};

TEST_F(PathNumberedIdentityTest, AgreeingFilesOnFuseAreOneFile) {
  const FileIdentity file = OnTheMount(2);
  const auto by_name = [](FileIdentity& f) {
    f.open_on_volume = kNoFileOnTheVolume;
  };
  // clang-format off
  const IdentityRow rows[] = {
      {"another path of one file on FUSE", file, OnTheMount(3), Answer::kFuse, true, 1},
      {"on another file system", file, OnTheMount(3), Answer::kOtherFileSystem, false, 1},
      {"the query fails", file, OnTheMount(3), Answer::kFails, true, 1},
      {"the query interrupted once", file, OnTheMount(3), Answer::kInterruptedThenFuse, true, 2},
      {"one known by name, asked of the other", Changed(OnTheMount(3), by_name), file, Answer::kFuse, true, 1},
      {"the same inode number: nothing asked", file, file, Answer::kOtherFileSystem, true, 0},
      // Any attribute apart: two files, and nothing asked.
      {"sizes apart", file, Changed(OnTheMount(3), [](FileIdentity& f) { f.attributes.size += 1; }), Answer::kFuse, false, 0},
      {"modified a nanosecond apart", file, Changed(OnTheMount(3), [](FileIdentity& f) { f.attributes.modified_ns += 1; }), Answer::kFuse, false, 0},
      {"changed a second apart", file, Changed(OnTheMount(3), [](FileIdentity& f) { f.attributes.changed_ns += 1000000000; }), Answer::kFuse, false, 0},
      {"modes apart", file, Changed(OnTheMount(3), [](FileIdentity& f) { f.attributes.mode = 0100600; }), Answer::kFuse, false, 0},
      {"owners apart", file, Changed(OnTheMount(3), [](FileIdentity& f) { f.attributes.owner = 0; }), Answer::kFuse, false, 0},
      {"groups apart", file, Changed(OnTheMount(3), [](FileIdentity& f) { f.attributes.group = 0; }), Answer::kFuse, false, 0},
      {"link counts apart", file, Changed(OnTheMount(3), [](FileIdentity& f) { f.attributes.links = 1; }), Answer::kFuse, false, 0},
      {"other volumes", file, Changed(OnTheMount(3), [](FileIdentity& f) { f.volume = 8; }), Answer::kFuse, false, 0},
      // Only files with content of their own: a FIFO or a device agrees
      // with nothing but itself.
      {"a FIFO beside a file", file, Changed(OnTheMount(3), [](FileIdentity& f) { f.content = FileContent::kNoneOfItsOwn; }), Answer::kFuse, false, 0},
  };
  // clang-format on
  // Each pair is asked both ways round.
  for (const IdentityRow& row : rows) {
    answer = row.answer;
    for (const bool swapped : {false, true}) {
      queries = 0;
      const bool same = swapped ? IsSameFile(row.second, row.first)
                                : IsSameFile(row.first, row.second);
      EXPECT_EQ(same, row.same) << row.what << (swapped ? ", swapped" : "");
      EXPECT_EQ(queries, row.queries) << row.what;
    }
  }
}

}  // namespace
}  // namespace trovel::platform
