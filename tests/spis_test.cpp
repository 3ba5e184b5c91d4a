#include "compress/spis.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "pomoc.hpp"

namespace zgniotek {
namespace {

// The census of a whole file held in memory, piece by piece.
std::unique_ptr<Tabele> spisKawalkami(const std::string& plik) {
  Spis spis;
  CzytnikKawalkow czytnik(test::zrodloZTekstu(plik));
  Kawalek linia{};
  while (czytnik.nastepny(linia)) {
    spis.policz(linia.dane);
  }
  auto t = test::noweTabele();
  spis.zapisz(*t);
  return t;
}

// The same census as the phase takes it, in runs of whole pieces read in blocks of `blok`.
std::unique_ptr<Tabele> spisCiagami(const std::string& plik, std::size_t blok = kRozmiarBloku) {
  Spis spis;
  CzytnikKawalkow czytnik(test::zrodloZTekstu(plik), blok);
  EXPECT_FALSE(spis.policzWszystko(czytnik));
  auto t = test::noweTabele();
  spis.zapisz(*t);
  return t;
}

std::vector<std::pair<std::int32_t, std::int64_t>> wiersze(const Tabele& t) {
  std::vector<std::pair<std::int32_t, std::int64_t>> wynik;
  for (int k = 0; k < t.ilosc_znakow; ++k) {
    wynik.emplace_back(t.znaki[static_cast<std::size_t>(k)].wartosc,
                       t.znaki[static_cast<std::size_t>(k)].ilosc);
  }
  return wynik;
}

std::string powtorz(const std::string& tekst, int razy) {
  std::string wynik;
  for (int i = 0; i < razy; ++i) {
    wynik += tekst;
  }
  return wynik;
}

struct Przypadek {
  const char* nazwa;
  std::string plik;
  std::vector<std::pair<std::int32_t, std::int64_t>> wiersze;
};

// Tables of cases show each by its name.
void PrintTo(const Przypadek& p, std::ostream* os) {
  *os << p.nazwa;
}

class SpisZnakow : public testing::TestWithParam<Przypadek> {};

TEST_P(SpisZnakow, WierszeWKolejnosciPierwszegoWystapienia) {
  for (const auto& t : {spisKawalkami(GetParam().plik), spisCiagami(GetParam().plik),
                        spisCiagami(GetParam().plik, 3)}) {
    EXPECT_EQ(wiersze(*t), GetParam().wiersze);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Przypadki, SpisZnakow,
    testing::Values(
        Przypadek{"abracadabra",
                  "abracadabra\n",
                  {{'a', 5}, {'b', 2}, {'r', 2}, {'c', 1}, {'d', 1}, {'\n', 1}}},
        Przypadek{"pusty", "", {}},
        Przypadek{"bajty_powyzej_127_sa_ujemne", "\xC4\xE9\xC4", {{-60, 2}, {-23, 1}}},
        Przypadek{"kolejnosc_przez_kawalki", "ba\ncab", {{'b', 2}, {'a', 2}, {'\n', 1}, {'c', 1}}},
        Przypadek{"dlugie_linie_licza_sie_w_calosci",
                  std::string(2500, 'x') + "y\n",
                  {{'x', 2500}, {'y', 1}, {'\n', 1}}},
        // NUL is a character like any other, with the value 0, wherever it stands.
        Przypadek{"nul_w_linii",
                  std::string("ab\0zz\nab\n", 9),
                  {{'a', 2}, {'b', 2}, {0, 1}, {'z', 2}, {'\n', 2}}},
        Przypadek{"nul_na_poczatku_linii_i_sam",
                  std::string("\0q\n\0", 4),
                  {{0, 2}, {'q', 1}, {'\n', 1}}},
        Przypadek{"same_nul", std::string(3000, '\0'), {{0, 3000}}},
        // Long runs without a line feed, counted a pair of bytes at a time: a character
        // first met as the second byte of a pair, and one met far into a run.
        Przypadek{"pary_bez_konca_linii", powtorz("aabb", 5000), {{'a', 10000}, {'b', 10000}}},
        Przypadek{"nowy_znak_drugi_w_parze_daleko",
                  std::string(17001, 'a') + "z" + std::string(3000, 'a'),
                  {{'a', 20001}, {'z', 1}}}),
    [](const auto& info) { return std::string(info.param.nazwa); });

// Every byte value gets a row, in the order of first appearance, whatever that order: all
// 256 of them, in long runs and short ones.
TEST(SpisZnakow, KazdaWartoscBajtuMaWiersz) {
  std::mt19937_64 losuj(256);
  for (int proba = 0; proba < 20; ++proba) {
    std::vector<unsigned char> kolejnosc(256);
    for (std::size_t b = 0; b < 256; ++b) {
      kolejnosc[b] = static_cast<unsigned char>(b);
    }
    if (proba > 0) {
      std::shuffle(kolejnosc.begin(), kolejnosc.end(), losuj);
    }
    // Each value once in that order, then a value's count grows with its place.
    std::string plik(kolejnosc.begin(), kolejnosc.end());
    for (std::size_t i = 0; i < 256; ++i) {
      plik += std::string(i, static_cast<char>(kolejnosc[i]));
    }
    std::vector<std::pair<std::int32_t, std::int64_t>> oczekiwane;
    for (std::size_t i = 0; i < 256; ++i) {
      oczekiwane.emplace_back(wartoscZnaku(kolejnosc[i]), static_cast<std::int64_t>(i + 1));
    }
    for (const auto& t : {spisKawalkami(plik), spisCiagami(plik), spisCiagami(plik, 3)}) {
      ASSERT_EQ(t->ilosc_znakow, 256) << "proba " << proba;
      ASSERT_EQ(wiersze(*t), oczekiwane) << "proba " << proba;
    }
  }
}

// Runs count what pieces count, also where new characters and NULs turn up late, past the
// first block, up to all 256 byte values.
TEST(SpisZnakow, CiagiLiczaJakKawalki) {
  std::mt19937_64 losuj(3101);
  for (int proba = 0; proba < 300; ++proba) {
    const int roznych = std::uniform_int_distribution<int>(1, 256)(losuj);
    std::string plik;
    const std::size_t dlugosc = losuj() % 40000;
    // Every other file without NUL, whose runs take the bytes whole.
    const std::uint64_t najmniejszy = proba % 2;
    for (std::size_t i = 0; i < dlugosc; ++i) {
      // Rarer characters further on: new ones keep appearing.
      const auto zakres = static_cast<std::uint64_t>(1 + (roznych - 1) * i / (dlugosc + 1));
      plik += losuj() % 50 == 0 ? '\n' : static_cast<char>(najmniejszy + losuj() % zakres);
    }
    const auto wzor = spisKawalkami(plik);
    // Short runs, long ones, and long ones after short ones or before a short end.
    for (const std::size_t blok :
         {std::size_t{1}, std::size_t{1500}, std::size_t{17000}, kRozmiarBloku}) {
      const auto t = spisCiagami(plik, blok);
      ASSERT_EQ(wiersze(*t), wiersze(*wzor)) << "proba " << proba << " blok " << blok;
    }
  }
}

TEST(LiniaSpisu, WartoscZeZnakiemIPelnaLiczba) {
  EXPECT_EQ(liniaSpisu({'a', 5}), "97: 5\n");
  EXPECT_EQ(liniaSpisu({-60, 1}), "-60: 1\n");
  // A character met more than 2^32 times (a file over 4 GiB) keeps its true count.
  EXPECT_EQ(liniaSpisu({'x', 5'000'000'000}), "120: 5000000000\n");
}

}  // namespace
}  // namespace zgniotek
