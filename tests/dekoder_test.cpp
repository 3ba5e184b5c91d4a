#include "decompress/dekoder.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "compress/kody.hpp"
#include "compress/zapis.hpp"
#include "decompress/slownik.hpp"
#include "pomoc.hpp"
#include "w_pamieci.hpp"
#include "wzorzec.hpp"

namespace zgniotek {
namespace {

using Wynik = std::optional<std::string>;
const Wynik kNiePasuje = std::nullopt;

std::unique_ptr<Tabele> slownikZTekstu(const std::string& tekst) {
  auto t = test::noweTabele();
  CzytnikKawalkow czytnik(test::zrodloZTekstu(tekst));
  MiejscaWierszy miejsca;
  EXPECT_TRUE(wczytajSlownik(czytnik, *t, miejsca).wartosc);
  return t;
}

// Hands `dane` to the decoder in parts of random size (one part when `losuj` is null), each
// into an output buffer of exactly the room the decoder asks for.
bool dekodujCzesciami(Dekoder& dekoder, std::string_view dane, std::string& wynik,
                      std::mt19937_64* losuj) {
  while (!dane.empty()) {
    const std::size_t n = losuj == nullptr
                              ? dane.size()
                              : std::uniform_int_distribution<std::size_t>(1, dane.size())(*losuj);
    std::vector<char> bufor(dekoder.tablica().najwiecejNa(n));
    char* koniec = dekoder.dekoduj(dane.substr(0, n), bufor.data());
    if (koniec == nullptr) {
      return false;
    }
    wynik.append(bufor.data(), static_cast<std::size_t>(koniec - bufor.data()));
    dane.remove_prefix(n);
  }
  return true;
}

// The compressed file decoded piece by piece, as the decompression reads it.
Wynik zdekodowane(const Tabele& t, const std::string& skompresowany,
                  std::mt19937_64* losuj = nullptr) {
  const TablicaDekodowania tablica(t);
  Dekoder dekoder(tablica);
  std::string wynik;
  CzytnikKawalkow czytnik(test::zrodloZTekstu(skompresowany));
  Kawalek linia{};
  while (czytnik.nastepny(linia)) {
    if (!dekodujCzesciami(dekoder, linia.dane, wynik, losuj)) {
      return kNiePasuje;
    }
  }
  return wynik;
}

// `dlugosc` random code characters.
std::string losowyKod(std::mt19937_64& losuj, std::size_t dlugosc) {
  std::string kod;
  for (std::size_t i = 0; i < dlugosc; ++i) {
    kod += static_cast<char>('0' + losuj() % 2);
  }
  return kod;
}

struct Przypadek {
  const char* nazwa;
  std::string slownik;
  std::string skompresowany;
  Wynik tekst;
};

// Tables of cases show each by its name.
void PrintTo(const Przypadek& p, std::ostream* os) {
  *os << p.nazwa;
}

// Named apart from Dekodowanie, the outcome of a whole file's decoding.
class PrzypadkiDekodowania : public testing::TestWithParam<Przypadek> {};

// The model of the rule agrees with every case, so the cases say what the rule says.
TEST_P(PrzypadkiDekodowania, WedlugRegulyPorownan) {
  const Przypadek& p = GetParam();
  const auto t = slownikZTekstu(p.slownik);
  EXPECT_EQ(zdekodowane(*t, p.skompresowany), p.tekst);
  EXPECT_EQ(test::dekodujWzorcowo(*t, p.skompresowany), p.tekst);
}

const std::string kAbracadabra = "a 0\nb 100\nr 110\nc 1110\nd 1111\n 101\n";

INSTANTIATE_TEST_SUITE_P(
    Przypadki, PrzypadkiDekodowania,
    testing::Values(
        Przypadek{"abracadabra", kAbracadabra, "0100110011100111101001100101\n", "abracadabra\n"},
        Przypadek{"konce_linii_wewnatrz_kodow", kAbracadabra,
                  "01\r\n00110011100\n111101001\r\n100101\r\n", "abracadabra\n"},
        Przypadek{"inne_bajty_nic_nie_dodaja", "a 0\nb 1\n", "0x1 2\t\xE9\x30", "aba"},
        Przypadek{"niedokonczony_kod_przepada", "a 0\nb 10\n", "0101", "ab"},
        Przypadek{"jeden_znak_z_kodem_0", "a 0\n", "0000\n", "aaaa"},
        Przypadek{"same_konce_linii_z_kodem_0", " 0\n", "0\n0\n0\n", "\n\n\n"},
        // Dictionaries whose lone row has an empty code: its character after every byte
        // that leaves the accumulator empty.
        Przypadek{"pusty_kod_po_kazdym_bajcie", "a \n", "\n", "a"},
        Przypadek{"pusty_kod_konca_linii_to_spacja", " \n", "\n\n\n", "   "},
        Przypadek{"pusty_kod_nie_dopasuje_zebranych", "a \n", "\n0\n\n", "a"},
        Przypadek{"ten_sam_kod_pierwszy_wiersz", "a 0\nb 0\nc 1\n", "001", "aac"},
        Przypadek{"krotszy_kod_przed_dluzszym", "a 0\nb 01\nc 1\n", "011", "acc"},
        Przypadek{"krotszy_kod_po_dluzszym", "b 01\na 0\nc 1\n", "011", "acc"},
        Przypadek{"pusty_kod_po_dopasowaniu", "a 0\nb \n", "0x", "abb"},
        Przypadek{"pusty_kod_przed_dopasowaniem", "b \na 0\n", "0x", "ab"},
        Przypadek{"kilka_pustych_kodow", "a \nc 1\nb \n", "x1", "abcb"},
        // NUL is a byte like a line feed: it adds nothing, and the comparison follows it.
        Przypadek{"nul_nic_nie_dodaje", "a 0\nb 1\n",
                  std::string("01\0"
                              "10\n1",
                              7),
                  "abbab"},
        Przypadek{"nul_przy_pustym_kodzie", "a \n", std::string("x\0yy\nz", 6), "aaaaaa"},
        Przypadek{"wiersz_od_nul_to_znak_nul", std::string("\0\n", 2), "xy", std::string(2, '\0')},
        Przypadek{"wiersz_od_nul_z_kodem", std::string("\0 1\na 0\n", 8), "1001",
                  std::string("\0aa\0", 4)},
        Przypadek{"pusty_slownik", "", "0101\n", ""}, Przypadek{"pusty_plik", kAbracadabra, "", ""},
        // kMaksKodu gathered characters are dropped at the end; one more does not fit.
        Przypadek{"999_bez_dopasowania_przepada", "a 0\n", std::string(999, '1') + "\n\n", ""},
        Przypadek{"1000_bez_dopasowania", "a 0\n", std::string(1000, '1'), kNiePasuje},
        Przypadek{"1000_bez_dopasowania_w_kilku_liniach", "a 0\nb 00\n",
                  std::string("0") + std::string(500, '1') + "\n" + std::string(500, '1'),
                  kNiePasuje},
        Przypadek{"1000_z_pustym_kodem", "a \n", std::string("x") + std::string(1000, '0'),
                  kNiePasuje},
        Przypadek{"1000_przy_pustym_slowniku", "", std::string(1000, '0'), kNiePasuje}),
    [](const auto& info) { return std::string(info.param.nazwa); });

// The longest code a line of a character and a space holds fills a whole piece, and the next
// piece is the next row; the code matches at its last character.
TEST(Dekodowanie, NajdluzszyKod) {
  const std::string kod(kMaksKawalka - 2, '1');
  const auto t = slownikZTekstu(std::string("a ") + kod + "b 0\n");
  ASSERT_EQ(t->ilosc_znakow, 2);
  EXPECT_EQ(zdekodowane(*t, std::string("0") + kod + kod + "\n0"), "baab");
}

// Long codes go past the look-up table and down the trie, also from the middle of a byte.
TEST(Dekodowanie, KodyDluzszeNizTablica) {
  std::string znaki;
  std::vector<std::string> kody;
  for (int k = 0; k < 20; ++k) {
    znaki += static_cast<char>('A' + k);
    kody.push_back(std::string(static_cast<std::size_t>(k), '1') + "0");
  }
  znaki += 'z';
  kody.push_back(std::string(20, '1'));
  const auto t = test::tabeleZKodami(znaki, kody);
  std::string skompresowany;
  std::string tekst;
  for (int i = 0; i < 200; ++i) {
    const auto k = static_cast<std::size_t>((i * 7) % 21);
    skompresowany += kody[k];
    tekst += znaki[k];
  }
  EXPECT_EQ(zdekodowane(*t, skompresowany), tekst);
}

// Each look-up holds every code that ends within its bits from an empty accumulator, up to
// kZnakowNaSkok of them, as the rule finds them bit by bit: one that held fewer would still
// decode right, only more slowly. The look-ups of four bytes hold the same where the table
// has them: for codes of four bits or more, and only there.
TEST(Dekodowanie, SkokiMajaKazdyKodKtoryWNichSieKonczy) {
  std::mt19937_64 losuj(777);
  int krotkich = 0;
  for (int proba = 0; proba < 24; ++proba) {
    const int wierszy = std::uniform_int_distribution<int>(1, 40)(losuj);
    const std::size_t najkrotszy = proba % 2 == 0 ? 1 : 4;
    std::string znaki;
    std::vector<std::string> kody;
    std::map<std::string, char> pierwszy_wiersz;  // the row that a code matches first
    for (int k = 0; k < wierszy; ++k) {
      znaki += static_cast<char>(losuj());
      kody.push_back(losowyKod(losuj, najkrotszy + losuj() % 14));
      pierwszy_wiersz.emplace(kody.back(), znaki.back());
    }
    const auto t = test::tabeleZKodami(znaki, kody);
    const TablicaDekodowania tablica(*t);
    bool krotkie_pasuja = true;  // every look-up fits four bytes
    for (std::size_t bity = 0; bity < (std::size_t{1} << kBityTablicy); ++bity) {
      std::string wzor;
      std::string slowo;
      unsigned wziete = 0;
      for (unsigned i = 0; i < kBityTablicy && wzor.size() < kZnakowNaSkok; ++i) {
        slowo += static_cast<char>('0' + ((bity >> i) & 1));
        const auto wiersz = pierwszy_wiersz.find(slowo);
        if (wiersz != pierwszy_wiersz.end()) {
          wzor += wiersz->second;
          wziete = i + 1;
          slowo.clear();
        }
      }
      const std::uint64_t skok = tablica.skoki()[bity];
      std::string znaki_skoku(TablicaDekodowania::ileZnakow(skok), '\0');
      for (std::size_t i = 0; i < znaki_skoku.size(); ++i) {
        znaki_skoku[i] = static_cast<char>(skok >> (8 * i));
      }
      ASSERT_EQ(znaki_skoku, wzor) << "proba " << proba << ", bity " << bity;
      ASSERT_EQ(TablicaDekodowania::ileBitow(skok), wziete) << "proba " << proba;
      krotkie_pasuja = krotkie_pasuja && wzor.size() <= kZnakowKrotkiego;
      if (tablica.krotkieSkoki() != nullptr) {
        const std::uint32_t krotki = tablica.krotkieSkoki()[bity];
        ASSERT_EQ(TablicaDekodowania::ileZnakowKrotkiego(krotki), wzor.size());
        ASSERT_EQ(TablicaDekodowania::ileBitowKrotkiego(krotki), wziete);
        ASSERT_EQ(krotki & 0xFFFFFFu, skok & 0xFFFFFFu);
      }
    }
    EXPECT_EQ(tablica.krotkieSkoki() != nullptr, krotkie_pasuja) << "proba " << proba;
    krotkich += tablica.krotkieSkoki() != nullptr ? 1 : 0;
  }
  // Both kinds of table were met.
  EXPECT_GT(krotkich, 3);
  EXPECT_LT(krotkich, 21);
}

// A dictionary of random rows, short codes, empty and repeated ones among them, and a
// stream of their codes with other bytes, NULs and loose bits between.
TEST(Dekodowanie, JakWzorzecDlaDowolnychSlownikow) {
  std::mt19937_64 losuj(4202);
  const std::string znaki_do_wyboru("ab\n \xE9\x30\x31\0", 8);
  const std::string szum("01\n\r x\0", 7);
  int przepelnien = 0;
  for (int proba = 0; proba < 3000; ++proba) {
    const int wierszy = std::uniform_int_distribution<int>(0, 8)(losuj);
    std::string znaki;
    std::vector<std::string> kody;
    for (int k = 0; k < wierszy; ++k) {
      znaki += znaki_do_wyboru[losuj() % znaki_do_wyboru.size()];
      const std::size_t dlugosc = losuj() % 6 == 0 ? 0 : 1 + losuj() % 4;
      kody.push_back(losowyKod(losuj, dlugosc));
    }
    const auto t = test::tabeleZKodami(znaki, kody);

    std::string skompresowany;
    const std::size_t elementow = losuj() % 2000;
    for (std::size_t i = 0; i < elementow; ++i) {
      if (wierszy > 0 && losuj() % 10 < 7) {
        skompresowany += kody[losuj() % kody.size()];
      } else {
        skompresowany += szum[losuj() % szum.size()];
      }
    }
    const Wynik wzorzec = test::dekodujWzorcowo(*t, skompresowany);
    przepelnien += wzorzec ? 0 : 1;
    ASSERT_EQ(zdekodowane(*t, skompresowany, &losuj), wzorzec) << "proba " << proba;

    // Without NULs the pieces do not matter: the stream in long parts, whose streams are
    // decoded side by side, also where a stream starts inside a code.
    std::erase(skompresowany, '\0');
    const TablicaDekodowania tablica(*t);
    Dekoder dekoder(tablica);
    std::string wynik;
    const bool pasuje = dekodujCzesciami(dekoder, skompresowany, wynik, &losuj);
    ASSERT_EQ(pasuje ? Wynik(wynik) : kNiePasuje, test::dekodujWzorcowo(*t, skompresowany))
        << "proba " << proba;
  }
  // Both outcomes were tried often.
  EXPECT_GT(przepelnien, 100);
  EXPECT_LT(przepelnien, 2900);
}

// What a compression writes, for random counts and texts, some with codes far longer than
// the look-up table: the text comes back, piece by piece and as one long run.
TEST(Dekodowanie, TekstWracaZKodowKompresji) {
  std::mt19937_64 losuj(1222);
  for (int proba = 0; proba < 200; ++proba) {
    const int wierszy = std::uniform_int_distribution<int>(2, kMaksZnakow)(losuj);
    auto t = test::noweTabele();
    for (int k = 0; k < wierszy; ++k) {
      // Doubling counts make a code of every length up to wierszy - 1.
      const std::int64_t ilosc = proba % 2 == 0 ? std::int64_t{1} << (k % 40)
                                                : 1 + static_cast<std::int64_t>(losuj() % 50);
      t->znaki[static_cast<std::size_t>(k)] = {wartoscZnaku(static_cast<unsigned char>(k + 1)),
                                               ilosc};
    }
    t->ilosc_znakow = wierszy;
    utworzKody(*t);

    std::string tekst;
    const std::size_t dlugosc = losuj() % 5000;
    for (std::size_t i = 0; i < dlugosc; ++i) {
      tekst += static_cast<char>(1 + losuj() % static_cast<std::uint64_t>(wierszy));
    }
    const TablicaKodow tablica(*t);
    std::string skompresowany;
    for (std::string_view reszta = tekst; !reszta.empty();) {
      const std::string_view kawalek = reszta.substr(0, 1 + losuj() % kMaksKawalka);
      reszta.remove_prefix(kawalek.size());
      skompresowany += test::zakodowane(tablica, kawalek);
      if (losuj() % 2 == 0 && skompresowany.back() == '\n') {
        skompresowany.back() = '\r';
        skompresowany += '\n';
      }
    }
    ASSERT_EQ(zdekodowane(*t, skompresowany, &losuj), tekst) << "proba " << proba;

    const TablicaDekodowania tablica_dekodowania(*t);
    Dekoder dekoder(tablica_dekodowania);
    std::string wynik;
    ASSERT_TRUE(dekodujCzesciami(dekoder, skompresowany, wynik, nullptr));
    ASSERT_EQ(wynik, tekst) << "proba " << proba;
  }
}

// The whole file decoded on `watki` threads, read in blocks of `blok` bytes (at any offset,
// with `wszedzie`): its outcome, and its text when it is whole; and into `slady` what the
// decoding found of the file's damage.
Wynik dekodujWatkami(const Tabele& t, const std::string& skompresowany, unsigned watki,
                     std::size_t blok, bool wszedzie, Uszkodzenia* slady = nullptr) {
  const test::Dekompresja d = test::zdekoduj(t, skompresowany, blok, watki, wszedzie);
  EXPECT_TRUE(d.dokonczona);
  EXPECT_NE(d.koniec, Dekodowanie::blad_zapisu);
  if (slady != nullptr) {
    d.slady.dopisz(*slady);
  }
  return d.koniec == Dekodowanie::gotowe ? Wynik(d.tekst) : kNiePasuje;
}

// On any number of threads, and reading at any offset or in turn, a file decodes to what the
// rule says, in runs of a few hundred
// bytes, so that runs are many and begin anywhere: after a line feed inside a code (an edited
// file), at a NUL, in a run that overflows or only seems to from an empty accumulator, and
// with empty codes, which stay on one thread.
TEST(Dekodowanie, WatkiDajaToCoRegula) {
  std::mt19937_64 losuj(1313);
  int przepelnien = 0;
  int lf_w_kodzie = 0;
  for (int proba = 0; proba < 300; ++proba) {
    const int wierszy = std::uniform_int_distribution<int>(1, 12)(losuj);
    std::string znaki;
    std::vector<std::string> kody;
    for (int k = 0; k < wierszy; ++k) {
      znaki += static_cast<char>('a' + k);
      const std::size_t dlugosc = proba % 10 == 0 && losuj() % 4 == 0 ? 0 : 1 + losuj() % 20;
      kody.push_back(losowyKod(losuj, dlugosc));
    }
    const auto t = test::tabeleZKodami(znaki, kody);

    std::string skompresowany;
    const std::size_t elementow = 500 + losuj() % 3000;
    for (std::size_t i = 0; i < elementow; ++i) {
      std::string kod = kody[losuj() % kody.size()];
      const auto los = losuj() % 100;
      if (los < 3 && kod.size() > 1) {
        kod.insert(1 + losuj() % (kod.size() - 1), 1, '\n');
        ++lf_w_kodzie;
      } else if (los < 4) {
        kod += '\0';
      } else if (los < 5) {
        kod += std::string(losuj() % 40, '1');
      }
      skompresowany += kod;
      if (losuj() % 8 == 0) {
        skompresowany += '\n';
      }
    }
    const Wynik wzorzec = test::dekodujWzorcowo(*t, skompresowany);
    przepelnien += wzorzec ? 0 : 1;
    const std::size_t blok = 1 + losuj() % 3000;
    for (const bool wszedzie : {false, true}) {
      for (const unsigned watki : {1u, 2u, 3u, 8u}) {
        ASSERT_EQ(dekodujWatkami(*t, skompresowany, watki, blok, wszedzie), wzorzec)
            << "proba " << proba << ", " << watki << " threads, blocks of " << blok
            << (wszedzie ? ", read at any offset" : ", read in turn");
      }
    }
  }
  EXPECT_GT(przepelnien, 10);
  EXPECT_GT(lf_w_kodzie, 1000);
}

// A compression's codes, which every stream of bits decodes without overflow, over a file
// edited by hand: bytes other than 0 and 1 anywhere, carriage returns (no damage), line feeds
// inside codes, and the first digits of a code at the end. On any number of threads, in
// blocks of any size, reading at any offset or in turn, the decoding finds the damage the
// rule meets byte by byte: how many bytes other than 0, 1 and line ends, the line and column
// of the first, and the digits left at the end with the line of the first. Some dictionaries
// have a row without a code, which decodes byte by byte on one thread.
TEST(Dekodowanie, SladyUszkodzenJakWzorzec) {
  std::mt19937_64 losuj(3131);
  int z_obcymi = 0;
  int z_reszta = 0;
  for (int proba = 0; proba < 300; ++proba) {
    const int wierszy = std::uniform_int_distribution<int>(2, 40)(losuj);
    auto t = test::noweTabele();
    for (int k = 0; k < wierszy; ++k) {
      t->znaki[static_cast<std::size_t>(k)] = {'A' + k,
                                               1 + static_cast<std::int64_t>(losuj() % 50)};
    }
    t->ilosc_znakow = wierszy;
    utworzKody(*t);
    if (proba % 10 == 0) {
      t->slownik[static_cast<std::size_t>(losuj() % static_cast<std::uint64_t>(wierszy))][0] = '\0';
    }
    const std::string inne("x2\0\r\r \xC5", 7);
    std::string skompresowany;
    const std::size_t kodow = losuj() % 3000;
    const bool z_uszkodzeniami = proba % 4 != 0;
    for (std::size_t i = 0; i < kodow; ++i) {
      std::string kod = t->slownik[losuj() % static_cast<std::uint64_t>(wierszy)].data();
      if (z_uszkodzeniami && losuj() % 200 == 0) {
        kod.insert(losuj() % (kod.size() + 1), 1, inne[losuj() % inne.size()]);
      }
      if (losuj() % 300 == 0) {
        kod.insert(losuj() % (kod.size() + 1), 1, '\n');
      }
      skompresowany += kod;
      if (losuj() % 20 == 0) {
        skompresowany += losuj() % 4 == 0 ? "\r\n" : "\n";
      }
    }
    if (z_uszkodzeniami && losuj() % 2 == 0) {
      const std::string kod = t->slownik[losuj() % static_cast<std::uint64_t>(wierszy)].data();
      skompresowany += kod.substr(0, kod.size() - 1) + (losuj() % 2 == 0 ? "\n" : "");
    }
    const std::optional<Uszkodzenia> wzorzec = test::uszkodzeniaPlikuWzorcowo(*t, skompresowany);
    ASSERT_TRUE(wzorzec) << "proba " << proba;
    z_obcymi += wzorzec->obce.ile != 0 ? 1 : 0;
    z_reszta += wzorzec->reszta.cyfr != 0 ? 1 : 0;
    const std::size_t blok = 1 + losuj() % 3000;
    for (const bool wszedzie : {false, true}) {
      for (const unsigned watki : {1u, 2u, 3u, 8u}) {
        Uszkodzenia slady;
        ASSERT_EQ(dekodujWatkami(*t, skompresowany, watki, blok, wszedzie, &slady),
                  test::dekodujWzorcowo(*t, skompresowany));
        const auto gdzie = [&] {
          return "proba " + std::to_string(proba) + ", " + std::to_string(watki) +
                 " threads, blocks of " + std::to_string(blok) +
                 (wszedzie ? ", read at any offset" : ", read in turn");
        };
        ASSERT_EQ(slady.obce, wzorzec->obce) << gdzie();
        ASSERT_EQ(slady.reszta, wzorzec->reszta) << gdzie();
      }
    }
  }
  // Files with and without each kind of damage.
  EXPECT_GT(z_obcymi, 50);
  EXPECT_LT(z_obcymi, 250);
  EXPECT_GT(z_reszta, 50);
  EXPECT_LT(z_reszta, 250);
}

// A run that overflows by itself, after runs that ended on a whole code: decoded from an
// empty accumulator, as the run before it left it, it still refuses the file.
TEST(Dekodowanie, PrzepelnienieZaCalymiKodami) {
  const auto t = test::tabeleZKodami("ab", {"00", "01"});
  std::string skompresowany;
  for (int i = 0; i < 2000; ++i) {
    skompresowany += "0001\n";
  }
  skompresowany += std::string(kMaksKodu + 200, '1') + "\n";
  for (int i = 0; i < 2000; ++i) {
    skompresowany += "00\n";
  }
  ASSERT_EQ(test::dekodujWzorcowo(*t, skompresowany), kNiePasuje);
  for (const bool wszedzie : {false, true}) {
    for (const unsigned watki : {1u, 2u, 3u}) {
      EXPECT_EQ(dekodujWatkami(*t, skompresowany, watki, 4096, wszedzie), kNiePasuje)
          << watki << " threads" << (wszedzie ? ", read at any offset" : ", read in turn");
    }
  }
}

// Runs that decode to more than the writes' alignment are written from their slots, and
// the rest of each waits there while the next run decodes: what comes out is whole, on one
// thread as on several.
TEST(Dekodowanie, DlugiePorcjeWracajaCale) {
  std::mt19937_64 losuj(256);
  const auto t = test::tabeleZKodami("ab\n", {"0", "10", "11"});
  std::string skompresowany;
  while (skompresowany.size() < 3 * kWyrownanieZapisu * 4) {
    skompresowany += losuj() % 50 == 0 ? "11" : losuj() % 2 == 0 ? "0" : "10";
  }
  const Wynik wzorzec = test::dekodujWzorcowo(*t, skompresowany);
  for (const unsigned watki : {1u, 2u, 3u}) {
    // Compared whole: a difference of megabytes would fill the log.
    ASSERT_TRUE(dekodujWatkami(*t, skompresowany, watki, kWyrownanieZapisu * 3, true) == wzorzec)
        << watki << " threads";
  }
}

TEST(Dekodowanie, NajwiecejNaBajt) {
  EXPECT_EQ(TablicaDekodowania(*slownikZTekstu(kAbracadabra)).najwiecejNaBajt(), 1u);
  EXPECT_EQ(TablicaDekodowania(*slownikZTekstu("")).najwiecejNaBajt(), 1u);
  // A match of a and the empty codes after it; or the empty codes alone.
  EXPECT_EQ(TablicaDekodowania(*slownikZTekstu("a 0\nb \nc \nd \n")).najwiecejNaBajt(), 4u);
  EXPECT_EQ(TablicaDekodowania(*slownikZTekstu("b \na 0\nc \n")).najwiecejNaBajt(), 2u);
}

TEST(Dekodowanie, ZebraneCzekajaNaDalszeBajty) {
  const auto t = slownikZTekstu(kAbracadabra);
  const TablicaDekodowania tablica(*t);
  Dekoder dekoder(tablica);
  std::string wynik;
  ASSERT_TRUE(dekodujCzesciami(dekoder, "0111", wynik, nullptr));
  EXPECT_EQ(wynik, "a");
  EXPECT_EQ(dekoder.zebrane(), 3);
  ASSERT_TRUE(dekodujCzesciami(dekoder, "\n0", wynik, nullptr));
  EXPECT_EQ(wynik, "ac");
  EXPECT_EQ(dekoder.zebrane(), 0);
}

}  // namespace
}  // namespace zgniotek
