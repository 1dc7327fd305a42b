// What the file layer and the console share on Windows: one way to tell
// which file a handle is, and one way to write all of a text or block.
#ifndef TROVEL_PLATFORM_WINDOWS_HANDLES_H_
#define TROVEL_PLATFORM_WINDOWS_HANDLES_H_

#include <windows.h>

#include <cstddef>

#include "platform/files.h"

namespace trovel::platform::windows {

// The platform layer hands handles around as integers (FileHandle).
inline HANDLE Handle(FileHandle file) {
  return reinterpret_cast<HANDLE>(file);  // NOLINT(performance-no-int-to-ptr)
}

inline FileHandle FromHandle(HANDLE handle) {
  return reinterpret_cast<FileHandle>(handle);
}

// Which file a handle is: a disk file has a volume serial number and a
// file index, whatever the name that reached it; a device or a pipe holds
// no content of its own. False when the handle cannot tell.
bool IdentityOfHandle(HANDLE handle, FileIdentity* identity);

// Whether a disk handle is a directory.
bool IsDirectory(HANDLE handle);

// Write all `count` bytes, continuing a write that stored fewer. False
// when the system reports an error or stores nothing.
bool WriteUntilDone(HANDLE handle, const void* data, std::size_t count);

}  // namespace trovel::platform::windows

#endif  // TROVEL_PLATFORM_WINDOWS_HANDLES_H_
