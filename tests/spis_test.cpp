#include "compress/spis.hpp"

#include <gtest/gtest.h>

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
    spis.policz(linia);
  }
  auto t = test::noweTabele();
  spis.zapisz(*t);
  return t;
}

// The same census as the phase takes it, in runs of whole pieces read in blocks of `blok`.
std::unique_ptr<Tabele> spisCiagami(const std::string& plik, std::size_t blok = kRozmiarBloku) {
  Spis spis;
  CzytnikKawalkow czytnik(test::zrodloZTekstu(plik), blok);
  spis.policzWszystko(czytnik);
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
  std::int64_t za_nul;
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
    EXPECT_EQ(t->pominiete_za_nul, GetParam().za_nul);
    EXPECT_EQ(t->pominiete_ponad_limit, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Przypadki, SpisZnakow,
    testing::Values(
        Przypadek{"abracadabra",
                  "abracadabra\n",
                  {{'a', 5}, {'b', 2}, {'r', 2}, {'c', 1}, {'d', 1}, {'\n', 1}},
                  0},
        Przypadek{"pusty", "", {}, 0},
        Przypadek{"bajty_powyzej_127_sa_ujemne", "\xC4\xE9\xC4", {{-60, 2}, {-23, 1}}, 0},
        Przypadek{
            "kolejnosc_przez_kawalki", "ba\ncab", {{'b', 2}, {'a', 2}, {'\n', 1}, {'c', 1}}, 0},
        Przypadek{"dlugie_linie_licza_sie_w_calosci",
                  std::string(2500, 'x') + "y\n",
                  {{'x', 2500}, {'y', 1}, {'\n', 1}},
                  0},
        Przypadek{"nul_ukrywa_reszte_kawalka",
                  std::string("ab\0zz\nab\n", 9),
                  {{'a', 2}, {'b', 2}, {'\n', 1}},
                  4},
        Przypadek{"kawalek_od_nul", std::string("\0q\n\0", 4), {}, 4},
        // Long runs without a line feed, counted a pair of bytes at a time: a character
        // first met as the second byte of a pair, and one met far into a run.
        Przypadek{"pary_bez_konca_linii", powtorz("aabb", 5000), {{'a', 10000}, {'b', 10000}}, 0},
        Przypadek{"nowy_znak_drugi_w_parze_daleko",
                  std::string(17001, 'a') + "z" + std::string(3000, 'a'),
                  {{'a', 20001}, {'z', 1}},
                  0}),
    [](const auto& info) { return std::string(info.param.nazwa); });

// 101 distinct byte values, the last one three times: it finds no row and is left out.
TEST(SpisZnakow, StoPierwszychZnakowDostajeWiersze) {
  std::string plik;
  for (int bajt = 0x21; bajt < 0x21 + kMaksZnakow; ++bajt) {
    plik += static_cast<char>(bajt);
  }
  const char sto_pierwszy = static_cast<char>(0x21 + kMaksZnakow);
  plik += std::string(3, sto_pierwszy) + "!";

  const auto t = spisCiagami(plik);
  ASSERT_EQ(t->ilosc_znakow, kMaksZnakow);
  EXPECT_EQ(t->znaki[0].wartosc, '!');
  EXPECT_EQ(t->znaki[0].ilosc, 2);
  EXPECT_EQ(t->znaki[kMaksZnakow - 1].wartosc, wartoscZnaku(0x21 + kMaksZnakow - 1));
  EXPECT_EQ(t->pominiete_ponad_limit, 3);
  for (const Znak& znak : t->znaki) {
    EXPECT_NE(znak.wartosc, wartoscZnaku(static_cast<unsigned char>(sto_pierwszy)));
  }
}

// Runs count what pieces count, also where new characters and NULs turn up late, past the
// first block, and beyond the 100 rows.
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
      ASSERT_EQ(t->pominiete_za_nul, wzor->pominiete_za_nul);
      ASSERT_EQ(t->pominiete_ponad_limit, wzor->pominiete_ponad_limit);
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
