// Replacing a file by a finished copy of it, the calls of an in-place
// conversion: the file opened with its directory, the copy made beside it
// under a name of its own, given the file's owner, group, extended
// attributes, mode and times, flushed, and renamed over the file. Every
// call tells success or failure and never ends the run: what a failure
// means for the file is decided in transcode/in_place/.
#ifndef TROVEL_PLATFORM_REPLACE_H_
#define TROVEL_PLATFORM_REPLACE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace trovel::platform {

inline constexpr FileHandle kNoFile = -1;

// The copy's name: a dot, the file's own name (cut to fit the file
// system's 255 bytes), this mark and six letters or digits, as in
// `.LETTER.TXT.trovel-a81Kz0`. Only a killed run leaves one behind.
inline constexpr std::string_view kCopyNameMark = ".trovel-";
inline constexpr std::size_t kCopyNameSuffixLength = 6;

// The six letters or digits of a copy's name, drawn from `state`, which
// moves on. They need not be secret: the copy is created exclusively, and
// a name that is taken gets new ones.
inline std::string NextCopySuffix(std::uint64_t* state) {
  constexpr std::string_view kLetters =
      "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::string suffix;
  for (std::size_t i = 0; i < kCopyNameSuffixLength; ++i) {
    *state = *state * 6364136223846793005u + 1442695040888963407u;
    suffix +=
        kLetters[static_cast<std::size_t>((*state >> 33) % kLetters.size())];
  }
  return suffix;
}

// What replacing must keep of a file, and what must not change while it
// is read: the identity and attributes of its status (on Windows too),
// and the time it was last read.
struct ReplacedStatus {
  FileIdentity identity;
  std::int64_t accessed_ns = 0;
};

// How opening a named file to replace it ended. Only a regular file is
// opened; a name that is a link, a directory, a FIFO, a device or a
// socket is only looked at.
enum class OpenedToReplace : std::uint8_t {
  kOpened,
  kMissing,     // no such file, or a part of its path is missing
  kCannotOpen,  // there, but it cannot be read or examined
  kDirectory,
  kSymbolicLink,  // the name itself: neither it nor its target is opened
  kOtherKind,     // a FIFO, a device, a socket
  kHeldOpen,      // Windows: another program holds it without sharing
};

// A regular file open for reading, with what its replacement needs.
struct FileToReplace {
  FileHandle file = kNoFile;
  FileHandle directory = kNoFile;  // POSIX: its directory, open
  std::string name;  // POSIX: its name in that directory; Windows: as given
  ReplacedStatus status;  // at its open
};

OpenedToReplace OpenFileToReplace(const char* name, FileToReplace* file);

// Takes the lock that the classic form takes on its output, for the rest
// of the process: false when another run of the tool holds the file. A
// file system that cannot lock leaves the file unlocked (true).
bool HoldAgainstOtherRuns(const FileToReplace& file);

// The open file's status now.
bool StatusNow(const FileToReplace& file, ReplacedStatus* status);

// Whether the file's name still reaches the file that was opened.
bool NameStillReaches(const FileToReplace& file);

// Back to the file's first byte, for the pass that converts it.
bool Rewind(const FileToReplace& file);

void CloseFileToReplace(FileToReplace* file);

// The copy beside a file, open for writing.
struct CopyBeside {
  FileHandle file = kNoFile;
  std::string name;  // POSIX: in the file's directory; Windows: as a path
};

// Creates the copy, exclusively, readable and writable by its creator
// alone (on Windows by a protected DACL, where the file system keeps the
// security it is given). From here until it is renamed or removed, a
// keyboard break removes it before the process ends.
bool CreateCopyBeside(const FileToReplace& file, CopyBeside* copy);

// The file's owner and group for the copy; false when the system refuses
// them (a user who may not give a file away). Windows: ReplaceFileW keeps
// the file's own security.
bool GiveOwnerAndGroup(const FileToReplace& file, const CopyBeside& copy);

// Every extended attribute of the file (POSIX ACLs are among them) on the
// copy, and none that the copy got by itself (a directory's default
// ACL); false when one cannot be read or set. Windows: ReplaceFileW keeps
// them.
bool CopyExtendedAttributes(const FileToReplace& file, const CopyBeside& copy);

// The file's permission bits and its access and modification times.
bool GiveModeAndTimes(const FileToReplace& file, const CopyBeside& copy);

// The copy's status, to check what it was given.
bool StatusOfCopy(const CopyBeside& copy, ReplacedStatus* status);

// The copy's bytes on the disk.
bool FlushCopy(const CopyBeside& copy);

// Renames the copy over the file (on Windows with ReplaceFileW, which
// keeps the file's attributes and security), closing the copy; after
// true, the name is the converted file. The file stays open on POSIX.
bool PutCopyInPlace(FileToReplace* file, CopyBeside* copy);

// The rename on the disk: the file's directory flushed.
bool FlushDirectory(const FileToReplace& file);

// Closes and removes a copy that is not put in place.
void RemoveCopy(const FileToReplace& file, CopyBeside* copy);

}  // namespace trovel::platform

#endif  // TROVEL_PLATFORM_REPLACE_H_
