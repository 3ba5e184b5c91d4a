#include "decompress/slownik.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pomoc.hpp"

namespace zgniotek {
namespace {

std::unique_ptr<Tabele> wczytane(const std::string& tekst, bool& miesci_sie,
                                 MiejscaWierszy* miejsca = nullptr) {
  auto t = test::noweTabele();
  CzytnikKawalkow czytnik(test::zrodloZTekstu(tekst, 7), 16);
  MiejscaWierszy tutaj;
  const ZBledem<bool> wczytany = wczytajSlownik(czytnik, *t, miejsca != nullptr ? *miejsca : tutaj);
  EXPECT_FALSE(wczytany.blad);
  miesci_sie = wczytany.wartosc;
  return t;
}

std::vector<std::int32_t> wartosci(const Tabele& t) {
  std::vector<std::int32_t> wynik;
  for (int k = 0; k < t.ilosc_znakow; ++k) {
    wynik.push_back(t.znaki[static_cast<std::size_t>(k)].wartosc);
  }
  return wynik;
}

TEST(WczytajSlownik, WierszeWKolejnosciLinii) {
  bool miesci_sie = false;
  const auto t = wczytane("a 0\nb 100\nr 110\nc 1110\nd 1111\n 101\n", miesci_sie);
  EXPECT_TRUE(miesci_sie);
  EXPECT_EQ(wartosci(*t), (std::vector<std::int32_t>{'a', 'b', 'r', 'c', 'd', '\n'}));
  EXPECT_EQ(test::kody(*t), (std::vector<std::string>{"0", "100", "110", "1110", "1111", "101"}));
  for (int k = 0; k < t->ilosc_znakow; ++k) {
    EXPECT_EQ(t->znaki[static_cast<std::size_t>(k)].ilosc, 0);
  }
}

// Every piece makes a row: one that begins with NUL (the NUL character), each part of a long
// line, an empty line. Each row knows its line, the parts of the long one sharing theirs,
// and whether the line has the form a compression writes.
TEST(WczytajSlownik, KazdyKawalekToWiersz) {
  bool miesci_sie = false;
  MiejscaWierszy miejsca;
  const std::string dluga = "x " + std::string(1200, '0') + "\n";
  const auto t =
      wczytane(std::string("\0a 1\n", 5) + dluga + "\nz 1\n 10\r\n", miesci_sie, &miejsca);
  EXPECT_TRUE(miesci_sie);
  EXPECT_EQ(wartosci(*t), (std::vector<std::int32_t>{0, 'x', '\n', '\n', 'z', '\n'}));
  EXPECT_EQ(test::kody(*t), (std::vector<std::string>{"1", std::string(997, '0'),
                                                      std::string(202, '0'), "", "1", "10"}));
  const std::vector<std::uint32_t> linie(miejsca.linia.begin(), miejsca.linia.begin() + 6);
  EXPECT_EQ(linie, (std::vector<std::uint32_t>{1, 2, 2, 3, 4, 5}));
  const std::vector<bool> w_postaci(miejsca.w_postaci.begin(), miejsca.w_postaci.begin() + 6);
  EXPECT_EQ(w_postaci, (std::vector<bool>{false, true, false, false, true, true}));
}

TEST(WczytajSlownik, PustySlownik) {
  bool miesci_sie = false;
  const auto t = wczytane("", miesci_sie);
  EXPECT_TRUE(miesci_sie);
  EXPECT_EQ(t->ilosc_znakow, 0);
}

// A row for every byte value: 256 lines fit, the 257th is refused with no row past them.
TEST(WczytajSlownik, Najwyzej256Wierszy) {
  static_assert(kMaksZnakow == 256);
  std::string pelny;
  for (int k = 0; k < kMaksZnakow; ++k) {
    pelny += "a 1\n";
  }
  bool miesci_sie = false;
  EXPECT_EQ(wczytane(pelny, miesci_sie)->ilosc_znakow, kMaksZnakow);
  EXPECT_TRUE(miesci_sie);

  const auto t = wczytane(pelny + "b 0\n", miesci_sie);
  EXPECT_FALSE(miesci_sie);
  EXPECT_EQ(t->ilosc_znakow, kMaksZnakow);
  EXPECT_EQ(wartosci(*t).back(), 'a');

  // A last line without its line feed is a piece too.
  EXPECT_EQ(wczytane(pelny + "b", miesci_sie)->ilosc_znakow, kMaksZnakow);
  EXPECT_FALSE(miesci_sie);
}

}  // namespace
}  // namespace zgniotek
