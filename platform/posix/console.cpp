// Console text on POSIX systems: straight to descriptor 1, and the one
// refusal line to descriptor 2.
#include "platform/console.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/fresh_status.h"
#include "platform/posix/identity.h"
#include "platform/posix/retry.h"
#include "platform/posix/write_until_done.h"

namespace trovel::platform {
namespace {

// A standard stream as the process found it; until NoteStandardStreams
// has looked, it is taken to be open and no file of the run. An open
// stream whose status cannot be read may be any file, so every file of the
// run may be it.
struct StreamAtStart {
  bool open = true;
  FileIdentity identity;
};
StreamAtStart standard_output;
StreamAtStart standard_error;

// Which file an open stream is, asked of its file system itself, as the
// run's files are (fresh_status.h), but straight from the system: a fault
// planted in the file layer's calls must never change what the console is.
FileIdentity IdentityOfStream(int fd) {
  struct stat status {};
  const bool known = posix::FreshStatus(
      [fd](struct statx* fresh) {
        return posix::KernelStatx(fd, "", posix::kFreshOfOpenFile,
                                  posix::kStatusFields, fresh);
      },
      [fd](struct stat* plain) { return fstat(fd, plain); }, &status);
  return known ? posix::IdentityFrom(status, fd) : posix::UnknownIdentity();
}

// A regular file's identity as a new open of it shows. A network server
// may answer for an open file, as for a name, from a cache of its own
// (sshfs, until it opens the file again or it is written through that
// open file), so a console opened before the file was changed through
// another name (`exec >> log.txt`) would show it older than the run's
// names, which are asked as they are opened. The stream's own file is
// opened again through /proc for reading, a moment; where it cannot be
// (no /proc, no read permission), the stream's own status stands.
FileIdentity IdentityOnReopening(int fd, const FileIdentity& own) {
  char path[] = "/proc/self/fd/N";  // a standard stream's: one digit
  path[sizeof path - 2] = static_cast<char>('0' + fd);
  const int again = posix::RetryingOnSignal(
      [&] { return open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); });
  if (again < 0) {
    return own;
  }
  FileIdentity identity = IdentityOfStream(again);
  close(again);
  identity.open_on_volume = fd;  // the stream, which stays open
  return identity;
}

// `reopen`: a regular file is opened again for its status (above).
StreamAtStart Examine(int fd, bool reopen) {
  StreamAtStart stream;
  if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
    stream.open = false;
    return stream;
  }
  stream.identity = IdentityOfStream(fd);
  if (reopen && stream.identity.content == FileContent::kItsOwn) {
    stream.identity = IdentityOnReopening(fd, stream.identity);
  }
  return stream;
}

void WriteAll(int fd, std::string_view text) {
  // Console failures are not detected.
  posix::WriteUntilDone(
      [fd](const char* next, std::size_t left) {
        return write(fd, next, left);
      },
      text.data(), text.size());
}

}  // namespace

// Standard error is compared with the run's files only once standard
// output may be one of them, so only then is its file opened again.
void NoteStandardStreams() {
  standard_output = Examine(STDOUT_FILENO, true);
  standard_error = Examine(STDERR_FILENO, standard_output.identity.content !=
                                              FileContent::kNoneOfItsOwn);
}

void WriteConsole(std::string_view text) {
  if (standard_output.open) {
    WriteAll(STDOUT_FILENO, text);
  }
}

void WriteErrorStream(std::string_view text) {
  if (standard_error.open) {
    WriteAll(STDERR_FILENO, text);
  }
}

FileIdentity StandardOutputAtStart() { return standard_output.identity; }

FileIdentity StandardErrorAtStart() { return standard_error.identity; }

// A stream that was a terminal, a pipe or a device at start is that still,
// and one whose status could not be read then stays unknown: only a
// regular file is asked again.
FileIdentity StandardOutputNow() {
  if (standard_output.identity.content != FileContent::kItsOwn) {
    return standard_output.identity;
  }
  return IdentityOfStream(STDOUT_FILENO);
}

}  // namespace trovel::platform
