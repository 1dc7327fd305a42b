// Text on standard output, written at once with no buffer in between, so
// nothing is pending whenever and however the process ends. Only a stream
// that was open when the process started is ever written to.
#ifndef TROVEL_PLATFORM_CONSOLE_H_
#define TROVEL_PLATFORM_CONSOLE_H_

#include <string_view>

#include "platform/files.h"

namespace trovel::platform {

// Take note of standard output and standard error as the process found
// them: whether each was open, and which file it is (on POSIX systems a
// regular file as it shows opened anew, which a network server's own
// cache cannot answer for). PrepareProcess calls this once, before
// anything is opened.
void NoteStandardStreams();

// Write the text to standard output. Failures of the console (closed, a
// pipe whose reader has gone) are not detected.
void WriteConsole(std::string_view text);

// Write the text to standard error, likewise unchecked. Used for one line
// only: the refusal of a run whose console is one of its files.
void WriteErrorStream(std::string_view text);

// Which file standard output, and standard error, was when the process
// started (NoteStandardStreams); a stream that was closed then is no file.
// A stream that is open but cannot be examined is taken differently by
// each platform:
// - POSIX systems take it for a file of unknown kind (FileContent::
//   kUnknown), which every file of the run may be: a failing status query
//   says nothing about what the stream is.
// - Windows takes it for no file: a disk handle without a volume serial
//   number and file index cannot be compared at all, and some systems
//   (Wine) give none for every redirected standard output, so taking it
//   for any file would refuse every run whose console is redirected.
FileIdentity StandardOutputAtStart();
FileIdentity StandardErrorAtStart();

// Which file standard output is now, for the comparisons of the open files
// once the banner is in it: where files are told apart by their attributes
// (IsSameFile on a FUSE mount), the banner has changed the console's. POSIX
// systems ask again where standard output was a regular file at start, the
// one status query this adds to a run; otherwise, and on Windows, whose
// identities hold no attributes, it is the identity at start.
FileIdentity StandardOutputNow();

}  // namespace trovel::platform

#endif  // TROVEL_PLATFORM_CONSOLE_H_
