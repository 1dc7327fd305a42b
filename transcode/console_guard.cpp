#include "transcode/console_guard.h"

#include "frontend/failures.h"
#include "platform/console.h"

namespace trovel {
namespace {

using platform::FileContent;
using platform::FileIdentity;

// The input and an existing output, as far as they are known.
struct RunFiles {
  FileIdentity identities[2];
  std::size_t count = 0;

  const FileIdentity* begin() const { return identities; }
  const FileIdentity* end() const { return identities + count; }
};

template <typename Files>
bool MayBeAny(const FileIdentity& stream, const Files& files) {
  for (const FileIdentity& file : files) {
    if (MayBeOneFile(stream, file)) {
      return true;
    }
  }
  return false;
}

// The error stream's case is worked out here alone: the error line goes
// nowhere when standard error may be one of the files too.
template <typename Files>
void RefuseIfConsoleIsAnyOf(const FileIdentity& console, const Files& files) {
  if (MayBeAny(console, files)) {
    ReportErrorAside(kCantWriteOutput,
                     MayBeAny(platform::StandardErrorAtStart(), files));
  }
}

// Adds the file that `name` denotes now, when it denotes one.
void AddNamedFile(const FileName& name, RunFiles* files) {
  if (!name.too_long &&
      platform::IdentityOfName(name.bytes, &files->identities[files->count])) {
    ++files->count;
  }
}

}  // namespace

bool MayBeOneFile(const FileIdentity& first, const FileIdentity& second) {
  if (first.content == FileContent::kNoneOfItsOwn ||
      second.content == FileContent::kNoneOfItsOwn) {
    return false;
  }
  return first.content == FileContent::kUnknown ||
         second.content == FileContent::kUnknown ||
         platform::IsSameFile(first, second);
}

void RefuseConsoleOnRunFile(const FileName& in_file_name,
                            const FileName& out_file_name) {
  if (platform::StandardOutputAtStart().content == FileContent::kNoneOfItsOwn) {
    return;  // a terminal, a pipe, a device: the run asks nothing more
  }
  RunFiles files;
  AddNamedFile(in_file_name, &files);
  AddNamedFile(out_file_name, &files);
  RefuseIfConsoleIsAnyOf(platform::StandardOutputAtStart(), files);
}

void RefuseIfConsoleIsAny(const FileIdentity& console,
                          std::initializer_list<FileIdentity> files) {
  RefuseIfConsoleIsAnyOf(console, files);
}

}  // namespace trovel
