// The conversion run: the input copied to the output in blocks, each block
// converted in place on the way.
#ifndef TROVEL_TRANSCODE_CONVERT_FILE_H_
#define TROVEL_TRANSCODE_CONVERT_FILE_H_

#include <cstddef>
#include <cstdint>

#include "frontend/failures.h"
#include "platform/files.h"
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

// How the block loop ended: `failure` is nullptr once the whole input is
// converted, else kReadError or kWriteError; `bytes` were read and written.
struct BlocksConverted {
  const Failure* failure = nullptr;
  std::uint64_t bytes = 0;
};

// Who sees each block as it was read, before it is converted: the
// verdict of an in-place run goes on judging its file on the way.
struct BlockWatch {
  void (*see)(void* watcher, const std::uint8_t* bytes,
              std::size_t count) = nullptr;
  void* watcher = nullptr;
};

// The block loop of every conversion: read a block of the open input into
// `block` (BlockSize bytes), convert it in place, write it to the open
// output, until the input ends. A failure comes back to the caller, which
// decides what it ends: the classic run, or one file of an in-place run.
BlocksConverted ConvertBlocks(platform::FileHandle input,
                              platform::FileHandle output, std::uint8_t* block,
                              bool back, const BlockWatch& watch = {});

}  // namespace trovel

#endif  // TROVEL_TRANSCODE_CONVERT_FILE_H_
