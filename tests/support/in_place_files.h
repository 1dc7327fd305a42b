// What an in-place run must leave of every file it was named, whatever
// went wrong: the file exactly as it was (its bytes, owner, group, mode,
// modification time, inode and links; a link as a link, its target
// untouched), or exactly converted with its owner, group, mode and times
// kept, as a new file of one link in its place; and nothing else in its
// directory. Shared by the unit and end-to-end tests.
#ifndef TROVEL_TESTS_SUPPORT_IN_PLACE_FILES_H_
#define TROVEL_TESTS_SUPPORT_IN_PLACE_FILES_H_

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "tests/support/files.h"
#include "tests/support/reference_mapping.h"

namespace trovel::testing {

// A name as lstat shows it, with the bytes of a regular file or the text
// of a link.
struct NamedFile {
  bool exists = false;
  mode_t mode = 0;  // type and permission bits
  uid_t owner = 0;
  gid_t group = 0;
  std::int64_t modified_ns = 0;
  ino_t inode = 0;
  nlink_t links = 0;
  std::string bytes;
  std::map<std::string, std::string> attributes;  // extended, ACLs among them
};

// The extended attributes of a name (of a link itself, not its target).
inline std::map<std::string, std::string> AttributesOf(
    const std::string& path) {
  std::map<std::string, std::string> attributes;
  char names[65536];
  const ssize_t listed = llistxattr(path.c_str(), names, sizeof names);
  for (ssize_t at = 0; at < listed;) {
    const char* name = names + at;
    char value[65536];
    const ssize_t size = lgetxattr(path.c_str(), name, value, sizeof value);
    attributes[name] = size < 0
                           ? "(unreadable)"
                           : std::string(value, static_cast<std::size_t>(size));
    at += static_cast<ssize_t>(std::strlen(name)) + 1;
  }
  return attributes;
}

inline NamedFile LookAt(const std::string& path) {
  NamedFile file;
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return file;
  file.exists = true;
  file.mode = status.st_mode;
  file.owner = status.st_uid;
  file.group = status.st_gid;
  file.modified_ns =
      static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 +
      status.st_mtim.tv_nsec;
  file.inode = status.st_ino;
  file.links = status.st_nlink;
  file.attributes = AttributesOf(path);
  if (S_ISREG(status.st_mode)) {
    file.bytes = ReadFileBytes(path);
  } else if (S_ISLNK(status.st_mode)) {
    char target[4096];
    const ssize_t length = readlink(path.c_str(), target, sizeof target);
    if (length > 0) file.bytes.assign(target, static_cast<std::size_t>(length));
  }
  return file;
}

// How a named file ends.
enum class Ends { kAsItWas, kConverted };

inline void ExpectAsItWas(const NamedFile& before, const NamedFile& after) {
  ASSERT_EQ(after.exists, before.exists) << "the name came or went";
  EXPECT_TRUE(after.bytes == before.bytes) << "its bytes changed";
  EXPECT_EQ(after.mode, before.mode);
  EXPECT_EQ(after.owner, before.owner);
  EXPECT_EQ(after.group, before.group);
  EXPECT_EQ(after.modified_ns, before.modified_ns);
  EXPECT_EQ(after.inode, before.inode);
  EXPECT_EQ(after.links, before.links);
  EXPECT_EQ(after.attributes, before.attributes);
}

// Converted: the exact conversion, a new file of one link with what the
// old one had, extended attributes and none more; its modification time in the
// system's steps (Windows keeps steps of 100 ns).
inline void ExpectConverted(const NamedFile& before, const NamedFile& after,
                            Direction direction, std::int64_t time_step_ns) {
  ASSERT_TRUE(after.exists) << "the file is gone";
  EXPECT_TRUE(after.bytes == ReferenceConversion(direction, before.bytes))
      << "not the exact conversion (" << after.bytes.size() << " bytes of "
      << before.bytes.size() << ")";
  EXPECT_EQ(after.mode, before.mode);
  EXPECT_EQ(after.owner, before.owner);
  EXPECT_EQ(after.group, before.group);
  EXPECT_EQ(after.modified_ns / time_step_ns,
            before.modified_ns / time_step_ns);
  EXPECT_NE(after.inode, before.inode) << "not replaced by a finished copy";
  EXPECT_EQ(after.links, 1u);
  EXPECT_EQ(after.attributes, before.attributes)
      << "extended attributes not kept as they were";
}

inline void ExpectEnd(const NamedFile& before, const NamedFile& after,
                      Ends ends, Direction direction,
                      std::int64_t time_step_ns = 1) {
  if (ends == Ends::kAsItWas) {
    ExpectAsItWas(before, after);
  } else {
    ExpectConverted(before, after, direction, time_step_ns);
  }
}

// Whether a name is that of an in-place run's copy of `file`:
// ".FILE.trovel-" and six letters or digits.
inline bool IsCopyOf(const std::string& name, const std::string& file) {
  const std::string start = "." + file + ".trovel-";
  return name.size() == start.size() + 6 &&
         name.compare(0, start.size(), start) == 0;
}

}  // namespace trovel::testing

#endif  // TROVEL_TESTS_SUPPORT_IN_PLACE_FILES_H_
