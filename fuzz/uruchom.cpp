// Runs a fuzz target once on each input file, or on each file of each directory, given on
// the command line: the seed corpus and every input that once failed, in builds without
// libFuzzer.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dane, std::size_t ile);

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::vector<fs::path> pliki;
  for (int i = 1; i < argc; ++i) {
    const fs::path sciezka(argv[i]);
    if (fs::is_directory(sciezka)) {
      for (const auto& wpis : fs::directory_iterator(sciezka)) {
        if (wpis.is_regular_file()) {
          pliki.push_back(wpis.path());
        }
      }
    } else {
      pliki.push_back(sciezka);
    }
  }
  std::sort(pliki.begin(), pliki.end());
  for (const fs::path& sciezka : pliki) {
    std::ifstream plik(sciezka, std::ios::binary);
    const std::vector<char> dane{std::istreambuf_iterator<char>(plik), {}};
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(dane.data()), dane.size());
  }
  std::printf("%zu inputs\n", pliki.size());
  return pliki.empty() ? 1 : 0;
}
