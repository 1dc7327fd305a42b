// The verdict's speed in memory: a text of 16 MiB judged from its first
// byte, in the tool's blocks of 32768 bytes, as `--check` and the in-place
// mode give them, on Russian text in 866 and in 1251, on its UTF-8, on
// ASCII text, and on the sample letter (mostly box drawing); beside it the copy
// of the same blocks (what reading them costs at least). The texts are a few
// paragraphs of Russian prose over and over, so that the verdict on each is its
// code page (checked before it is timed).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "transcode/convert_file.h"
#include "transcode/verdict/verdict.h"

namespace trovel::bench {
namespace {

constexpr std::size_t kTextBytes = std::size_t{16} << 20;

const char kProse[] =
    "Программа должна быть собрана из исходного кода, и все её зависимости "
    "должны быть указаны в файле управления. Если вы не уверены, спросите в "
    "списке рассылки, прежде чем загружать пакет в архив.\r\n"
    "Каждый файл в каталоге принадлежит пользователю, который его создал; "
    "права на него можно изменить командой chmod, а владельца — командой "
    "chown.\r\n"
    "Мы получили ваше письмо от 12 марта и ответим на него в течение недели. "
    "Просим прощения за задержку: зима в этом году ранняя, и почта идёт "
    "медленно.\r\n"
    "Ядро Linux поддерживает сигналы реального времени; их номера лежат между "
    "SIGRTMIN и SIGRTMAX, и каждый ставится в очередь.\r\n\r\n";

enum class Page { kUtf8, k866, k1251, kAscii, kSampleLetter };

// The bytes of `code_point` (a Cyrillic letter, yo or the dash) in `page`:
// the letters by their places in the code page, the dash as '-'; in ASCII
// each letter as a Latin one.
std::string InPage(std::uint32_t code_point, Page page) {
  if (code_point == 0x2014) return "-";
  const bool yo = code_point == 0x451;
  const std::uint32_t letter = code_point - 0x410;  // 0..63: A..ya
  switch (page) {
    case Page::k1251:
      return std::string(1, static_cast<char>(yo ? 0xB8 : 0xC0 + letter));
    case Page::k866:
      return std::string(1,
                         static_cast<char>(yo            ? 0xF1
                                           : letter < 48 ? 0x80 + letter
                                                         : 0xE0 + letter - 48));
    default:
      return std::string(1, static_cast<char>('a' + letter % 26));
  }
}

// The prose in `page`.
std::string Encoded(Page page) {
  const std::string prose = kProse;
  if (page == Page::kUtf8) return prose;
  std::string out;
  for (std::size_t i = 0; i < prose.size();) {
    const auto lead = static_cast<std::uint8_t>(prose[i]);
    if (lead < 0x80) {
      out += prose[i++];
      continue;
    }
    const std::size_t length = lead >= 0xE0 ? 3 : 2;
    std::uint32_t code_point = lead & (length == 3 ? 0x0Fu : 0x1Fu);
    for (std::size_t k = 1; k < length; ++k) {
      code_point =
          code_point << 6 | (static_cast<std::uint8_t>(prose[i + k]) & 0x3Fu);
    }
    out += InPage(code_point, page);
    i += length;
  }
  return out;
}

std::string SampleLetter() {
  std::ifstream file(TROVEL_SOURCE_DIR "/examples/LETTER.TXT",
                     std::ios::binary);
  return {std::istreambuf_iterator<char>(file),
          std::istreambuf_iterator<char>()};
}

std::string Text(Page page) {
  const std::string prose =
      page == Page::kSampleLetter ? SampleLetter() : Encoded(page);
  std::string text;
  if (prose.empty()) return text;  // the letter unread: skipped
  while (text.size() + prose.size() <= kTextBytes) text += prose;
  return text;
}

void JudgeAll(const std::string& text, TextJudge* judge) {
  const auto* const bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  for (std::size_t at = 0; at < text.size(); at += BlockSize) {
    judge->Add(bytes + at, std::min(BlockSize, text.size() - at));
  }
}

void Judge(benchmark::State& state, Page page, Verdict expected) {
  const std::string text = Text(page);
  TextJudge check;
  JudgeAll(text, &check);
  if (check.Result() != expected) {
    state.SkipWithError("the text is not judged as it is written");
    return;
  }
  for (auto _ : state) {
    TextJudge judge;
    JudgeAll(text, &judge);
    benchmark::DoNotOptimize(judge.Result());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}

void CopyBlocks(benchmark::State& state) {
  const std::string text = Text(Page::k866);
  std::vector<char> block(BlockSize);
  for (auto _ : state) {
    for (std::size_t at = 0; at < text.size(); at += BlockSize) {
      std::memcpy(block.data(), text.data() + at,
                  std::min(BlockSize, text.size() - at));
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}

}  // namespace
}  // namespace trovel::bench

int main(int argc, char** argv) {
  using trovel::Verdict;
  using trovel::bench::Page;
  benchmark::Initialize(&argc, argv);
  benchmark::RegisterBenchmark("memcpy", trovel::bench::CopyBlocks);
  benchmark::RegisterBenchmark("verdict/866", trovel::bench::Judge, Page::k866,
                               Verdict::kCp866);
  benchmark::RegisterBenchmark("verdict/1251", trovel::bench::Judge,
                               Page::k1251, Verdict::kCp1251);
  benchmark::RegisterBenchmark("verdict/ascii", trovel::bench::Judge,
                               Page::kAscii, Verdict::kAscii);
  benchmark::RegisterBenchmark("verdict/utf-8", trovel::bench::Judge,
                               Page::kUtf8, Verdict::kUtf8);
  benchmark::RegisterBenchmark("verdict/sample-letter", trovel::bench::Judge,
                               Page::kSampleLetter, Verdict::kCp866);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
