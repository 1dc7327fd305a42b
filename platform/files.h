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

// What else a POSIX status tells of a file, for the file systems whose
// inode numbers cannot be trusted (IsSameFile). All zero on Windows.
struct FileAttributes {
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;  // since the epoch
  std::int64_t changed_ns = 0;
  std::uint32_t mode = 0;  // type and permission bits
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::uint64_t links = 0;
};

// An open file on the same volume as a file, of which the file system can
// be asked; none for a file known by name only.
inline constexpr FileHandle kNoFileOnTheVolume = -1;

// Which file an open file is, whatever name reached it: the device and
// inode on POSIX systems, the volume serial number and file index on
// Windows, and what the file holds.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  FileContent content = FileContent::kNoneOfItsOwn;
  FileAttributes attributes;
  FileHandle open_on_volume = kNoFileOnTheVolume;
};

// Whether two identities are one and the same file, whatever names
// reached it: the check that keeps an output from being the input. Each
// platform's rule, and what it may ask the system, is in its files.cpp.
bool IsSameFile(const FileIdentity& first, const FileIdentity& second);

// The permissions that a new output made from an input gets: the input's
// own, as a copy gets them, on systems that have them (opaque outside the
// platform layer; on Windows a new file takes its folder's).
struct CopyPermissions {
  std::uint32_t bits = 0;
};

// Open an existing file for reading only, and tell which file it is and
// what permissions a copy of it gets (from the one status query that also
// refuses a directory). `name` ends in NUL.
bool OpenFileForReading(const char* name, FileHandle* file,
                        FileIdentity* identity, CopyPermissions* permissions);

// An open output. `identity` is that of an existing file: a new one is
// neither the input nor the console, and its status is never asked for.
struct OutputFile {
  FileHandle file{};
  bool created = false;
  FileIdentity identity;
};

// How opening an input of a batch mode (`--check`) ended: opened, or why
// not.
enum class WholeInputOpen : std::uint8_t {
  kOpened,
  kMissing,       // no such file, or a directory on the way is missing
  kNoPermission,  // the file, or a directory on the way, may not be read
  kDirectory,
  kDevice,  // a terminal, a disk, a serial line, ...
  kNameTooLong,
  kOther,  // any other failure of the system
};

// Open an existing file for reading only, to be read to its end: a regular
// file, a pipe or a FIFO (which waits for its writer). A directory or a
// device is refused, and a device is not even opened, since opening one
// can act on it (a tape rewinds, a modem line is taken). `name` ends in
// NUL; its length is the system's to judge.
WholeInputOpen OpenWholeInput(const char* name, FileHandle* file);

// The output: created new with `permissions` (from the input) when no file
// of that name exists (`created` true); otherwise the existing file is
// opened for writing without emptying it, and its identity read, so that
// the caller can first make sure it is neither the input nor the console,
// and only then call TruncateFile. A name that is a link to a missing file
// creates that file, like the shell's `>`. A regular file is locked against
// other runs of the tool for the rest of the process: one that another run
// holds is not opened (false), and that run's output is left as it is.
bool OpenOutputKeepingContent(const char* name,
                              const CopyPermissions& permissions,
                              OutputFile* output);

// Which file an open file is: one status query, asked of the file system
// itself where a cache could answer for it (a FUSE or network mount).
bool IdentityOfFile(FileHandle file, FileIdentity* identity);

// Which file a name denotes now, after following links; false when the
// name does not resolve, so that opening it fails as well or creates a new
// file. A query that fails for another reason (a failing disk) gives an
// identity whose content is kUnknown. A file is described as it shows
// once opened, where it may be (Windows opens every name for its
// attributes alone; POSIX systems a regular file for reading, a moment):
// a network server may answer for a name from a cache of its own and ask
// again only at an open. Only for decisions that the open files are
// checked against again.
bool IdentityOfName(const char* name, FileIdentity* identity);

// Empty a regular file; other files (devices, pipes) are left as they are.
// `identity` is the file's own, from OpenOutputKeepingContent.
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
