// Files by name, read and written in blocks. Every call tells success or
// failure and never ends the run itself: the caller decides which error
// that is. Reads and writes that a signal interrupts are retried here.
#ifndef TROVEL_PLATFORM_FILES_H_
#define TROVEL_PLATFORM_FILES_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace trovel::platform {

// An open file of the operating system (a descriptor or a handle).
using FileHandle = std::intptr_t;

// Open an existing file for reading only. Fails for a directory.
bool OpenFileForReading(const std::string& name, FileHandle* file);

// Open a file for writing, creating it with ordinary permissions when it
// does not exist, but without emptying it: the caller first makes sure it
// is not the input, then calls TruncateFile.
bool OpenFileForWritingKeepingContent(const std::string& name,
                                      FileHandle* file);

// True when both handles are open on one and the same file (the same
// text, a hard link, a symbolic link or another path to it).
bool IsSameFile(FileHandle first, FileHandle second);

// Empty a regular file; other files (devices, pipes) are left as they are.
bool TruncateFile(FileHandle file);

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
