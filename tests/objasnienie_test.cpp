#include "compress/objasnienie.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "common/utf8.hpp"
#include "w_pamieci.hpp"

namespace zgniotek {
namespace {

// The census and the codes of `tekst`, as a compression makes them.
struct Kod {
  std::unique_ptr<Tabele> tabele;
  ZnakiUtf8 utf8;
};

Kod kodTekstu(const std::string& tekst) {
  Kod kod{test::skompresuj(tekst, 7, 1).tabele, {}};
  // In parts, so that characters are cut between them.
  for (std::size_t i = 0; i < tekst.size(); i += 3) {
    kod.utf8.dodaj(std::string_view(tekst).substr(i, 3));
  }
  return kod;
}

// The census of `t` alone, its codes not yet made.
std::unique_ptr<Tabele> bezKodow(const Tabele& t) {
  auto spis = test::noweTabele();
  for (int k = 0; k < t.ilosc_znakow; ++k) {
    spis->znaki[static_cast<std::size_t>(k)] = t.znaki[static_cast<std::size_t>(k)];
  }
  spis->ilosc_znakow = t.ilosc_znakow;
  return spis;
}

// abracadabra and a line feed, worked out by hand: the codes of the worked trace, 28 bits for
// 12 bytes (2.33 a byte), the entropy -(5/12 log 5/12 + 2 2/12 log 2/12 + 3 1/12 log 1/12),
// about 2.28, one line in the compressed file.
TEST(TabelaKodow, Abracadabra) {
  const Kod kod = kodTekstu("abracadabra\n");
  EXPECT_EQ(tabelaKodow(*kod.tabele, kod.utf8, 1),
            " wartosc  znak               ile   udzial    bity  kod\n"
            "      97  a                    5   41.67%       1  0\n"
            "      98  b                    2   16.67%       3  100\n"
            "     114  r                    2   16.67%       3  110\n"
            "      99  c                    1    8.33%       4  1110\n"
            "     100  d                    1    8.33%       4  1111\n"
            "      10  LF                   1    8.33%       3  101\n"
            "\n"
            "Bajty tekstu: 12. Bity kodu: 28.\n"
            "Srednio bitow na bajt: 2.33.\n"
            "Entropia bajtow: 2.28; zaden kod pojedynczych bajtow nie da mniej, a ten daje\n"
            "  2.28 <= 2.33 < 3.28 (entropia plus jeden).\n"
            "Plik po kompresji (0, 1 i konce linii): 29 B, 241.7% tekstu.\n"
            "Te same bity po osiem w bajcie: 4 B, 33.3% tekstu.\n");
}

// The construction of abracadabra and a line feed, round by round, as it is worked out by
// hand: the lightest groups, the lower-positioned getting 0, the merged one keeping its place.
TEST(KrokiKodow, Abracadabra) {
  const Kod kod = kodTekstu("abracadabra\n");
  const auto t = bezKodow(*kod.tabele);
  const std::string kroki = krokiKodow(*t, kod.utf8);
  const std::string rundy = kroki.substr(kroki.find("\nRunda 1"));
  EXPECT_EQ(rundy,
            "\nRunda 1, wagi grup: 5 2 2 [1] [1] 1\n"
            "  0 -> grupa 3, waga 1: c\n"
            "  1 -> grupa 4, waga 1: d\n"
            "  nowa grupa 3, waga 2\n"
            "\nRunda 2, wagi grup: 5 [2] 2 2 [1]\n"
            "  0 -> grupa 1, waga 2: b\n"
            "  1 -> grupa 4, waga 1: LF\n"
            "  nowa grupa 1, waga 3\n"
            "\nRunda 3, wagi grup: 5 3 [2] [2]\n"
            "  0 -> grupa 2, waga 2: r\n"
            "  1 -> grupa 3, waga 2: c d\n"
            "  nowa grupa 2, waga 4\n"
            "\nRunda 4, wagi grup: 5 [3] [4]\n"
            "  0 -> grupa 1, waga 3: b LF\n"
            "  1 -> grupa 2, waga 4: r c d\n"
            "  nowa grupa 1, waga 7\n"
            "\nRunda 5, wagi grup: [5] [7]\n"
            "  0 -> grupa 0, waga 5: a\n"
            "  1 -> grupa 1, waga 7: b r c d LF\n"
            "  nowa grupa 0, waga 12\n"
            "\nKody, jak je wypisuje kompresja (wartosc: kod):\n"
            "97: 0\n98: 100\n114: 110\n99: 1110\n100: 1111\n10: 101\n"
            "\nCala budowe kodu przewiniesz tak: zgniotek --kroki | less\n");
  EXPECT_TRUE(kroki.starts_with("Budowa kodu: 6 znakow, 5 rund.\n")) << kroki;
  // The tables it was given keep their empty codes.
  EXPECT_EQ(std::string(t->slownik[0].data()), "");
}

// Ties go to the lower position, and position, not weight, gives the bit: with a, b and c
// twice each, the merged a and b (weight 4) gets 0 against the lighter c.
TEST(KrokiKodow, PozycjaRozstrzyga) {
  const Kod kod = kodTekstu("aabbcc");
  const auto t = bezKodow(*kod.tabele);
  const std::string kroki = krokiKodow(*t, kod.utf8);
  EXPECT_NE(kroki.find("Runda 1, wagi grup: [2] [2] 2\n"
                       "  0 -> grupa 0, waga 2: a\n"
                       "  1 -> grupa 1, waga 2: b\n"
                       "  nowa grupa 0, waga 4\n"
                       "\nRunda 2, wagi grup: [4] [2]\n"
                       "  0 -> grupa 0, waga 4: a b\n"
                       "  1 -> grupa 1, waga 2: c\n"
                       "  nowa grupa 0, waga 6\n"),
            std::string::npos)
      << kroki;
  // A construction that fits a screen ends with the codes.
  EXPECT_TRUE(kroki.ends_with("97: 00\n98: 01\n99: 1\n")) << kroki;
}

// Every line of the construction of 256 rows fits 80 columns, and every round shows every
// live group's weight: a list that does not fit goes on in lines that name the place of
// their first group, and the two lightest, which the round joins, are in brackets. So the
// rule can be checked at every round from what is shown.
TEST(KrokiKodow, WszystkieWagiW80Kolumnach) {
  std::string tekst;
  for (int b = 0; b < 256; ++b) {
    tekst += std::string(static_cast<std::size_t>(1 + (b * 37) % 11), static_cast<char>(b));
  }
  const Kod kod = kodTekstu(tekst);
  const auto t = bezKodow(*kod.tabele);
  std::vector<RundaKodow> rundy;
  auto kopia = bezKodow(*t);
  utworzKody(*kopia, [&](const RundaKodow& r) { rundy.push_back(r); });

  std::istringstream linie(krokiKodow(*t, kod.utf8));
  std::vector<std::vector<std::string>> pokazane;  // each round's weights as shown
  for (std::string linia; std::getline(linie, linia);) {
    EXPECT_LE(szerokoscTekstu(linia), kSzerokoscTabeli) << linia;
    std::string wagi;
    if (linia.starts_with("Runda ")) {
      pokazane.emplace_back();
      wagi = linia.substr(linia.find(": ") + 2);
    } else if (linia.starts_with("  od grupy ")) {
      ASSERT_FALSE(pokazane.empty());
      EXPECT_EQ(linia.substr(11, linia.find(':') - 11), std::to_string(pokazane.back().size()))
          << linia;
      wagi = linia.substr(linia.find(": ") + 2);
    } else {
      continue;
    }
    std::istringstream slowa(wagi);
    for (std::string waga; slowa >> waga;) {
      pokazane.back().push_back(waga);
    }
  }
  ASSERT_EQ(pokazane.size(), 255u);
  for (std::size_t i = 0; i < rundy.size(); ++i) {
    std::vector<std::string> oczekiwane;
    for (std::size_t g = 0; g < rundy[i].wagi.size(); ++g) {
      const std::string waga = std::to_string(rundy[i].wagi[g]);
      const bool najlzejsza = g == static_cast<std::size_t>(rundy[i].pierwsza) ||
                              g == static_cast<std::size_t>(rundy[i].druga);
      oczekiwane.push_back(najlzejsza ? "[" + waga + "]" : waga);
    }
    EXPECT_EQ(pokazane[i], oczekiwane) << "round " << i + 1;
  }
  EXPECT_GT(rundy.front().wagi.size(), 100u);
}

// A construction longer than a screen ends with how to page it.
TEST(KrokiKodow, DlugaMowiJakPrzewijac) {
  const Kod kod = kodTekstu("abcdefghij");
  const std::string kroki = krokiKodow(*bezKodow(*kod.tabele), kod.utf8);
  EXPECT_TRUE(kroki.ends_with("\nCala budowe kodu przewiniesz tak: zgniotek --kroki | less\n"))
      << kroki;
}

TEST(DrzewoKodow, Abracadabra) {
  const Kod kod = kodTekstu("abracadabra\n");
  EXPECT_EQ(drzewoKodow(*kod.tabele, kod.utf8),
            "12\n"
            "|-- 0: a, 5, kod 0\n"
            "`-- 1: 7\n"
            "    |-- 0: 3\n"
            "    |   |-- 0: b, 2, kod 100\n"
            "    |   `-- 1: LF, 1, kod 101\n"
            "    `-- 1: 4\n"
            "        |-- 0: r, 2, kod 110\n"
            "        `-- 1: 2\n"
            "            |-- 0: c, 1, kod 1110\n"
            "            `-- 1: d, 1, kod 1111\n");
}

// Each byte of a Polish letter in UTF-8 is shown as that letter and its place in it; a lead
// byte several letters share, as those letters in the order met. A byte of no valid
// character is shown in hex, and bytes with names by their names.
TEST(PokazZnak, LiteryUtf8IInneBajty) {
  const Kod kod = kodTekstu("za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 \xE9\t\r\n");
  struct Przypadek {
    unsigned char bajt;
    std::string widok;
  };
  for (const auto& p : std::vector<Przypadek>{{0xC5, "\xC5\xBC\xC5\x82 1/2"},
                                              {0xBC, "\xC5\xBC 2/2"},
                                              {0xC3, "\xC3\xB3 1/2"},
                                              {0xB3, "\xC3\xB3 2/2"},
                                              {0x82, "\xC5\x82 2/2"},
                                              {0xC4, "\xC4\x87 1/2"},
                                              {0x87, "\xC4\x87 2/2"},
                                              {0xE9, "0xE9"},
                                              {'z', "z"},
                                              {' ', "spacja"},
                                              {'\t', "TAB"},
                                              {'\r', "CR"},
                                              {'\n', "LF"},
                                              {'\0', "NUL"},
                                              {0x7F, "0x7F"}}) {
    EXPECT_EQ(pokazZnak(p.bajt, kod.utf8), p.widok) << static_cast<int>(p.bajt);
  }
}

// The bytes that lead a UTF-8 character and its length, for every byte: never C0 and C1,
// which could only lead an overlong form of ASCII, nor F5 to FF, past U+10FFFF; so C1 A1,
// an overlong "!", labels no byte, which stay in hex.
TEST(Utf8, BajtyProwadzace) {
  for (unsigned bajt = 0; bajt < 256; ++bajt) {
    const std::size_t dlugosc = bajt >= 0xC2 && bajt <= 0xDF   ? 2
                                : bajt >= 0xE0 && bajt <= 0xEF ? 3
                                : bajt >= 0xF0 && bajt <= 0xF4 ? 4
                                                               : 0;
    EXPECT_EQ(dlugoscZnakuUtf8(static_cast<unsigned char>(bajt)), dlugosc) << bajt;
  }
  ZnakiUtf8 nadmiarowe;
  nadmiarowe.dodaj("\xC1\xA1\xC0\x80");
  EXPECT_EQ(pokazZnak(0xC1, nadmiarowe), "0xC1");
  EXPECT_EQ(pokazZnak(0xA1, nadmiarowe), "0xA1");
  EXPECT_EQ(pokazZnak(0xC0, nadmiarowe), "0xC0");
}

// Characters a terminal does not show as themselves, C1 controls, the line separator and
// the marks that turn a line around among them, leave their bytes in hex, so that the table
// cannot carry them to the terminal; so do the marks that a terminal puts over the character
// before them (the combining acute accent U+0301, the variation selector U+FE0F), which
// would sit on the table's space. A letter that shares a lead byte with one still labels it.
TEST(PokazZnak, SterujaceSzesnastkowo) {
  ZnakiUtf8 sterujace;
  sterujace.dodaj("\xC2\x85\xC2\x9B\xE2\x80\xA8\xE2\x80\xAE\xEF\xBB\xBF\xCC\x81\xEF\xB8\x8F");
  for (const unsigned char bajt :
       {0xC2, 0x85, 0x9B, 0xE2, 0x80, 0xA8, 0xAE, 0xEF, 0xBB, 0xBF, 0xCC, 0x81, 0xB8, 0x8F}) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", bajt);
    EXPECT_EQ(pokazZnak(bajt, sterujace), hex) << static_cast<int>(bajt);
  }
  ZnakiUtf8 z_litera;
  z_litera.dodaj("\xC2\x85\xC2\xA9");  // U+0085, then the copyright sign
  EXPECT_EQ(pokazZnak(0xC2, z_litera), "\xC2\xA9 1/2");
  EXPECT_EQ(pokazZnak(0x85, z_litera), "0x85");
}

// Columns as a terminal gives them: one for a letter, two for a wide one, none for a mark
// that goes over the letter before it, one for each byte of no character.
TEST(SzerokoscTekstu, KolumnyTerminala) {
  struct Przypadek {
    const char* tekst;
    std::size_t kolumn;
  };
  for (const auto& p : std::vector<Przypadek>{
           {"abc", 3},
           {"\xC4\x85 1/2", 5},      // a 1/2
           {"\xE4\xB8\xAD 1/3", 6},  // a CJK ideograph, two columns
           {"e\xCC\x81", 1},         // e and a combining acute accent
           {"\xF0\x9F\x98\x80", 2},  // an emoji
           {"\xFF", 1},              // a byte of no character
           {"\xE4\xB8", 2},          // a character cut short: its bytes
       }) {
    EXPECT_EQ(szerokoscTekstu(p.tekst), p.kolumn) << p.tekst;
  }
}

// A byte that begins many letters shows as many as fit its column, and a "+" for the rest;
// a byte at another place in a letter than in the first one met is not labelled with it.
TEST(PokazZnak, WieleLiterJednegoBajtu) {
  ZnakiUtf8 utf8;
  // ł, ń, ś, ź, ż, Ł and Ś all begin with 0xC5; ą, ę, ć begin with 0xC4.
  utf8.dodaj(
      "\xC5\x82\xC5\x84\xC5\x9B\xC5\xBA\xC5\xBC\xC5\x81\xC5\x9A\xC5\x82\xC4\x85\xC4\x99\xC4\x87");
  EXPECT_EQ(pokazZnak(0xC5, utf8), "\xC5\x82\xC5\x84\xC5\x9B\xC5\xBA\xC5\xBC+ 1/2");
  EXPECT_EQ(pokazZnak(0xC4, utf8), "\xC4\x85\xC4\x99\xC4\x87 1/2");
  ZnakiUtf8 wiele;
  wiele.dodaj("\xC5\x82\xC5\x84\xC5\x9B\xC5\xBA\xC5\xBC\xC5\x81");
  EXPECT_EQ(pokazZnak(0xC5, wiele), "\xC5\x82\xC5\x84\xC5\x9B\xC5\xBA\xC5\xBC\xC5\x81 1/2")
      << "six letters fit six columns";
}

// At each bound of UTF-8 (the lowest three- and four-byte letters, the last before the
// surrogates) the letter is shown; past it (an overlong form, a surrogate, beyond U+10FFFF)
// the bytes belong to no letter and are shown in hex.
TEST(PokazZnak, GraniceUtf8) {
  struct Przypadek {
    const char* nazwa;
    std::string tekst;  // one character, or bytes that make none
    std::string widok;  // of its first byte
  };
  for (const auto& p : std::vector<Przypadek>{
           {"U+0800", "\xE0\xA0\x80", "\xE0\xA0\x80 1/3"},
           {"E0 9F BF, overlong", "\xE0\x9F\xBF", "0xE0"},
           {"U+D7FB", "\xED\x9F\xBB", "\xED\x9F\xBB 1/3"},
           {"ED A0 80, a surrogate", "\xED\xA0\x80", "0xED"},
           {"U+10000", "\xF0\x90\x80\x80", "\xF0\x90\x80\x80 1/4"},
           {"F0 8F BF BF, overlong", "\xF0\x8F\xBF\xBF", "0xF0"},
           {"F4 90 80 80, past U+10FFFF", "\xF4\x90\x80\x80", "0xF4"},
       }) {
    ZnakiUtf8 utf8;
    utf8.dodaj(p.tekst);
    EXPECT_EQ(pokazZnak(static_cast<unsigned char>(p.tekst[0]), utf8), p.widok) << p.nazwa;
  }
}

// A text of one character: one row with the code 0, and a tree of one leaf. An empty text:
// no rows, and it says so.
TEST(TabelaKodow, JedenZnakIPustyTekst) {
  const Kod jeden = kodTekstu("aaaa");
  const std::string tabela = tabelaKodow(*jeden.tabele, jeden.utf8, 1);
  EXPECT_NE(tabela.find("      97  a                    4  100.00%       1  0\n"),
            std::string::npos)
      << tabela;
  EXPECT_NE(tabela.find("Bajty tekstu: 4. Bity kodu: 4.\n"), std::string::npos);
  EXPECT_NE(tabela.find("0.00 <= 1.00 < 1.00"), std::string::npos) << tabela;
  EXPECT_EQ(drzewoKodow(*jeden.tabele, jeden.utf8), "a, 4, kod 0\n");

  const Kod pusty = kodTekstu("");
  EXPECT_EQ(tabelaKodow(*pusty.tabele, pusty.utf8, 0),
            " wartosc  znak               ile   udzial    bity  kod\n"
            "\n"
            "Bajty tekstu: 0. Bity kodu: 0.\n"
            "Tekst jest pusty: nie ma czego kodowac.\n");
  EXPECT_EQ(drzewoKodow(*pusty.tabele, pusty.utf8), "(pusty tekst)\n");
}

// Codes longer than a row has room for are cut, and every line fits 80 columns, UTF-8
// characters counted as one column each; a code that just fits is shown whole.
TEST(TabelaKodow, MiesciSieW80Kolumnach) {
  const std::string naglowek = tabelaKodow(*test::noweTabele(), ZnakiUtf8(), 0);
  const std::size_t miejsce = kSzerokoscTabeli - naglowek.find("kod");  // columns for a code
  // Codes of up to 255 characters, as 256 rows can have, and counts of many digits.
  auto t = test::tabeleZKodami(std::string("a\xC4\x85\nbc", 6),
                               {"0", std::string(254, '1') + "0", std::string(255, '1'), "10",
                                std::string(miejsce, '0'), std::string(miejsce + 1, '0')});
  t->znaki[0].ilosc = 999'999'999'999;
  for (std::size_t k = 1; k < 6; ++k) {
    t->znaki[k].ilosc = 1;
  }
  ZnakiUtf8 utf8;
  utf8.dodaj("\xC4\x85");
  std::istringstream linie(tabelaKodow(*t, utf8, 1));
  std::vector<std::string> ciete;
  for (std::string linia; std::getline(linie, linia);) {
    std::size_t kolumn = 0;
    for (const char c : linia) {
      kolumn += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    EXPECT_LE(kolumn, kSzerokoscTabeli) << linia;
    if (linia.ends_with("...")) {
      ciete.push_back(linia.substr(0, 8));
    }
    if (linia.starts_with("      98")) {
      EXPECT_TRUE(linia.ends_with("  " + std::string(miejsce, '0'))) << linia;
    }
  }
  EXPECT_EQ(ciete, (std::vector<std::string>{"     -60", "    -123", "      99"}))
      << "the three codes too long are cut";
}

// A wide character (CJK) takes two columns: the row of its lead byte, with a code too long
// for it, is cut to 80 columns all the same.
TEST(TabelaKodow, SzerokiZnakMiesciSie) {
  auto t = test::tabeleZKodami("\xE4", {std::string(200, '1')});
  t->znaki[0].ilosc = 1;
  ZnakiUtf8 utf8;
  utf8.dodaj("\xE4\xB8\xAD");
  std::istringstream linie(tabelaKodow(*t, utf8, 1));
  std::string linia;
  std::getline(linie, linia);  // the heading
  std::getline(linie, linia);
  ASSERT_NE(linia.find("\xE4\xB8\xAD 1/3"), std::string::npos) << linia;
  // Every byte but the continuation bytes is a column, and the ideograph one more.
  std::size_t kolumn = 1;
  for (const char c : linia) {
    kolumn += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  }
  EXPECT_EQ(kolumn, kSzerokoscTabeli) << linia;
}

}  // namespace
}  // namespace zgniotek
