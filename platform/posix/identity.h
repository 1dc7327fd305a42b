// Which file a POSIX status describes (FileIdentity), for the file layer
// and the console alike.
#ifndef TROVEL_PLATFORM_POSIX_IDENTITY_H_
#define TROVEL_PLATFORM_POSIX_IDENTITY_H_

#include <sys/stat.h>

#include <cstdint>

#include "platform/files.h"

namespace trovel::platform::posix {

inline std::int64_t Nanoseconds(const struct timespec& time) {
  constexpr std::int64_t kPerSecond = 1000000000;
  return static_cast<std::int64_t>(time.tv_sec) * kPerSecond +
         static_cast<std::int64_t>(time.tv_nsec);
}

// `open_on_volume`: the descriptor that `status` is of, or
// kNoFileOnTheVolume for a status asked by name.
inline FileIdentity IdentityFrom(const struct stat& status,
                                 FileHandle open_on_volume) {
  FileIdentity identity;
  identity.volume = static_cast<std::uint64_t>(status.st_dev);
  identity.index = static_cast<std::uint64_t>(status.st_ino);
  identity.content = S_ISREG(status.st_mode) ? FileContent::kItsOwn
                                             : FileContent::kNoneOfItsOwn;
  FileAttributes& attributes = identity.attributes;
  attributes.size = static_cast<std::uint64_t>(status.st_size);
  attributes.modified_ns = Nanoseconds(status.st_mtim);
  attributes.changed_ns = Nanoseconds(status.st_ctim);
  attributes.mode = static_cast<std::uint32_t>(status.st_mode);
  attributes.owner = static_cast<std::uint32_t>(status.st_uid);
  attributes.group = static_cast<std::uint32_t>(status.st_gid);
  attributes.links = static_cast<std::uint64_t>(status.st_nlink);
  identity.open_on_volume = open_on_volume;
  return identity;
}

// The identity of a file whose status could not be read.
inline FileIdentity UnknownIdentity() {
  FileIdentity identity;
  identity.content = FileContent::kUnknown;
  return identity;
}

}  // namespace trovel::platform::posix

#endif  // TROVEL_PLATFORM_POSIX_IDENTITY_H_
