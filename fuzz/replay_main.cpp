// Runs a fuzz target once on every file of the folders (or on the files)
// named on the command line, so its corpus and the inputs that once found a
// fault replay as an ordinary test in builds without libFuzzer. A missing
// path is an error, so a mistyped folder cannot pass by replaying nothing.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

void Say(const std::string& line) {
  std::fputs(line.c_str(), stderr);
  std::fputc('\n', stderr);
}

bool Replay(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    Say("cannot read " + file.string());
    return false;
  }
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  Say("replaying " + file.string());
  // A copy in a block of exactly the input's size (new[] gives a valid
  // pointer even for none), so a read past the input is caught by the
  // address sanitizer as it is under libFuzzer.
  const auto input = std::make_unique<std::uint8_t[]>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), input.get());
  LLVMFuzzerTestOneInput(input.get(), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool ok = true;
  for (int i = 1; i < argc; ++i) {
    const fs::path path = argv[i];
    std::error_code error;
    if (fs::is_regular_file(path, error)) {
      ok = Replay(path) && ok;
      continue;
    }
    if (!fs::is_directory(path, error)) {
      Say("no such file or folder: " + path.string());
      ok = false;
      continue;
    }
    // Sorted, so a failure points at the same input on every machine; names
    // beginning with "." (a folder's placeholder) are not inputs.
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(path)) {
      if (entry.is_regular_file() && entry.path().filename().string().front() != '.') {
        files.push_back(entry.path());
      }
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) ok = Replay(file) && ok;
  }
  return ok ? 0 : 1;
}
