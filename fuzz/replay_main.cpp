// A main for the fuzz targets where libFuzzer is not there (GCC builds):
// runs the target once on every file named, and on every file in every
// directory named, so the committed corpus is an ordinary test. Options
// meant for libFuzzer (starting with '-') are ignored.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size);

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> InputsNamedBy(const std::vector<std::string>& names) {
  std::vector<fs::path> inputs;
  for (const std::string& name : names) {
    if (fs::is_directory(name)) {
      for (const auto& entry : fs::directory_iterator(name)) {
        if (entry.is_regular_file()) inputs.push_back(entry.path());
      }
    } else {
      inputs.emplace_back(name);
    }
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] != '-') names.emplace_back(argv[i]);
  }
  const std::vector<fs::path> inputs = InputsNamedBy(names);
  for (const fs::path& input : inputs) {
    std::ifstream in(input, std::ios::binary);
    if (!in) {
      (void)std::fprintf(stderr, "cannot read %s\n", input.string().c_str());
      return 1;
    }
    const std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                           bytes.size());
  }
  std::printf("%zu inputs replayed\n", inputs.size());
  return inputs.empty() ? 1 : 0;  // an empty corpus tests nothing
}
