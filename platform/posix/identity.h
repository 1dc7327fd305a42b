// Which file a POSIX status describes (FileIdentity), for the file layer
// and the console alike.
#ifndef TROVEL_PLATFORM_POSIX_IDENTITY_H_
#define TROVEL_PLATFORM_POSIX_IDENTITY_H_

#include <sys/stat.h>

#include <cstdint>

#include "platform/files.h"

namespace trovel::platform::posix {

inline FileIdentity IdentityFrom(const struct stat& status) {
  FileIdentity identity;
  identity.volume = static_cast<std::uint64_t>(status.st_dev);
  identity.index = static_cast<std::uint64_t>(status.st_ino);
  identity.content = S_ISREG(status.st_mode) ? FileContent::kItsOwn
                                             : FileContent::kNoneOfItsOwn;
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
