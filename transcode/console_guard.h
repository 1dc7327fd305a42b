// Console text never lands in a file of the run: when standard output is
// the input or an existing output (`>> in.txt`, `> out.txt` with out.txt
// named as the output, a link, another path), the banner or an error line
// would change the input or end up inside a file the run keeps. Such a
// run is refused with error 3 before anything is printed: standard output
// gets nothing, and the error line goes to standard error unless that is
// one of the run's files too.
#ifndef TROVEL_TRANSCODE_CONSOLE_GUARD_H_
#define TROVEL_TRANSCODE_CONSOLE_GUARD_H_

#include <cstddef>
#include <initializer_list>

#include "platform/files.h"
#include "transcode/file_name.h"

namespace trovel {

// Whether two files may be one file that holds content of its own: the
// rule that keeps console text out of every file of the run, alike on
// every platform. A file whose kind is unknown may be any such file.
bool MayBeOneFile(const platform::FileIdentity& first,
                  const platform::FileIdentity& second);

// The check by name, before the banner: the input and an existing output
// as their names denote them now, against standard output as the process
// found it. A console that is a terminal, a pipe or a device holds no
// content, and then nothing is asked. ConvertFile checks the open files
// again (RefuseIfConsoleIsAny), so a name that changes meanwhile is still
// caught before the output is emptied or written.
void RefuseConsoleOnRunFile(const FileName& in_file_name,
                            const FileName& out_file_name);

// The check on files of the run already open: refused when `console` may
// be any of them. `console` is standard output as it is once the banner is
// in it (platform::StandardOutputNow), not as the process found it: where
// files are compared by their attributes, the banner has changed the
// console's own.
void RefuseIfConsoleIsAny(const platform::FileIdentity& console,
                          std::initializer_list<platform::FileIdentity> files);

}  // namespace trovel

#endif  // TROVEL_TRANSCODE_CONSOLE_GUARD_H_
