// Files of a test: a scratch directory, reading and writing whole files,
// and what a directory holds. Shared by the unit and end-to-end tests.
#ifndef TROVEL_TESTS_SUPPORT_FILES_H_
#define TROVEL_TESTS_SUPPORT_FILES_H_

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace trovel::testing {

// A fresh directory for one test, removed at its end. Writable by the
// unprivileged user, so the same directory serves runs as nobody.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  ~ScratchDirectory();

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const;
  // The names of the entries in the directory, sorted.
  std::vector<std::string> Entries() const;

 private:
  std::string path_;
};

// A new directory under TMPDIR (or /tmp), named from `prefix`.
std::string MakeTemporaryDirectory(const std::string& prefix);

// The names of the entries of `directory`, sorted.
std::vector<std::string> EntriesOf(const std::string& directory);

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);  // without following links
// The size of a file (after following links), 0 when there is none: for
// waiting until a running tool has written so much.
std::size_t SizeOrZero(const std::string& path);
// The bytes of a regular file (after following links), or nullopt when
// there is none by that name.
std::optional<std::string> RegularFileBytes(const std::string& path);

// An open file descriptor that is closed at the end of its scope, or
// earlier by Close(). Holds -1 when there is none.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
  Descriptor(Descriptor&& other) noexcept;
  Descriptor& operator=(Descriptor&& other) noexcept;
  ~Descriptor() { Close(); }

  int get() const { return descriptor_; }
  void Close();

 private:
  int descriptor_ = -1;
};

}  // namespace trovel::testing

#endif  // TROVEL_TESTS_SUPPORT_FILES_H_
