// Files on POSIX systems: plain descriptors, no user-space buffer, so what
// a write call stored is in the file even if the process ends right after.
// Every system call goes through the table of system_calls.h.
#include "platform/files.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/descriptors.h"
#include "platform/posix/fresh_status.h"
#include "platform/posix/identity.h"
#include "platform/posix/retry.h"
#include "platform/posix/system_calls.h"
#include "platform/posix/write_until_done.h"

namespace trovel::platform {
namespace {

using posix::AboveStandardStreams;
using posix::ActiveSystemCalls;
using posix::HeldByAnotherRun;
using posix::IdentityFrom;
using posix::RetryingOnSignal;

int Descriptor(FileHandle file) { return static_cast<int>(file); }

// The size query of the block loop: the kernel's own answer, which the
// reads themselves go by. It decides no question of which file is which.
bool StatusOf(FileHandle file, struct stat* status) {
  return ActiveSystemCalls().fstat(Descriptor(file), status) == 0;
}

// Every status that IsSameFile or the console's rule compares is asked of
// the file system itself (fresh_status.h).
bool FreshStatusOf(FileHandle file, struct stat* status) {
  const int fd = Descriptor(file);
  return posix::FreshStatus(
      [fd](struct statx* fresh) {
        return ActiveSystemCalls().statx(fd, "", posix::kFreshOfOpenFile,
                                         posix::kStatusFields, fresh);
      },
      [fd](struct stat* plain) { return ActiveSystemCalls().fstat(fd, plain); },
      status);
}

bool FreshStatusOfName(const char* name, struct stat* status) {
  return posix::FreshStatus(
      [name](struct statx* fresh) {
        return ActiveSystemCalls().statx(AT_FDCWD, name, posix::kFreshByName,
                                         posix::kStatusFields, fresh);
      },
      [name](struct stat* plain) {
        return ActiveSystemCalls().stat(name, plain);
      },
      status);
}

// Sizes, file numbers, block counts and times are 64 bits wide (on 32-bit
// Linux through _FILE_OFFSET_BITS=64 and _TIME_BITS=64, CMakeLists.txt),
// so no status query fails with EOVERFLOW because a file is past 2 GiB or
// dated after 2038.
static_assert(sizeof(off_t) >= 8 && sizeof(ino_t) >= 8 &&
                  sizeof(blkcnt_t) >= 8 && sizeof(time_t) >= 8,
              "status fields of 32 bits: large or late files would fail");

// The failures of a by-name query that the open of the same name meets as
// well: no such file, a part that is no directory or cannot be searched, a
// name too long, a loop of links. Any other (EIO from a failing disk or a
// network file system) says nothing about the file. EOVERFLOW, the one
// failure of a query that means "too large", cannot come (above).
bool NameDoesNotResolve(int error) {
  return error == ENOENT || error == ENOTDIR || error == EACCES ||
         error == ENAMETOOLONG || error == ELOOP;
}

// Opens `name`, retrying the open that a signal interrupted, and moves the
// descriptor above the standard streams.
int OpenAboveStandardStreams(const char* name, int flags, mode_t mode) {
  return AboveStandardStreams(RetryingOnSignal(
      [&] { return ActiveSystemCalls().open(name, flags, mode); }));
}

// A regular file's status by name replaced with that of the file opened a
// moment for reading: false when that open file's status cannot be read.
// A server may answer for a name from a cache of its own, however the
// kernel asks (sshfs for 20 seconds), and asks the file itself again at
// an open. Only a name that showed a regular file is opened, so a device
// is not; should the name have become a FIFO or a terminal meanwhile, the
// open neither waits nor takes it (O_NONBLOCK, O_NOCTTY). A name that
// cannot be opened so (no read permission) keeps its status by name.
bool StatusOnOpening(const char* name, struct stat* status) {
  const int fd = OpenAboveStandardStreams(
      name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  if (fd < 0) {
    return true;
  }
  const bool known = FreshStatusOf(fd, status);
  ActiveSystemCalls().close(fd);
  return known;
}

bool SameAttributes(const FileAttributes& first, const FileAttributes& second) {
  return first.size == second.size && first.modified_ns == second.modified_ns &&
         first.changed_ns == second.changed_ns && first.mode == second.mode &&
         first.owner == second.owner && first.group == second.group &&
         first.links == second.links;
}

// Whether the volume of two files (one volume) may be a FUSE mount, whose
// inode numbers may be those of paths, not of files. FUSE_SUPER_MAGIC
// cannot tell a mount that numbers by path from one that gives the real
// numbers (`use_ino`), so both count. A query that fails, or an identity
// with no open file to ask, may be either.
bool MayNumberFilesByPath(const FileIdentity& first,
                          const FileIdentity& second) {
  const FileHandle open = first.open_on_volume != kNoFileOnTheVolume
                              ? first.open_on_volume
                              : second.open_on_volume;
  if (open == kNoFileOnTheVolume) {
    return true;
  }
  struct statfs file_system {};
  if (RetryingOnSignal([&] {
        return ActiveSystemCalls().fstatfs(Descriptor(open), &file_system);
      }) != 0) {
    return true;
  }
  return file_system.f_type == FUSE_SUPER_MAGIC;
}

// A copy gets the input's permission bits, as `cp` gives them, without the
// set-id and sticky bits, and with write for the owner, so that the next
// run can replace an output made from a read-only input. The kernel then
// removes the umask (or applies the directory's default ACL). A pipe, a
// FIFO or a device as input gives ordinary permissions.
mode_t PermissionsOfACopy(const struct stat& input) {
  constexpr mode_t kOrdinaryPermissions = 0666;
  return S_ISREG(input.st_mode) ? (input.st_mode & 0777) | S_IWUSR
                                : kOrdinaryPermissions;
}

WholeInputOpen WhyNotOpened(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return WholeInputOpen::kMissing;
    case EACCES:
    case EPERM:
      return WholeInputOpen::kNoPermission;
    case ENAMETOOLONG:
      return WholeInputOpen::kNameTooLong;
    case EISDIR:
      return WholeInputOpen::kDirectory;
    default:
      return WholeInputOpen::kOther;
  }
}

// A kind of file that a whole-input mode refuses, or kOpened.
WholeInputOpen RefusedKind(const struct stat& status) {
  if (S_ISDIR(status.st_mode)) {
    return WholeInputOpen::kDirectory;
  }
  if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) {
    return WholeInputOpen::kDevice;
  }
  return WholeInputOpen::kOpened;
}

}  // namespace

// Any kind of file matches by device and inode, so a FIFO or a device
// named twice is one file too.
//
// Two files with content of their own on one FUSE mount are also taken
// for one file when they agree in every attribute (size, modification and
// change times to the nanosecond, mode, owner, group and link count):
// libfuse's high-level interface without `use_ino` numbers every path
// apart, as share mounts do, so a hard link or another letter case of the
// same file shows another inode number. The file system is asked (one
// fstatfs of an open file on the volume, of either identity) only once the
// two agree in all else, so a run on a local file system makes no extra
// call; a query that fails is taken for FUSE. Two distinct files that
// agree in all of it are refused too: a false match only refuses. The
// attributes compared are the file system's own, not the kernel's cache
// of them (FreshStatusOf): on a mount that keeps attributes, one name
// would otherwise show the file older than another.
bool IsSameFile(const FileIdentity& first, const FileIdentity& second) {
  if (first.volume != second.volume) {
    return false;
  }
  if (first.index == second.index) {
    return true;
  }
  return first.content == FileContent::kItsOwn &&
         second.content == FileContent::kItsOwn &&
         SameAttributes(first.attributes, second.attributes) &&
         MayNumberFilesByPath(first, second);
}

bool OpenFileForReading(const char* name, FileHandle* file,
                        FileIdentity* identity, CopyPermissions* permissions) {
  const int fd = OpenAboveStandardStreams(name, O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) {
    return false;
  }
  struct stat status {};
  if (!FreshStatusOf(fd, &status) || S_ISDIR(status.st_mode)) {
    ActiveSystemCalls().close(fd);
    return false;
  }
  *file = fd;
  *identity = IdentityFrom(status, fd);
  permissions->bits = PermissionsOfACopy(status);
  return true;
}

// The name is asked first, so that a device is never opened; the open
// file is asked again, since the name may have changed in between.
WholeInputOpen OpenWholeInput(const char* name, FileHandle* file) {
  struct stat status {};
  if (ActiveSystemCalls().stat(name, &status) != 0) {
    return WhyNotOpened(errno);
  }
  if (const WholeInputOpen refused = RefusedKind(status);
      refused != WholeInputOpen::kOpened) {
    return refused;
  }
  const int fd = OpenAboveStandardStreams(name, O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) {
    return WhyNotOpened(errno);
  }
  WholeInputOpen outcome = WholeInputOpen::kOther;
  if (StatusOf(fd, &status)) {
    outcome = RefusedKind(status);
  }
  if (outcome != WholeInputOpen::kOpened) {
    ActiveSystemCalls().close(fd);
    return outcome;
  }
  *file = fd;
  return outcome;
}

// O_EXCL first: a file made here is new, so it is neither the input nor
// the console, and nothing needs to be asked about it. A name that exists
// is opened as it is and left for the caller to compare. That open keeps
// O_CREAT, so that the kernel's guards for sticky directories
// (fs.protected_regular, fs.protected_fifos) refuse another user's file or
// FIFO there, as they refuse the shell's `>`; a name that is a link to a
// missing file is created through the link by the same open, and compared
// all the same, since the link could have been changed meanwhile.
bool OpenOutputKeepingContent(const char* name,
                              const CopyPermissions& permissions,
                              OutputFile* output) {
  const auto mode = static_cast<mode_t>(permissions.bits);
  int fd = OpenAboveStandardStreams(
      name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  output->created = fd >= 0;
  if (fd < 0 && errno == EEXIST) {
    fd = OpenAboveStandardStreams(name, O_WRONLY | O_CREAT | O_CLOEXEC, mode);
  }
  if (fd < 0) {
    return false;
  }
  // A file that O_EXCL made is a regular file, and nothing else needs it.
  if (!output->created && !IdentityOfFile(fd, &output->identity)) {
    ActiveSystemCalls().close(fd);  // cannot tell: never risk the input
    return false;
  }
  const bool regular =
      output->created || output->identity.content == FileContent::kItsOwn;
  if (regular && HeldByAnotherRun(fd)) {
    ActiveSystemCalls().close(fd);
    return false;
  }
  output->file = fd;
  return true;
}

bool IdentityOfFile(FileHandle file, FileIdentity* identity) {
  struct stat status {};
  if (!FreshStatusOf(file, &status)) {
    return false;
  }
  *identity = IdentityFrom(status, file);
  return true;
}

bool IdentityOfName(const char* name, FileIdentity* identity) {
  struct stat status {};
  if (!FreshStatusOfName(name, &status)) {
    if (NameDoesNotResolve(errno)) {
      return false;
    }
    *identity = posix::UnknownIdentity();  // cannot tell: never risk the input
    return true;
  }
  if (S_ISREG(status.st_mode) && !StatusOnOpening(name, &status)) {
    *identity = posix::UnknownIdentity();
    return true;
  }
  *identity = IdentityFrom(status, kNoFileOnTheVolume);
  return true;
}

bool TruncateFile(FileHandle file, const FileIdentity& identity) {
  if (identity.content != FileContent::kItsOwn) {
    return true;
  }
  return RetryingOnSignal([&] {
           return ActiveSystemCalls().ftruncate(Descriptor(file), 0);
         }) == 0;
}

bool ReadBlock(FileHandle file, std::uint8_t* block, std::size_t capacity,
               std::size_t* count) {
  const ssize_t got = RetryingOnSignal([&] {
    return ActiveSystemCalls().read(Descriptor(file), block, capacity);
  });
  if (got < 0) {
    return false;
  }
  *count = static_cast<std::size_t>(got);
  return true;
}

bool WriteBlock(FileHandle file, const std::uint8_t* block, std::size_t count) {
  return posix::WriteUntilDone(
      [file](const char* next, std::size_t left) {
        return ActiveSystemCalls().write(Descriptor(file), next, left);
      },
      block, count);
}

bool QueryInputExtent(FileHandle file, InputExtent* extent) {
  struct stat status {};
  if (!StatusOf(file, &status)) {
    return false;
  }
  if (!S_ISREG(status.st_mode) || status.st_size <= 0) {
    *extent = InputExtent{};
    return true;
  }
  extent->has_size = true;
  extent->size = static_cast<std::uint64_t>(status.st_size);
  return true;
}

bool CloseFile(FileHandle file) {
  // Not retried on EINTR: on Linux the descriptor is gone either way.
  return ActiveSystemCalls().close(Descriptor(file)) == 0;
}

}  // namespace trovel::platform
