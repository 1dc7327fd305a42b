// The conversion run: the input copied to the output in blocks, each block
// converted in place on the way.
#ifndef TROVEL_TRANSCODE_CONVERT_FILE_H_
#define TROVEL_TRANSCODE_CONVERT_FILE_H_

#include <cstddef>

#include "transcode/file_name.h"

namespace trovel {

// One fixed buffer of this size serves the whole run.
inline constexpr std::size_t BlockSize = 32768;

// Convert the whole input into a new output, Win2Dos when `back`, else
// Dos2Win. Returns once both files are closed; every failure ends the run
// through ReportError (errors 1 to 5). Every question that can refuse the
// run is asked before the output is created or emptied, so errors 1 to 3
// leave no file behind.
void ConvertFile(const FileName& in_file_name, const FileName& out_file_name,
                 bool back);

}  // namespace trovel

#endif  // TROVEL_TRANSCODE_CONVERT_FILE_H_
