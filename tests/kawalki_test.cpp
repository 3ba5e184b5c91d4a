#include "common/kawalki.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "common/system.hpp"
#include "pomoc.hpp"

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace zgniotek {
namespace {

struct Przypadek {
  const char* nazwa;
  std::string plik;
  // The length of each piece.
  std::vector<std::size_t> kawalki;
};

// Tables of cases show each by its name.
void PrintTo(const Przypadek& p, std::ostream* os) {
  *os << p.nazwa;
}

std::string powtorz(char c, std::size_t n) {
  return std::string(n, c);
}

const std::vector<Przypadek>& przypadki() {
  static const std::vector<Przypadek> lista = {
      {"pusty", "", {}},
      {"bez_konca_linii", "abc", {3}},
      {"dwie_linie", "ab\ncd\n", {3, 3}},
      {"same_konce_linii", "\n\n\n", {1, 1, 1}},
      {"2500_bez_konca_linii", powtorz('x', 2500), {999, 999, 502}},
      {"998_i_koniec_linii", powtorz('x', 998) + "\n", {999}},
      {"999_i_koniec_linii", powtorz('x', 999) + "\n", {999, 1}},
      {"1200_i_koniec_linii", powtorz('x', 1200) + "\n", {999, 202}},
      {"nul_w_srodku", std::string("a\0b\n", 4), {4}},
      {"nul_na_poczatku", std::string("\0abc\nd", 6), {5, 1}},
      {"nul_nie_skraca_kawalka",
       powtorz('x', 500) + std::string(1, '\0') + powtorz('y', 600),
       {999, 102}},
      {"koniec_linii_za_nul", std::string("ab\0\ncd\n", 7), {4, 3}},
  };
  return lista;
}

// Every case is read with blocks and reads of many sizes: the pieces must not depend on
// where a block or a short read happens to end.
class PodzialNaKawalki
    : public testing::TestWithParam<std::tuple<Przypadek, std::size_t, std::size_t>> {};

TEST_P(PodzialNaKawalki, DajeKawalkiOdczytuLinii) {
  const auto& [przypadek, blok, najwiecej] = GetParam();
  CzytnikKawalkow czytnik(test::zrodloZTekstu(przypadek.plik, najwiecej), blok);

  std::vector<std::size_t> kawalki;
  std::string sklejone;
  Kawalek linia{};
  while (czytnik.nastepny(linia)) {
    kawalki.push_back(linia.dane.size());
    sklejone += linia.dane;
  }
  EXPECT_EQ(kawalki, przypadek.kawalki);
  EXPECT_EQ(sklejone, przypadek.plik);
}

// Runs of whole pieces, cut again into pieces, give the same pieces.
TEST_P(PodzialNaKawalki, CiagiToCaleKawalki) {
  const auto& [przypadek, blok, najwiecej] = GetParam();
  CzytnikKawalkow czytnik(test::zrodloZTekstu(przypadek.plik, najwiecej), blok);

  std::vector<std::size_t> kawalki;
  std::string sklejone;
  std::string_view ciag;
  while (czytnik.nastepnyCiag(ciag)) {
    ASSERT_FALSE(ciag.empty());
    sklejone += ciag;
    Kawalek linia{};
    while (odetnijKawalek(ciag, linia)) {
      kawalki.push_back(linia.dane.size());
    }
  }
  EXPECT_EQ(kawalki, przypadek.kawalki);
  EXPECT_EQ(sklejone, przypadek.plik);
}

INSTANTIATE_TEST_SUITE_P(
    Bloki, PodzialNaKawalki,
    testing::Combine(testing::ValuesIn(przypadki()),
                     testing::Values<std::size_t>(1, 7, 998, 1000, kRozmiarBloku),
                     testing::Values<std::size_t>(1, 3, 4096, std::string::npos)),
    [](const auto& info) {
      const std::size_t najwiecej = std::get<2>(info.param);
      return std::string(std::get<0>(info.param).nazwa) + "_blok" +
             std::to_string(std::get<1>(info.param)) + "_odczyt" +
             (najwiecej == std::string::npos ? std::string("caly") : std::to_string(najwiecej));
    });

// The pieces of a file, as a reader in turn gives them one by one.
std::vector<std::string> kawalkiPoKolei(const std::string& plik) {
  CzytnikKawalkow czytnik(test::zrodloZTekstu(plik, 5));
  std::vector<std::string> kawalki;
  Kawalek linia{};
  while (czytnik.nastepny(linia)) {
    kawalki.emplace_back(linia.dane);
  }
  return kawalki;
}

// Blocks of a file that can be read at any offset, read several at a time in any order into
// slots used again, and their runs taken in turn, cut into the same pieces: on files whose
// lines are short, longer than a piece and longer than a block, with the blocks' edges
// anywhere in them.
TEST(BlokiWszedzie, CiagiToTeSameKawalki) {
  std::mt19937_64 losuj(7);
  for (int proba = 0; proba < 400; ++proba) {
    std::string plik;
    const std::size_t dlugosc = losuj() % 30000;
    const std::size_t najdluzsza = std::size_t{1} << (losuj() % 15);
    while (plik.size() < dlugosc) {
      plik.append(losuj() % (najdluzsza + 1), static_cast<char>('a' + losuj() % 3));
      plik += losuj() % 10 == 0 ? '\0' : '\n';
    }
    plik.resize(dlugosc);
    const std::size_t blok =
        proba % 4 == 0 ? system::kStrona * (1 + losuj() % 3) : 1 + losuj() % 6000;
    CzytnikKawalkow czytnik(test::zrodloOdZTekstu(plik), blok);

    std::vector<Blok> miejsca(1 + losuj() % 4);
    std::vector<std::string> kawalki;
    std::string sklejone;
    bool koniec = false;
    for (std::uint64_t pierwszy = 0; !koniec; pierwszy += miejsca.size()) {
      // A window of blocks read from its last to its first, then taken in turn.
      for (std::size_t i = miejsca.size(); i-- > 0;) {
        czytnik.czytajBlok(pierwszy + i, miejsca[i]);
      }
      for (std::size_t i = 0; i < miejsca.size() && !koniec; ++i) {
        std::string_view ciag;
        koniec = !czytnik.wezBlok(miejsca[i], ciag);
        sklejone += ciag;
        Kawalek linia{};
        while (odetnijKawalek(ciag, linia)) {
          kawalki.emplace_back(linia.dane);
        }
      }
      ASSERT_LT(pierwszy, plik.size() + 2 * miejsca.size()) << "proba " << proba;
    }
    ASSERT_EQ(sklejone, plik) << "proba " << proba << ", blocks of " << blok;
    ASSERT_EQ(kawalki, kawalkiPoKolei(plik)) << "proba " << proba << ", blocks of " << blok;
  }
}

// Every read of a file read in turn lands at the place in a page of its file offset, also
// after the rest of a block was carried before it: the kernel copies a read several times
// slower where the two places differ.
TEST(CzytnikWKolejnosci, OdczytyNaMiejscuWStronie) {
  std::mt19937_64 losuj(4096);
  for (int proba = 0; proba < 50; ++proba) {
    std::string plik;
    while (plik.size() < 200'000) {
      plik.append(losuj() % 3000, 'x');
      plik += '\n';
    }
    std::size_t pozycja = 0;
    int zle = 0;
    int odczytow = 0;
    const std::size_t najwiecej = 1 + losuj() % 20000;
    CzytnikKawalkow czytnik(
        [&](char* dokad, std::size_t ile) {
          const std::size_t n = std::min({ile, najwiecej, plik.size() - pozycja});
          zle += system::doStrony(dokad, pozycja) != 0 ? 1 : 0;
          ++odczytow;
          std::memcpy(dokad, plik.data() + pozycja, n);
          pozycja += n;
          return ZBledem<std::size_t>{n, {}};
        },
        1 + losuj() % 50000);
    Bajty slot;
    std::string_view ciag;
    std::string sklejone;
    while (proba % 2 == 0 ? czytnik.nastepnyCiag(ciag) : czytnik.nastepnyCiag(slot, ciag)) {
      sklejone += ciag;
    }
    ASSERT_EQ(sklejone, plik) << "proba " << proba;
    EXPECT_EQ(zle, 0) << "of " << odczytow << " reads, proba " << proba;
  }
}

// The checksum of what the reader hands out is XXH3's of the file's bytes, whichever way it
// hands them out: piece by piece, run by run, into a slot of the caller's, or block by block
// on a file read at any offset; the piece a block ends inside is taken in only once it is
// whole, and nothing twice.
TEST(Suma, JakXxh3BajtowPliku) {
  std::mt19937_64 losuj(64);
  for (int proba = 0; proba < 400; ++proba) {
    std::string plik;
    const std::size_t dlugosc = losuj() % 20000;
    while (plik.size() < dlugosc) {
      plik.append(losuj() % (1 + (std::size_t{1} << (losuj() % 12))), static_cast<char>(losuj()));
      plik += '\n';
    }
    plik.resize(dlugosc);
    const std::uint64_t oczekiwana = XXH3_64bits(plik.data(), plik.size());
    const std::size_t blok = 1 + losuj() % 5000;
    const int sposob = proba % 4;
    CzytnikKawalkow czytnik = test::czytnikTekstu(plik, blok, sposob == 3);
    czytnik.sumuj();
    std::string_view ciag;
    Bajty slot;
    Kawalek linia{};
    switch (sposob) {
      case 0:
        while (czytnik.nastepny(linia)) {
        }
        break;
      case 1:
        while (czytnik.nastepnyCiag(ciag)) {
        }
        break;
      case 2:
        while (czytnik.nastepnyCiag(slot, ciag)) {
        }
        break;
      default: {
        Blok b;
        for (std::uint64_t numer = 0;; ++numer) {
          czytnik.czytajBlok(numer, b);
          if (!czytnik.wezBlok(b, ciag)) {
            break;
          }
        }
      }
    }
    ASSERT_EQ(czytnik.suma(), oczekiwana)
        << "proba " << proba << ", way " << sposob << ", blocks of " << blok;
  }
}

}  // namespace
}  // namespace zgniotek
