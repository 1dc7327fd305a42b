// The conversion run: the input copied to the output in blocks, each block
// converted in place on the way.
#ifndef TROVEL_TRANSCODE_CONVERT_FILE_H_
#define TROVEL_TRANSCODE_CONVERT_FILE_H_

#include <cstddef>
#include <string>

namespace trovel {

// One fixed buffer of this size serves the whole run.
inline constexpr std::size_t BlockSize = 32768;

// The longest file name, in bytes, that is opened or created. A longer one
// is refused, never cut: a cut name would be another file.
inline constexpr std::size_t MaxFileNameLength = 255;

// Convert the whole input into a new output, Win2Dos when `back`, else
// Dos2Win. Returns once both files are closed; every failure ends the run
// through ReportError (errors 1 to 5).
void ConvertFile(const std::string& in_file_name,
                 const std::string& out_file_name, bool back);

}  // namespace trovel

#endif  // TROVEL_TRANSCODE_CONVERT_FILE_H_
