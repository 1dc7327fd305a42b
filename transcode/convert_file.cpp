#include "transcode/convert_file.h"

#include <cstdint>

#include "frontend/failures.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "transcode/console_guard.h"
#include "transcode/kernels/kernels.h"

namespace trovel {
namespace {

using platform::FileHandle;
using platform::FileIdentity;

struct OpenInput {
  FileHandle file{};
  FileIdentity identity;
  platform::CopyPermissions permissions;
};

// The input's identity comes from the status query of its open: asking
// again later could fail after the output exists. It is compared with the
// console before the output is created, so a refusal leaves no file.
OpenInput OpenTheInput(const FileName& name, const FileIdentity& console) {
  OpenInput input;
  if (name.too_long ||
      !platform::OpenFileForReading(name.bytes, &input.file, &input.identity,
                                    &input.permissions)) {
    ReportError(kCantOpenInput);
  }
  RefuseIfConsoleIsAny(console, {input.identity});
  return input;
}

// A file that did not exist is created and used as it is: it is new, so
// it can be neither the input nor the console. A file that exists is
// opened without emptying it and compared with the open input and the
// console first: when it is one of them (the same name, a link, another
// path), emptying it would destroy the input before it is read, or the
// console's text would. Comparing the open files rather than the names
// leaves no moment in which a name could change between the check and
// the use.
FileHandle CreateOutput(const FileName& name, const OpenInput& input,
                        const FileIdentity& console) {
  platform::OutputFile output;
  if (name.too_long || !platform::OpenOutputKeepingContent(
                           name.bytes, input.permissions, &output)) {
    ReportError(kCantWriteOutput);
  }
  if (output.created) {
    return output.file;
  }
  RefuseIfConsoleIsAny(console, {input.identity, output.identity});
  if (platform::IsSameFile(input.identity, output.identity) ||
      !platform::TruncateFile(output.file, output.identity)) {
    ReportError(kCantWriteOutput);
  }
  return output.file;
}

// The block loop stops when the read position has reached the size the
// input reports. An input that reports no size (a pipe, a device, a /proc
// file) is read until a read brings nothing; so is one that shrinks.
//
// The read position is the count of bytes read so far: this run opened the
// input, at its start, and only these reads move it. The size is asked for
// again only once the position has reached the size last reported: before
// that the answer cannot end the loop unless the file shrank below the
// position, and then the next read brings nothing and ends it with the same
// bytes written. A file that grows is still read to its new end. This
// saves a system call in every block.
struct EndOfInput {
  std::uint64_t position = 0;
  platform::InputExtent last_reported;
};

// What follows a block: more, the end, or a size that cannot be asked
// for, which is a read error.
enum class AfterBlock { kMore, kEnd, kSizeUnknown };

AfterBlock WhatFollows(FileHandle input, std::size_t bytes_read,
                       EndOfInput* end) {
  if (bytes_read == 0) {
    return AfterBlock::kEnd;
  }
  end->position += bytes_read;
  if (end->last_reported.has_size && end->position < end->last_reported.size) {
    return AfterBlock::kMore;
  }
  platform::InputExtent now;
  if (!platform::QueryInputExtent(input, &now)) {
    return AfterBlock::kSizeUnknown;
  }
  end->last_reported = now;
  return now.has_size && end->position >= now.size ? AfterBlock::kEnd
                                                   : AfterBlock::kMore;
}

}  // namespace

BlocksConverted ConvertBlocks(FileHandle input, FileHandle output,
                              std::uint8_t* block, bool back,
                              const BlockWatch& watch) {
  // The converter is picked once, before the first block.
  const ConverterKernel& kernel = ChosenKernel();
  const BlockConverter convert = back ? kernel.win2dos : kernel.dos2win;
  BlocksConverted converted;
  EndOfInput end;
  for (;;) {
    std::size_t count = 0;
    if (!platform::ReadBlock(input, block, BlockSize, &count)) {
      converted.failure = &kReadError;
      return converted;
    }
    if (watch.see != nullptr) {
      watch.see(watch.watcher, block, count);
    }
    convert(block, count);
    if (!platform::WriteBlock(output, block, count)) {
      converted.failure = &kWriteError;
      return converted;
    }
    converted.bytes += count;
    switch (WhatFollows(input, count, &end)) {
      case AfterBlock::kMore:
        break;
      case AfterBlock::kEnd:
        return converted;
      case AfterBlock::kSizeUnknown:
        converted.failure = &kReadError;
        return converted;
    }
  }
}

void ConvertFile(const FileName& in_file_name, const FileName& out_file_name,
                 bool back) {
  std::uint8_t* const BlockBuffer = platform::AcquireBlock(BlockSize);
  if (BlockBuffer == nullptr) {
    ReportError(kNotEnoughMemory);
  }
  // Standard output as it is now that the banner is in it, asked once for
  // both checks of the open files: nothing is printed between them.
  const FileIdentity console = platform::StandardOutputNow();
  const OpenInput input = OpenTheInput(in_file_name, console);
  const FileHandle output = CreateOutput(out_file_name, input, console);

  if (const BlocksConverted converted =
          ConvertBlocks(input.file, output, BlockBuffer, back);
      converted.failure != nullptr) {
    ReportError(*converted.failure);
  }

  platform::ReleaseBlock(BlockBuffer);
  platform::CloseFile(input.file);  // a read-only file: nothing can be lost
  // Some file systems (network shares, quotas) find only at the close that
  // the data did not fit.
  if (!platform::CloseFile(output)) {
    ReportError(kWriteError);
  }
}

}  // namespace trovel
