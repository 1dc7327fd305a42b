// Console text on POSIX systems: straight to descriptor 1, and the one
// refusal line to descriptor 2.
#include "platform/console.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/identity.h"
#include "platform/posix/retry.h"

namespace trovel::platform {
namespace {

// A standard stream as the process found it; until NoteStandardStreams
// has looked, it is taken to be open and no file of the run. An open
// stream whose status cannot be read may be any file (kUnknownFile), so
// every file of the run may be it.
struct StreamAtStart {
  bool open = true;
  FileIdentity identity;
};
StreamAtStart standard_output;
StreamAtStart standard_error;

StreamAtStart Examine(int fd) {
  StreamAtStart stream;
  if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
    stream.open = false;
    return stream;
  }
  struct stat status {};
  stream.identity =
      fstat(fd, &status) == 0 ? posix::IdentityFrom(status) : kUnknownFile;
  return stream;
}

void WriteAll(int fd, std::string_view text) {
  const char* next = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t put =
        posix::RetryingOnSignal([&] { return write(fd, next, left); });
    if (put <= 0) {
      return;  // console failures are not detected
    }
    next += put;
    left -= static_cast<std::size_t>(put);
  }
}

bool StreamIsFile(const StreamAtStart& stream, const FileIdentity& file) {
  return stream.identity.regular && file.regular &&
         (!stream.identity.known || !file.known ||
          IsSameFile(stream.identity, file));
}

}  // namespace

void NoteStandardStreams() {
  standard_output = Examine(STDOUT_FILENO);
  standard_error = Examine(STDERR_FILENO);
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

bool ConsoleIsFile(const FileIdentity& file) {
  return StreamIsFile(standard_output, file);
}

bool ErrorStreamIsFile(const FileIdentity& file) {
  return StreamIsFile(standard_error, file);
}

bool ConsoleIsRegularFile() { return standard_output.identity.regular; }

}  // namespace trovel::platform
