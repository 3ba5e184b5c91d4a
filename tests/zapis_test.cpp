#include "compress/zapis.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "pomoc.hpp"
#include "w_pamieci.hpp"
#include "wzorzec.hpp"

namespace zgniotek {
namespace {

using test::zakodowane;

// Bytes without a row (an input changed since its census) write nothing and are counted,
// piece by piece and all at once: the line feed too, whose entry ends the piece whether it
// has a row or not.
TEST(Kodowanie, LiczyBajtyBezWiersza) {
  struct Przypadek {
    const char* nazwa;
    std::string znaki;
    std::string tekst;
    std::int64_t bez_wiersza;
  };
  for (const auto& p : std::vector<Przypadek>{
           {"wszystkie_maja_wiersz", "ab\n", "abba\nab\n", 0},
           {"pusty", "ab\n", "", 0},
           {"jeden_obcy", "ab\n", "abxab\n", 1},
           {"konce_linii_bez_wiersza", "ab", "ab\nab\n", 2},
           {"same_obce", "ab", "xxxx", 4},
           {"obcy_daleko", "ab\n", std::string(3000, 'a') + "\xE9\n", 1},
           {"obce_i_konce_linii", "a", "a\n\xE9\n", 3},
       }) {
    SCOPED_TRACE(p.nazwa);
    const auto t = test::tabeleZKodami(p.znaki, std::vector<std::string>(p.znaki.size(), "01"));
    const TablicaKodow tablica(*t);
    std::int64_t kawalkami = 0;
    std::string_view reszta = p.tekst;
    Kawalek linia{};
    while (odetnijKawalek(reszta, linia)) {
      zakodowane(tablica, linia.dane, kawalkami);
    }
    EXPECT_EQ(kawalkami, p.bez_wiersza);
    std::int64_t naraz = 0;
    zakodowane(tablica, p.tekst, naraz);
    EXPECT_EQ(naraz, p.bez_wiersza);
  }
}

TEST(Kodowanie, KodyZnakowIKoniecLinii) {
  const auto t = test::tabeleZKodami("abrcd\n", {"0", "100", "110", "1110", "1111", "101"});
  const TablicaKodow tablica(*t);
  EXPECT_EQ(zakodowane(tablica, "abracadabra\n"), "0100110011100111101001100101\n");
  EXPECT_EQ(zakodowane(tablica, ""), "");
}

// NUL is a byte like any other: it has its row and its code, and ends no piece.
TEST(Kodowanie, NulMaSwojKod) {
  const auto t = test::tabeleZKodami(std::string("a\0\n", 3), {"0", "10", "11"});
  const TablicaKodow tablica(*t);
  EXPECT_EQ(zakodowane(tablica, std::string("\0a\0\n\0", 5)), "1001011\n10\n");
  std::int64_t bez_wiersza = 0;
  zakodowane(tablica, std::string(5000, '\0'), bez_wiersza);
  EXPECT_EQ(bez_wiersza, 0);
}

TEST(Kodowanie, ZnakBezWierszaNicNiePisze) {
  const auto t = test::tabeleZKodami("a\xE9", {"0", "1"});
  const TablicaKodow tablica(*t);
  EXPECT_EQ(zakodowane(tablica, "a?\xE9z"), "01\n");
}

// The longest piece of the longest codes a census can give (255 characters, with a row for
// every byte value) takes its codes and the line feed.
TEST(Kodowanie, NajdluzszyKawalekMiesciSie) {
  const std::string dlugi(kMaksZnakow - 1, '1');
  const auto t = test::tabeleZKodami("xy", {"0", dlugi});
  const TablicaKodow tablica(*t);
  const std::string kawalek(kMaksKawalka, 'y');
  EXPECT_EQ(zakodowane(tablica, kawalek).size(), kMaksKawalka * dlugi.size() + 1);
}

// Codes of every length about the sizes copied at once, each character for character, in
// any order and after any other; the line feed's code too.
TEST(Kodowanie, KodyKazdejDlugosci) {
  std::mt19937_64 losuj(77);
  const std::string znaki = "abcdefghi\n";
  std::vector<std::string> kody;
  for (const std::size_t dlugosc : {1, 7, 8, 9, 15, 16, 17, 40, 99, 12}) {
    std::string kod;
    for (std::size_t i = 0; i < dlugosc; ++i) {
      kod += losuj() % 2 == 0 ? '0' : '1';
    }
    kody.push_back(kod);
  }
  const auto t = test::tabeleZKodami(znaki, kody);
  const TablicaKodow tablica(*t);
  for (int proba = 0; proba < 100; ++proba) {
    std::string tresc;
    std::string oczekiwane;
    for (std::size_t i = 1 + losuj() % 40; i > 0; --i) {
      const std::size_t k = losuj() % (znaki.size() - 1);
      tresc += znaki[k];
      oczekiwane += kody[k];
    }
    EXPECT_EQ(zakodowane(tablica, tresc), oczekiwane + '\n') << tresc;
    EXPECT_EQ(zakodowane(tablica, tresc + '\n'), oczekiwane + kody.back() + '\n') << tresc;
  }
}

// The longest piece, in codes of every length around the block copies, stays within the
// room the table gives for its bytes: the bytes behind it are untouched.
TEST(Kodowanie, NajdluzszyKawalekMiesciSieWMiejscu) {
  constexpr std::size_t kStraz = 64;  // guard bytes behind the room
  for (const std::size_t dlugosc : {1, 2, 7, 8, 9, 15, 16, 17, 40}) {
    for (const bool z_koncem_linii : {false, true}) {
      const std::string kod(dlugosc, '1');
      const auto t = test::tabeleZKodami("a\n", {kod, std::string(dlugosc, '0')});
      const TablicaKodow tablica(*t);
      const std::string kawalek =
          std::string(kMaksKawalka - (z_koncem_linii ? 1 : 0), 'a') + (z_koncem_linii ? "\n" : "");
      std::vector<char> bufor(tablica.najwiecejNa(kawalek.size()) + kStraz, '#');
      std::int64_t bez_wiersza = 0;
      std::size_t w_kawalku = 0;
      const char* koniec = tablica.zakoduj(kawalek, w_kawalku, bufor.data(), bez_wiersza);
      EXPECT_EQ(w_kawalku, 0u);  // a whole piece ends itself

      std::string oczekiwane;
      for (std::size_t i = 0; i + 1 < kMaksKawalka; ++i) {
        oczekiwane += kod;
      }
      oczekiwane += (z_koncem_linii ? std::string(dlugosc, '0') : kod) + "\n";
      EXPECT_EQ(std::string(static_cast<const char*>(bufor.data()), koniec), oczekiwane) << dlugosc;
      EXPECT_EQ(std::string(bufor.end() - kStraz, bufor.end()), std::string(kStraz, '#'))
          << "code of " << dlugosc << (z_koncem_linii ? ", line feed last" : "");
    }
  }
}

// Line feeds alone, each a piece: every byte takes the most any byte can, its code and the
// line feed after it, and the last copy stays within the room the table gives.
TEST(Kodowanie, SameKonceLiniiMieszczaSieWMiejscu) {
  constexpr std::size_t kStraz = 64;  // guard bytes behind the room
  for (const std::size_t dlugosc : {1, 2, 7, 8, 9, 15, 16, 17, 40}) {
    const auto t = test::tabeleZKodami("\na", {std::string(dlugosc, '1'), "0"});
    const TablicaKodow tablica(*t);
    for (const std::size_t ile : {1, 2, 100}) {
      const std::string konce(ile, '\n');
      std::vector<char> bufor(tablica.najwiecejNa(konce.size()) + kStraz, '#');
      std::int64_t bez_wiersza = 0;
      std::size_t w_kawalku = 0;
      const char* koniec = tablica.zakoduj(konce, w_kawalku, bufor.data(), bez_wiersza);
      std::string oczekiwane;
      for (std::size_t i = 0; i < ile; ++i) {
        oczekiwane += std::string(dlugosc, '1') + "\n";
      }
      EXPECT_EQ(std::string(static_cast<const char*>(bufor.data()), koniec), oczekiwane);
      EXPECT_EQ(std::string(bufor.end() - kStraz, bufor.end()), std::string(kStraz, '#'))
          << ile << " line feeds with a code of " << dlugosc;
    }
  }
}

// Bytes without NUL encoded in parts of any size end their pieces where a reader would and
// give what the pieces give one by one; codes longer and shorter than one block copy.
TEST(Kodowanie, BezNulJakKawalkami) {
  std::mt19937_64 losuj(808);
  for (int proba = 0; proba < 200; ++proba) {
    const std::string znaki = "ab\n\xE9x";
    std::vector<std::string> kody;
    for (std::size_t k = 0; k < znaki.size(); ++k) {
      kody.push_back(std::string(losuj() % 40, '1') + "0");
    }
    const auto t = test::tabeleZKodami(znaki, kody);
    const TablicaKodow tablica(*t);
    std::string plik;
    const std::size_t dlugosc = losuj() % 5000;
    // Lines of every length, some longer than a piece, or mostly short ones; bytes without a
    // row among them.
    const std::uint64_t co_ile = proba % 2 == 0 ? 800 : 1 + losuj() % 60;
    for (std::size_t i = 0; i < dlugosc; ++i) {
      plik += losuj() % co_ile == 0 ? '\n' : "ab\xE9xq"[losuj() % 5];
    }

    std::string kawalkami;
    std::int64_t bez_wiersza_kawalkami = 0;
    std::string_view reszta = plik;
    Kawalek linia{};
    while (odetnijKawalek(reszta, linia)) {
      kawalkami += zakodowane(tablica, linia.dane, bez_wiersza_kawalkami);
    }

    std::string czesciami;
    std::int64_t bez_wiersza = 0;
    std::size_t w_kawalku = 0;
    for (reszta = plik; !reszta.empty();) {
      const std::string_view czesc = reszta.substr(0, 1 + losuj() % 3000);
      reszta.remove_prefix(czesc.size());
      std::vector<char> bufor(tablica.najwiecejNa(czesc.size()));
      const char* koniec = tablica.zakoduj(czesc, w_kawalku, bufor.data(), bez_wiersza);
      czesciami.append(bufor.data(), static_cast<std::size_t>(koniec - bufor.data()));
    }
    if (w_kawalku > 0) {
      czesciami += '\n';
    }
    ASSERT_EQ(czesciami, kawalkami) << "proba " << proba;
    const auto obcych = static_cast<std::int64_t>(std::count(plik.begin(), plik.end(), 'q'));
    ASSERT_EQ(bez_wiersza, obcych) << "proba " << proba;
    ASSERT_EQ(bez_wiersza_kawalkami, obcych) << "proba " << proba;
  }
}

// What a compression on `watki` threads writes: the census, read in blocks of `blok` bytes,
// and the compressed file.
struct Kompresja {
  std::vector<std::pair<std::int32_t, std::int64_t>> znaki;  // each row's value and count
  std::string skompresowany;
  std::int64_t bez_wiersza;

  bool operator==(const Kompresja&) const = default;
};

Kompresja skompresujWatkami(const std::string& tekst, unsigned watki, std::size_t blok,
                            bool wszedzie) {
  const test::PlikiKompresji pliki = test::skompresuj(tekst, blok, watki, wszedzie);
  const Tabele& t = *pliki.tabele;
  Kompresja k{{}, pliki.skompresowany, pliki.bez_wiersza};
  for (int w = 0; w < t.ilosc_znakow; ++w) {
    const Znak& znak = t.znaki[static_cast<std::size_t>(w)];
    k.znaki.emplace_back(znak.wartosc, znak.ilosc);
  }
  EXPECT_TRUE(pliki.zapisane);
  return k;
}

// On any number of threads, and reading at any offset or in turn, a compression gives the
// census and the bytes of one thread reading in turn, read in blocks of a few hundred bytes,
// so that runs are many and end anywhere: inside a line longer than a piece, at a NUL,
// around a new character far into the file, at the file's end inside a piece.
TEST(Kodowanie, WatkiDajaTeSamePliki) {
  std::mt19937_64 losuj(2612);
  int ponad_sto = 0;
  for (int proba = 0; proba < 200; ++proba) {
    std::string tekst;
    // New characters keep coming far into the file: a byte value from a range that grows.
    const std::size_t dlugosc = losuj() % 30000;
    const std::size_t roznych = 1 + losuj() % 256;
    const bool dlugie_linie = losuj() % 3 == 0;
    for (std::size_t i = 0; i < dlugosc; ++i) {
      const std::size_t zasieg = 1 + roznych * (i + 1) / (dlugosc + 1);
      auto bajt = static_cast<char>(losuj() % zasieg);
      if (bajt == '\0' && losuj() % 20 != 0) {
        bajt = 'a';
      }
      if (!dlugie_linie && losuj() % 30 == 0) {
        bajt = '\n';
      }
      tekst += bajt;
    }
    const std::size_t blok = 1 + losuj() % 3000;
    const Kompresja jeden = skompresujWatkami(tekst, 1, blok, false);
    EXPECT_EQ(jeden.bez_wiersza, 0);
    ponad_sto += jeden.znaki.size() > 100 ? 1 : 0;
    for (const bool wszedzie : {false, true}) {
      for (const unsigned watki : {1u, 2u, 3u, 8u}) {
        ASSERT_TRUE(skompresujWatkami(tekst, watki, blok, wszedzie) == jeden)
            << "proba " << proba << ", " << watki << " threads, blocks of " << blok
            << (wszedzie ? ", read at any offset" : ", read in turn");
      }
    }
  }
  EXPECT_GT(ponad_sto, 20);
}

// Runs whose codes come to more than the writes' alignment are written from their slots, and
// the rest of each waits there while the next run is encoded: the files are those of the
// plain rules, on one thread as on several.
TEST(Kodowanie, DlugiePorcjeDajaTeSamePliki) {
  std::mt19937_64 losuj(128);
  std::string tekst;
  while (tekst.size() < 2 * kWyrownanieZapisu * 4) {
    tekst += losuj() % 40 == 0 ? '\n' : static_cast<char>('a' + losuj() % 5);
  }
  const test::KompresjaWzorcowa wzorzec = test::kompresujWzorcowo(tekst);
  for (const unsigned watki : {1u, 2u, 3u}) {
    const test::PlikiKompresji pliki = test::skompresuj(tekst, kWyrownanieZapisu * 2, watki, true);
    ASSERT_TRUE(pliki.zapisane);
    // Compared whole: a difference of megabytes would fill the log.
    ASSERT_TRUE(pliki.skompresowany == wzorzec.skompresowany) << watki << " threads";
  }
}

// What the program shows and writes for `tekst`: the two listings, as the census and the code
// construction print them, the compressed file and the dictionary.
test::KompresjaWzorcowa kompresja(const std::string& tekst, std::size_t blok) {
  const test::PlikiKompresji pliki = test::skompresuj(tekst, blok, 3, true);
  EXPECT_TRUE(pliki.zapisane);
  test::KompresjaWzorcowa wynik{{}, pliki.skompresowany, pliki.slownik};
  const Tabele& t = *pliki.tabele;
  for (int k = 0; k < t.ilosc_znakow; ++k) {
    wynik.ekran += liniaSpisu(t.znaki[static_cast<std::size_t>(k)]);
  }
  wynik.ekran += "\n";
  for (int k = 0; k < t.ilosc_znakow; ++k) {
    const auto w = static_cast<std::size_t>(k);
    wynik.ekran += liniaKodu(t.znaki[w].wartosc, t.slownik[w].data());
  }
  return wynik;
}

// A compression shows and writes what the rules, read plainly, give. For texts of at most 100
// distinct bytes and no NUL, the rules of a census of 100 rows: the listings and both files
// are those such a census always gave. For any other text, a row for every byte value.
TEST(Kompresja, JakRegulyCzytaneWprost) {
  std::mt19937_64 losuj(1000);
  for (int proba = 0; proba < 300; ++proba) {
    // Half the texts narrow, of at most 100 byte values and no NUL, as ordinary texts are.
    const bool waski = proba % 2 == 0;
    const std::size_t roznych = 1 + losuj() % (waski ? 100 : 256);
    // A random set of byte values, NUL among them only in the texts of the second kind.
    std::vector<unsigned char> wartosci(256);
    for (std::size_t b = 0; b < 256; ++b) {
      wartosci[b] = static_cast<unsigned char>(b);
    }
    std::shuffle(wartosci.begin(), wartosci.end(), losuj);
    if (waski) {
      std::erase(wartosci, '\0');
    }
    std::string tekst;
    const std::size_t dlugosc = losuj() % 20000;
    for (std::size_t i = 0; i < dlugosc; ++i) {
      // Skewed counts, so that codes of many lengths come up; lines of any length.
      const std::size_t k = std::min(losuj() % roznych, losuj() % roznych);
      tekst += losuj() % 40 == 0 ? '\n' : static_cast<char>(wartosci[k]);
    }
    const std::size_t blok = 1 + losuj() % 5000;
    const test::KompresjaWzorcowa wzor = test::kompresujWzorcowo(tekst);
    const test::KompresjaWzorcowa k = kompresja(tekst, blok);
    ASSERT_EQ(k.ekran, wzor.ekran) << "proba " << proba;
    ASSERT_EQ(k.skompresowany, wzor.skompresowany) << "proba " << proba;
    ASSERT_EQ(k.slownik, wzor.slownik) << "proba " << proba;
  }
}

}  // namespace
}  // namespace zgniotek
