// The computing of one run that does not grow with the file, and the encoder's and census's
// speed per core, timed in memory on one thread: what the whole-run benchmark (bench.py)
// cannot tell apart from the rest of a run. Each figure is the best of several rounds.
//
//   mikro [FILE]   with FILE, also the census and the encoding of its bytes

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/tabele.hpp"
#include "compress/kody.hpp"
#include "compress/spis.hpp"
#include "compress/zapis.hpp"
#include "decompress/dekoder.hpp"
#include "decompress/uszkodzenia.hpp"
#include "pomoc.hpp"

namespace {

using namespace zgniotek;

// Where each call leaves a result, so that none is left out.
volatile std::size_t wynik = 0;

// Rounds of each measure, and the time each round runs for at the least (50 ms).
constexpr int kRund = 7;
constexpr std::chrono::milliseconds kRunda{50};

// Microseconds that one call of `praca` takes, the best of kRund rounds.
double mikrosekundy(const std::function<void()>& praca) {
  double najlepszy = 1e300;
  for (int runda = 0; runda < kRund; ++runda) {
    const auto od = std::chrono::steady_clock::now();
    std::int64_t razy = 0;
    std::chrono::steady_clock::duration minelo{};
    do {
      praca();
      ++razy;
      minelo = std::chrono::steady_clock::now() - od;
    } while (minelo < kRunda);
    najlepszy = std::min(najlepszy, std::chrono::duration<double, std::micro>(minelo).count() /
                                        static_cast<double>(razy));
  }
  return najlepszy;
}

// Tables of all 256 byte values with the codes `kod(k)` for row k.
std::unique_ptr<Tabele> tabeleZKodami(std::string (*kod)(int)) {
  std::string znaki;
  std::vector<std::string> kody;
  for (int k = 0; k < kMaksZnakow; ++k) {
    znaki += static_cast<char>(k);
    kody.push_back(kod(k));
  }
  return test::tabeleZKodami(znaki, kody);
}

// The 8 bits of k: every code 8 bits long.
std::string osmioBitowy(int k) {
  std::string c;
  for (int b = 7; b >= 0; --b) {
    c += ((k >> b) & 1) != 0 ? '1' : '0';
  }
  return c;
}

// 1, 01, 001, ...: codes of 1 to 255 bits, as the most uneven counts give.
std::string lancuchowy(int k) {
  return k < kMaksZnakow - 1 ? std::string(static_cast<std::size_t>(k), '0') + "1"
                             : std::string(static_cast<std::size_t>(k), '0');
}

}  // namespace

int main(int argc, char** argv) {
  std::printf("one thread, best of %d rounds of %lld ms\n", kRund,
              static_cast<long long>(kRunda.count()));
  for (const auto& [nazwa, kod] :
       {std::pair<const char*, std::string (*)(int)>{"256 codes of 8 bits", osmioBitowy},
        {"256 codes of 1 to 255 bits", lancuchowy}}) {
    const auto t = tabeleZKodami(kod);
    const MiejscaWierszy miejsca;
    const double tablica = mikrosekundy([&] { wynik = TablicaDekodowania(*t).najwiecejNaBajt(); });
    const double uszkodzenia =
        mikrosekundy([&] { wynik = uszkodzeniaSlownika(*t, miejsca).zasloniete.ile; });
    std::printf("%-28s decoding table %8.1f us, dictionary's damage %8.1f us\n", nazwa, tablica,
                uszkodzenia);
  }
  // The code construction from counts: all equal, and each twice the one before.
  for (const auto& [nazwa, ilosc] :
       {std::pair<const char*, std::int64_t (*)(int)>{"256 equal counts",
                                                      [](int) { return std::int64_t{1000}; }},
        {"256 counts, 1 to 2^40", [](int k) { return std::int64_t{1} << (k % 41); }}}) {
    auto t = tabeleZKodami(osmioBitowy);
    for (int k = 0; k < kMaksZnakow; ++k) {
      t->znaki[static_cast<std::size_t>(k)].ilosc = ilosc(k);
    }
    const double kody = mikrosekundy([&] { utworzKody(*t); });
    std::printf("%-28s code construction %8.1f us\n", nazwa, kody);
  }
  if (argc < 2) {
    return 0;
  }
  std::ifstream wejscie(argv[1], std::ios::binary);
  const std::string tekst{std::istreambuf_iterator<char>(wejscie), {}};
  if (!wejscie.is_open() || wejscie.bad() || tekst.empty()) {
    std::fprintf(stderr, "mikro: cannot read %s\n", argv[1]);
    return 1;
  }
  auto t = std::make_unique<Tabele>();
  Spis spis;
  const double spisu = mikrosekundy([&] {
    spis.wyczysc();
    spis.policz(tekst);
  });
  spis.zapisz(*t);
  utworzKody(*t);
  const TablicaKodow kody(*t);
  // Runs of the input as the encoder's slots take them, into one room that the cache keeps.
  std::vector<char> wyjscie(kody.najwiecejNa(kBajtowPorcjiKodowania));
  std::size_t zapisanych = 0;
  const double kodowania = mikrosekundy([&] {
    std::size_t w_kawalku = 0;
    std::int64_t bez_wiersza = 0;
    zapisanych = 0;
    for (std::size_t od = 0; od < tekst.size(); od += kBajtowPorcjiKodowania) {
      const std::string_view run(tekst.data() + od,
                                 std::min(kBajtowPorcjiKodowania, tekst.size() - od));
      zapisanych += static_cast<std::size_t>(
          kody.zakoduj(run, w_kawalku, wyjscie.data(), bez_wiersza) - wyjscie.data());
    }
  });
  const double mb = static_cast<double>(tekst.size()) / 1e6;
  std::printf(
      "%s: %.1f MB, census %.1f ms (%.0f MB/s), encoding %.1f ms (%.0f MB/s) into "
      "%.1f MB\n",
      argv[1], mb, spisu / 1000, mb / (spisu / 1e6), kodowania / 1000, mb / (kodowania / 1e6),
      static_cast<double>(zapisanych) / 1e6);
  return 0;
}
