// The security of an in-place conversion's copy while it is made: a
// protected DACL whose one entry grants the user who runs the tool all
// access, so that no other account can open the copy before it is in
// place. ReplaceFileW gives it the file's own DACL as it takes the file's
// place.
#ifndef TROVEL_PLATFORM_WINDOWS_CREATOR_ALONE_H_
#define TROVEL_PLATFORM_WINDOWS_CREATOR_ALONE_H_

#include <windows.h>

namespace trovel::platform::windows {

// The security attributes for CreateFileW, made once for the process;
// nullptr when the user of the process's token cannot be had.
SECURITY_ATTRIBUTES* CreatorAloneSecurity();

// Whether an open file (with READ_CONTROL) holds that DACL as it was
// given: a system that derives a file's security from something else
// (Wine from the POSIX mode; FAT keeps none) does not.
bool HoldsCreatorAloneSecurity(HANDLE file);

}  // namespace trovel::platform::windows

#endif  // TROVEL_PLATFORM_WINDOWS_CREATOR_ALONE_H_
