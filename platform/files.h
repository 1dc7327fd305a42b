// Files by name, read and written in blocks. Every call tells success or
// failure and never ends the run itself: the caller decides which error
// that is. Reads and writes that a signal interrupts are retried here.
//
// No file of the tool ever takes descriptor 0, 1 or 2 (the standard
// streams), even when one of them was closed and could not be filled at
// start-up: console text can never land in such a file.
#ifndef TROVEL_PLATFORM_FILES_H_
#define TROVEL_PLATFORM_FILES_H_

#include <cstddef>
#include <cstdint>

namespace trovel::platform {

// An open file of the operating system (a descriptor or a handle).
using FileHandle = std::intptr_t;

// What a file holds, as far as the run can tell. Only a file with content
// of its own (a regular file; on Windows a disk file) can be damaged by
// emptying it or by stray console text; a terminal, a pipe, a FIFO, a
// device or a socket cannot. A file whose status could not be read may be
// either.
enum class FileContent : std::uint8_t {
  kNoneOfItsOwn,
  kItsOwn,
  kUnknown,
};

// Which file an open file is, whatever name reached it: the device and
// inode on POSIX systems, the volume serial number and file index on
// Windows, and what the file holds.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  FileContent content = FileContent::kNoneOfItsOwn;
};

// Whether two identities are one and the same file: the check that keeps
// an output from being the input. On POSIX systems any kind of file
// matches by device and inode, so a FIFO or a device named twice is one
// file too; on Windows a device or a pipe is never the same file as
// another.
bool IsSameFile(const FileIdentity& first, const FileIdentity& second);

// Whether two files may be one file that holds content of its own: the
// rule that keeps console text out of every file of the run, alike on
// every platform. A file whose kind is unknown may be any such file.
inline bool MayBeOneFile(const FileIdentity& first,
                         const FileIdentity& second) {
  if (first.content == FileContent::kNoneOfItsOwn ||
      second.content == FileContent::kNoneOfItsOwn) {
    return false;
  }
  return first.content == FileContent::kUnknown ||
         second.content == FileContent::kUnknown || IsSameFile(first, second);
}

// Open an existing file for reading only, and tell which file it is (from
// the one status query that also refuses a directory). `name` ends in NUL.
bool OpenFileForReading(const char* name, FileHandle* file,
                        FileIdentity* identity);

// The output: created new, with ordinary permissions, when no file of that
// name exists (`*created` true); otherwise the existing file is opened for
// writing without emptying it (`*created` false), so that the caller can
// first make sure it is neither the input nor the console, and only then
// call TruncateFile. A name that is a link to a missing file creates that
// file, like the shell's `>`.
bool OpenOutputKeepingContent(const char* name, FileHandle* file,
                              bool* created);

// Which file an open file is: one status query.
bool IdentityOfFile(FileHandle file, FileIdentity* identity);

// Which file a name denotes now, after following links; false when the
// name does not resolve, so that opening it fails as well or creates a new
// file. A query that fails for another reason (a failing disk) gives an
// identity whose content is kUnknown. Only for decisions that the open files
// are checked against again.
bool IdentityOfName(const char* name, FileIdentity* identity);

// Empty a regular file; other files (devices, pipes) are left as they are.
// `identity` is the file's own, from IdentityOfFile.
bool TruncateFile(FileHandle file, const FileIdentity& identity);

// Read up to `capacity` bytes; `*count` is 0 at the end of the input.
bool ReadBlock(FileHandle file, std::uint8_t* block, std::size_t capacity,
               std::size_t* count);

// Write all `count` bytes, continuing a write that stored fewer. Fails when
// the system reports an error or stores nothing.
bool WriteBlock(FileHandle file, const std::uint8_t* block, std::size_t count);

// The size of an open input, as the file reports it now. `has_size` is
// false for inputs that cannot tell how much there is: pipes, FIFOs,
// devices, and regular files that report size 0, as the files under /proc
// do.
struct InputExtent {
  bool has_size = false;
  std::uint64_t size = 0;
};
bool QueryInputExtent(FileHandle file, InputExtent* extent);

// Close a file; false when the system reports that the data did not fit.
bool CloseFile(FileHandle file);

}  // namespace trovel::platform

#endif  // TROVEL_PLATFORM_FILES_H_
