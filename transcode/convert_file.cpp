#include "transcode/convert_file.h"

#include <cstdint>

#include "frontend/messages.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "transcode/kernels.h"

namespace trovel {
namespace {

using platform::FileHandle;

FileHandle OpenInput(const std::string& name) {
  FileHandle input{};
  if (name.size() > MaxFileNameLength ||
      !platform::OpenFileForReading(name, &input)) {
    ReportError(kCantOpenInput);
  }
  return input;
}

// The output is opened without emptying it and compared with the open
// input first: when both are one file (the same name, a link, another
// path), emptying it would destroy the input before it is read. Comparing
// the open files rather than the names leaves no moment in which a name
// could change between the check and the create.
FileHandle CreateOutput(const std::string& name, FileHandle input) {
  FileHandle output{};
  if (name.size() > MaxFileNameLength ||
      !platform::OpenFileForWritingKeepingContent(name, &output) ||
      platform::IsSameFile(input, output) || !platform::TruncateFile(output)) {
    ReportError(kCantWriteOutput);
  }
  return output;
}

// The block loop stops when the read position has reached the size the
// input reports now. An input that reports no size (a pipe, a device, a
// /proc file) is read until a read brings nothing; so is one that shrinks.
// The read position is the count of bytes read so far: this run opened the
// input, at its start, and only these reads move it. Counting it here saves
// asking the system for it, one call in every block.
bool InputEnded(FileHandle input, std::size_t bytes_read,
                std::uint64_t position) {
  if (bytes_read == 0) {
    return true;
  }
  platform::InputExtent extent;
  if (!platform::QueryInputExtent(input, &extent)) {
    ReportError(kReadError);
  }
  return extent.has_size && position >= extent.size;
}

void ConvertBlocks(FileHandle input, FileHandle output, std::uint8_t* block,
                   bool back) {
  // The converter is picked once, before the first block.
  const ConverterKernel& kernel = ChosenKernel();
  const BlockConverter convert = back ? kernel.win2dos : kernel.dos2win;
  std::size_t count = 0;
  std::uint64_t position = 0;
  do {
    if (!platform::ReadBlock(input, block, BlockSize, &count)) {
      ReportError(kReadError);
    }
    position += count;
    convert(block, count);
    if (!platform::WriteBlock(output, block, count)) {
      ReportError(kWriteError);
    }
  } while (!InputEnded(input, count, position));
}

}  // namespace

void ConvertFile(const std::string& in_file_name,
                 const std::string& out_file_name, bool back) {
  std::uint8_t* const BlockBuffer = platform::AcquireBlock(BlockSize);
  if (BlockBuffer == nullptr) {
    ReportError(kNotEnoughMemory);
  }
  const FileHandle input = OpenInput(in_file_name);
  const FileHandle output = CreateOutput(out_file_name, input);

  ConvertBlocks(input, output, BlockBuffer, back);

  platform::ReleaseBlock(BlockBuffer);
  platform::CloseFile(input);  // a read-only file: nothing can be lost
  // Some file systems (network shares, quotas) find only at the close that
  // the data did not fit.
  if (!platform::CloseFile(output)) {
    ReportError(kWriteError);
  }
}

}  // namespace trovel
