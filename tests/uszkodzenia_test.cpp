#include "decompress/uszkodzenia.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "decompress/slownik.hpp"
#include "pomoc.hpp"
#include "wzorzec.hpp"

namespace zgniotek {
namespace {

struct Slownik {
  const char* nazwa;
  std::string tresc;
  std::vector<std::string> linie;  // what is said of its damage
};

void PrintTo(const Slownik& s, std::ostream* os) {
  *os << s.nazwa;
}

class UszkodzeniaSlownika : public testing::TestWithParam<Slownik> {};

// Each kind of damage of a dictionary is said once, at its first row, with how many more
// rows there are of it; a dictionary as a compression writes it says nothing.
TEST_P(UszkodzeniaSlownika, KazdyRodzajRazWPierwszymMiejscu) {
  const Slownik& s = GetParam();
  auto t = test::noweTabele();
  MiejscaWierszy miejsca;
  CzytnikKawalkow czytnik(test::zrodloZTekstu(s.tresc, 5), 16);
  ASSERT_TRUE(wczytajSlownik(czytnik, *t, miejsca).wartosc);
  EXPECT_EQ(opisUszkodzen(uszkodzeniaSlownika(*t, miejsca)), s.linie);
}

const std::string kAbracadabra = "a 0\nb 100\nr 110\nc 1110\nd 1111\n 101\n";

INSTANTIATE_TEST_SUITE_P(
    Przyklady, UszkodzeniaSlownika,
    testing::Values(
        Slownik{"abracadabra", kAbracadabra, {}},
        Slownik{"konce_linii_windows", "a 0\r\nb 10\r\n 11\r\n", {}},
        Slownik{"bez_konca_ostatniej_linii", "a 0\n 1", {}}, Slownik{"pusty", "", {}},
        // Digits, the space, NUL and bytes past 127 are characters of rows like any other.
        Slownik{
            "znaki_0_1_spacja_nul", std::string("0 00\n1 01\n  10\n\0 110\n\xC5 111\n", 27), {}},
        // A lone row without a code: what earlier versions wrote for a text of one character.
        Slownik{"jeden_wiersz_bez_kodu", "a \n", {}},
        Slownik{"jeden_wiersz_konca_linii_bez_kodu", " \n", {}},
        Slownik{"dwa_wiersze_z_jednym_kodem",
                "a 0\nb 10\nc 10\n 11\n",
                {"Uwaga: wiersz 3 pliku slownik.txt (znak 'c', kod 10) nigdy nie pasuje: ten sam "
                 "kod ma wczesniejszy wiersz 2 (znak 'b')."}},
        Slownik{"kod_zaczyna_sie_kodem_wczesniejszego",
                "a 0\nb 10\nc 101\n 11\n",
                {"Uwaga: wiersz 3 pliku slownik.txt (znak 'c', kod 101) nigdy nie pasuje: jego "
                 "kod zaczyna sie kodem 10 wiersza 2 (znak 'b')."}},
        // The shorter code matches first wherever its row is.
        Slownik{"kod_zaczyna_sie_kodem_pozniejszego",
                "a 0\nb 101\nc 10\n 11\n",
                {"Uwaga: wiersz 2 pliku slownik.txt (znak 'b', kod 101) nigdy nie pasuje: jego "
                 "kod zaczyna sie kodem 10 wiersza 3 (znak 'c')."}},
        // Of the codes it begins with, the shortest takes its digits.
        Slownik{"najkrotszy_poczatek",
                "d 1011\na 0\nc 10\nb 1\n",
                {"Uwaga: wiersz 1 pliku slownik.txt (znak 'd', kod 1011) nigdy nie pasuje: jego "
                 "kod zaczyna sie kodem 1 wiersza 4 (znak 'b'); jest jeszcze 1 taki wiersz."}},
        Slownik{"wiersz_bez_kodu",
                "a 0\nb \n 1\n",
                {"Uwaga: wiersz 2 pliku slownik.txt (znak 'b') nie ma kodu, wiec jego znak "
                 "trafia do tekstu po kazdym bajcie, po ktorym nic nie jest zebrane."}},
        Slownik{"pusta_linia",
                "a 0\n\n 1\n",
                {"Uwaga: wiersz 2 pliku slownik.txt (znak konca wiersza) nie ma kodu, wiec jego "
                 "znak trafia do tekstu po kazdym bajcie, po ktorym nic nie jest zebrane.",
                 "Uwaga: znak konca wiersza jest w wierszach 2 i 3 pliku slownik.txt."}},
        Slownik{"znak_w_dwoch_wierszach",
                "a 0\na 10\n 11\n",
                {"Uwaga: znak 'a' jest w wierszach 1 i 2 pliku slownik.txt."}},
        Slownik{"piec_razy_ten_sam_znak",
                "a 0\na 10\na 110\na 1110\na 1111\n",
                {"Uwaga: znak 'a' jest w wierszach 1 i 2 pliku slownik.txt; sa jeszcze 3 takie "
                 "wiersze."}},
        Slownik{"spacja_w_kodzie",
                "a 0\nb 1 0\n 11\n",
                {"Uwaga: wiersz 2 pliku slownik.txt nie ma postaci: znak, spacja i kod z 0 i 1; "
                 "czytany jest jako znak 'b' z kodem 10."}},
        // A digit second is the line feed's row, whatever comes first.
        Slownik{"bez_spacji",
                "a 0\nb10\n 11\n",
                {"Uwaga: wiersz 2 pliku slownik.txt nie ma postaci: znak, spacja i kod z 0 i 1; "
                 "czytany jest jako znak konca wiersza z kodem 10.",
                 "Uwaga: znak konca wiersza jest w wierszach 2 i 3 pliku slownik.txt."}},
        // A line longer than a piece is several rows, each named by that line: its rest, 111
        // and the line feed, is the line feed's row with the code 11, which begins the long
        // code of the first; long codes are cut in the lines.
        Slownik{"za_dluga_linia",
                "a " + std::string(1000, '1') + "\nb 0\n",
                {"Uwaga: wiersz 1 pliku slownik.txt nie ma postaci: znak, spacja i kod z 0 i 1; "
                 "czytany jest jako znak konca wiersza z kodem 11.",
                 "Uwaga: wiersz 1 pliku slownik.txt (znak 'a', kod " + std::string(40, '1') +
                     "...) nigdy nie pasuje: jego kod zaczyna sie kodem 11 wiersza 1 (znak konca "
                     "wiersza)."}},
        // Bytes that are not printable are named in hex.
        Slownik{"bajty_w_hex",
                std::string("\x1b 0\n\x1b 1\n\xC5 10\n", 13),
                {"Uwaga: bajt 0x1B jest w wierszach 1 i 2 pliku slownik.txt.",
                 "Uwaga: wiersz 3 pliku slownik.txt (bajt 0xC5, kod 10) nigdy nie pasuje: jego "
                 "kod zaczyna sie kodem 1 wiersza 2 (bajt 0x1B)."}}),
    [](const auto& info) { return std::string(info.param.nazwa); });

// Dictionaries of short codes, made at random, where codes begin one another and repeat
// often, some with bytes other than 0 and 1: every row is hidden by the row that the rule's
// comparison of every pair finds.
TEST(Zaslaniajace, JakPorownanieKazdejPary) {
  std::mt19937 los(2027);
  for (int proba = 0; proba < 3000; ++proba) {
    const auto wierszy = static_cast<std::size_t>(1 + los() % 40);
    const unsigned cyfr = proba % 3 == 0 ? 3 : 2;
    std::string znaki;
    std::vector<std::string> kody;
    for (std::size_t k = 0; k < wierszy; ++k) {
      znaki += static_cast<char>('A' + k);
      std::string kod;
      for (unsigned d = los() % 6; d > 0; --d) {
        kod += "01x"[los() % cyfr];
      }
      kody.push_back(kod);
    }
    const auto t = test::tabeleZKodami(znaki, kody);
    ASSERT_EQ(zaslaniajace(*t), test::zaslaniajaceWzorcowo(*t))
        << "try " << proba << ", codes " << testing::PrintToString(kody);
  }
}

// All 256 rows, with codes up to kMaksKodu long that begin one another in a chain.
TEST(Zaslaniajace, DlugieKodyWszystkichWierszy) {
  std::string znaki;
  std::vector<std::string> kody;
  for (std::size_t k = 0; k < kMaksZnakow; ++k) {
    znaki += static_cast<char>(k);
    kody.push_back(std::string(k * 3 + 1, k % 2 == 0 ? '1' : '0') + (k % 5 == 0 ? "" : "0"));
  }
  kody[200] = std::string(kMaksKodu, '1');
  const auto t = test::tabeleZKodami(znaki, kody);
  EXPECT_EQ(zaslaniajace(*t), test::zaslaniajaceWzorcowo(*t));
}

// The compressed file's damage as it is said: the first byte other than 0, 1 and line ends,
// shown readably, with how many more there are, and the digits left at the end.
TEST(OpisUszkodzen, PlikPoKompresji) {
  Uszkodzenia u;
  u.obce = {4, 2, 5, '2'};
  u.reszta = {3, 7};
  EXPECT_EQ(opisUszkodzen(u),
            (std::vector<std::string>{
                "Uwaga: w wierszu 2, kolumnie 5 pliku plik_po_kompresji.txt jest bajt 0x32 ('2'), "
                "inny niz 0, 1 i koniec wiersza; pominieto go; sa jeszcze 3 takie bajty.",
                "Uwaga: z konca pliku plik_po_kompresji.txt, od wiersza 7, pominieto 3 cyfry bez "
                "pasujacego kodu ze slownika."}));
  u.obce = {6, 1, 1, 0x1B};
  u.reszta = {1, 1};
  EXPECT_EQ(opisUszkodzen(u),
            (std::vector<std::string>{
                "Uwaga: w wierszu 1, kolumnie 1 pliku plik_po_kompresji.txt jest bajt 0x1B, inny "
                "niz 0, 1 i koniec wiersza; pominieto go; jest jeszcze 5 takich bajtow.",
                "Uwaga: z konca pliku plik_po_kompresji.txt, od wiersza 1, pominieto 1 cyfre bez "
                "pasujacego kodu ze slownika."}));
  EXPECT_FALSE(Uszkodzenia{}.sa());
  EXPECT_TRUE(opisUszkodzen(Uszkodzenia{}).empty());
}

}  // namespace
}  // namespace zgniotek
