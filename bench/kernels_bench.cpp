// Every compiled converter on one 32768-byte block in cache, in both
// directions, on realistic text and on random bytes, with a memcpy of the
// same block as the yardstick. The block is the tool's own: page-aligned,
// converted in place. Converting it again and again changes which bytes it
// holds, but never which of them are below 0x80, so every pass does the
// same work.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/sample_text.h"
#include "platform/memory.h"
#include "transcode/convert_file.h"
#include "transcode/kernels/kernels.h"

namespace trovel::bench {
namespace {

struct Input {
  const char* name;
  std::string bytes;  // BlockSize of them
};

std::string RandomBytes(std::size_t size) {
  std::mt19937 random(1251);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
  return bytes;
}

// Holds the tool's block for one benchmark, filled with `input`.
struct Block {
  explicit Block(const std::string& input)
      : data(platform::AcquireBlock(BlockSize)) {
    std::memcpy(data, input.data(), BlockSize);
  }
  ~Block() { platform::ReleaseBlock(data); }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  std::uint8_t* data;
};

void Convert(benchmark::State& state, const ConverterKernel* kernel, bool back,
             const Input* input) {
  if (!kernel->cpu_supports()) {
    state.SkipWithError("this CPU lacks the instruction set");
    return;
  }
  const BlockConverter convert = back ? kernel->win2dos : kernel->dos2win;
  Block block(input->bytes);
  for (auto _ : state) {
    convert(block.data, BlockSize);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(BlockSize));
}

void CopyBlock(benchmark::State& state, const Input* input) {
  Block source(input->bytes);
  Block target(input->bytes);
  for (auto _ : state) {
    std::memcpy(target.data, source.data, BlockSize);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(BlockSize));
}

void RegisterAll(const std::vector<Input>& inputs) {
  for (const Input& input : inputs) {
    benchmark::RegisterBenchmark((std::string("memcpy/") + input.name).c_str(),
                                 CopyBlock, &input);
  }
  for (const bool back : {false, true}) {
    for (const ConverterKernel& kernel : CompiledKernels()) {
      for (const Input& input : inputs) {
        const std::string name = std::string(back ? "Win2Dos/" : "Dos2Win/") +
                                 kernel.name + "/" + input.name;
        benchmark::RegisterBenchmark(name.c_str(), Convert, &kernel, back,
                                     &input);
      }
    }
  }
}

}  // namespace
}  // namespace trovel::bench

int main(int argc, char** argv) {
  using trovel::BlockSize;
  const std::vector<trovel::bench::Input> inputs = {
      {"text", trovel::bench::Cp866Text(BlockSize, true)},
      {"random", trovel::bench::RandomBytes(BlockSize)},
  };
  benchmark::Initialize(&argc, argv);
  trovel::bench::RegisterAll(inputs);
  std::string compiled;
  for (const trovel::ConverterKernel& kernel : trovel::CompiledKernels()) {
    compiled += (compiled.empty() ? "" : " ") + std::string(kernel.name);
  }
  benchmark::AddCustomContext("compiled kernels", compiled);
  benchmark::AddCustomContext("chosen kernel", trovel::ChosenKernel().name);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
