// Text on standard output, written at once with no buffer in between, so
// nothing is pending whenever and however the process ends. Only a stream
// that was open when the process started is ever written to.
#ifndef TROVEL_PLATFORM_CONSOLE_H_
#define TROVEL_PLATFORM_CONSOLE_H_

#include <string_view>

#include "platform/files.h"

namespace trovel::platform {

// Take note of standard output and standard error as the process found
// them: whether each was open, and which file it is. PrepareProcess calls
// this once, before anything is opened.
void NoteStandardStreams();

// Write the text to standard output. Failures of the console (closed, a
// pipe whose reader has gone) are not detected.
void WriteConsole(std::string_view text);

// Write the text to standard error, likewise unchecked. Used for one line
// only: the refusal of a run whose console is one of its files.
void WriteErrorStream(std::string_view text);

// Whether standard output, or standard error, is the file `file`: true only
// for a regular file, since a terminal, a pipe or a device holds no content
// that console text could damage. A stream or a file whose status could
// not be read may be any file, and is taken for it.
bool ConsoleIsFile(const FileIdentity& file);
bool ErrorStreamIsFile(const FileIdentity& file);

// Whether standard output is a regular file at all, or may be one; when it
// is not, no file of the run can be the console.
bool ConsoleIsRegularFile();

}  // namespace trovel::platform

#endif  // TROVEL_PLATFORM_CONSOLE_H_
