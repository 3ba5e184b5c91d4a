// End-to-end tests of a decompression: the text or the refusal for every kind of pair, and
// files that cannot be read.

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "program.hpp"

namespace {

using namespace zgniotek::test;

// A read in the middle of a regular file, which several threads read at once, fails: the
// failure is said, as of a read in turn, and nothing is replaced, in both operations.
TEST_F(Program, BladOdczytuWSrodkuPliku) {
  // Lines `linia` over 3 MiB: blocks past the one where reads start failing.
  const auto duzy = [](const std::string& linia) {
    std::string tekst;
    while (tekst.size() < 3 * (std::size_t{1} << 20)) {
      tekst += linia;
    }
    return tekst;
  };
  zapisz("plik_do_kompresji.txt", duzy("abracadabra\n"));
  zapisz("plik_po_kompresji.txt", "stary\n");
  zapisz("slownik.txt", "a stary\n");
  Wynik wynik = zPodmiana({"AWARIA=odczyt_od", kNaWatkach}, "1");
  ASSERT_TRUE(podmianaZadzialala()) << "the program never made the read the shim fails";
  EXPECT_EQ(wynik.bledy,
            "Nie mozna odczytac pliku plik_do_kompresji.txt: "
            "blad wejscia/wyjscia (kod 5).\n");
  EXPECT_EQ(odczytaj("plik_po_kompresji.txt"), "stary\n");
  EXPECT_EQ(odczytaj("slownik.txt"), "a stary\n");
  EXPECT_EQ(pliki(), kPoKompresji);

  zapisz("plik_po_kompresji.txt", duzy("0000\n"));
  zapisz("slownik.txt", "97 0\n");
  zapisz("plik_po_dekompresji.txt", "stary\n");
  wynik = zPodmiana({"AWARIA=odczyt_od", kNaWatkach}, "2");
  ASSERT_TRUE(podmianaZadzialala()) << "the program never made the read the shim fails";
  EXPECT_EQ(wynik.bledy,
            "Nie mozna odczytac pliku plik_po_kompresji.txt: "
            "blad wejscia/wyjscia (kod 5).\n");
  EXPECT_EQ(odczytaj("plik_po_dekompresji.txt"), "stary\n");
}

struct Dekompresja {
  const char* nazwa;
  std::string slownik;
  std::string skompresowany;
  std::optional<std::string> tekst;  // nullopt: refused, the earlier file stays
  std::string blad;                  // the error stream's line, if any
};

// Tables of cases show each by its name.
void PrintTo(const Dekompresja& p, std::ostream* os) {
  *os << p.nazwa;
}

std::vector<Dekompresja> dekompresje() {
  const std::string kZaDlugiSlownik =
      "Plik slownik.txt nie jest slownikiem: ma wiecej niz 256 wierszy (wiersz dluzszy niz 999 "
      "bajtow liczy sie jako kilka).\n";
  // A row for every byte value, each with a code of its own: eight bits, the byte's own.
  std::string wszystkie;
  std::string kody_wszystkich;
  std::string tekst_wszystkich;
  for (int bajt = 255; bajt >= 0; --bajt) {
    std::string kod;
    for (int bit = 7; bit >= 0; --bit) {
      kod += static_cast<char>('0' + ((bajt >> bit) & 1));
    }
    wszystkie +=
        (bajt == '\n' ? std::string() : std::string(1, static_cast<char>(bajt))) + " " + kod + "\n";
    kody_wszystkich += kod + (bajt % 16 == 0 ? "\n" : "");
    tekst_wszystkich += static_cast<char>(bajt);
  }
  const std::string dwiescie_piecdziesiat_siedem = wszystkie + "a 1\n";
  std::string z_dlugim = "a " + std::string(1198, '1') + "\n";
  for (int k = 1; k < 256; ++k) {
    z_dlugim += "b 0\n";
  }
  // The lines a damaged pair gets after its text is written: one for each kind, then what
  // it means.
  const auto uszkodzona = [](const std::vector<std::string>& linie) {
    std::string bledy;
    for (const std::string& linia : linie) {
      bledy += linia + "\n";
    }
    return bledy +
           "Uwaga: para jest uszkodzona, wiec plik plik_po_dekompresji.txt moze nie byc tekstem, "
           "ktory skompresowano.\n";
  };
  const std::string kSlownik = "a 0\nb 10\n 11\n";
  return {
      {"abracadabra", "a 0\nb 100\nr 110\nc 1110\nd 1111\n 101\n", "0100110011100111101001100101\n",
       "abracadabra\n", ""},
      {"konce_linii_windows", "a 0\r\nb 10\r\n 11\r\n", "0\r\n10\r\n11\r\n", "ab\n", ""},
      // Pairs written with an empty lone code: a character after every byte.
      {"stary_jeden_znak", "a \n", "\n", "a", ""},
      {"stare_same_konce_linii", " \n", "\n\n\n", "   ", ""},
      {"pusty_slownik_i_plik", "", "", "", ""},
      {"999_bez_dopasowania", "a 0\n", std::string(999, '1') + "\n", "",
       uszkodzona({"Uwaga: z konca pliku plik_po_kompresji.txt, od wiersza 1, pominieto 999 cyfr "
                   "bez pasujacego kodu ze slownika."})},
      {"1000_bez_dopasowania", "a 0\n", std::string("0") + std::string(1000, '1') + "\n",
       std::nullopt,
       "Plik plik_po_kompresji.txt nie pasuje do pliku slownik.txt: ponad 999 znakow 0 i 1 bez "
       "zadnego kodu ze slownika.\n"},
      {"256_wierszy_slownika", wszystkie, kody_wszystkich, tekst_wszystkich, ""},
      {"257_wierszy_slownika", dwiescie_piecdziesiat_siedem, "1\n", std::nullopt, kZaDlugiSlownik},
      // The 1200-byte line is two pieces, so 257 in all.
      {"dlugi_wiersz_slownika", z_dlugim, "1\n", std::nullopt, kZaDlugiSlownik},
      // A line edited by hand to begin with NUL: the NUL character and the code after it.
      // NUL in the compressed file is a byte that adds nothing, like a line feed.
      {"wiersz_od_nul", std::string("\0 0\na 1\n", 8),
       std::string("01\0"
                   "10\n",
                   6),
       std::string("\0aa\0", 4),
       uszkodzona({"Uwaga: w wierszu 1, kolumnie 3 pliku plik_po_kompresji.txt jest bajt 0x00, "
                   "inny niz 0, 1 i koniec wiersza; pominieto go."})},
      // Pairs edited by hand: the text by the rule, and each kind of damage said.
      {"znak_2_w_drugim_wierszu", kSlownik, "01011\n12011\n", "ab\nb\n",
       uszkodzona({"Uwaga: w wierszu 2, kolumnie 2 pliku plik_po_kompresji.txt jest bajt 0x32 "
                   "('2'), inny niz 0, 1 i koniec wiersza; pominieto go."})},
      {"cyfry_na_koncu", kSlownik, "01011\n1\n", "ab\n",
       uszkodzona({"Uwaga: z konca pliku plik_po_kompresji.txt, od wiersza 2, pominieto 1 cyfre "
                   "bez pasujacego kodu ze slownika."})},
      {"dwa_wiersze_z_jednym_kodem", "a 0\nb 10\nc 10\n 11\n", "01011\n", "ab\n",
       uszkodzona({"Uwaga: wiersz 3 pliku slownik.txt (znak 'c', kod 10) nigdy nie pasuje: ten "
                   "sam kod ma wczesniejszy wiersz 2 (znak 'b')."})},
      {"kod_zaczyna_sie_kodem_wczesniejszego", "a 0\nb 10\nc 101\n 11\n", "01011\n", "ab\n",
       uszkodzona({"Uwaga: wiersz 3 pliku slownik.txt (znak 'c', kod 101) nigdy nie pasuje: jego "
                   "kod zaczyna sie kodem 10 wiersza 2 (znak 'b')."})},
      {"znak_w_dwoch_wierszach", "a 0\na 10\n 11\n", "01011\n", "aa\n",
       uszkodzona({"Uwaga: znak 'a' jest w wierszach 1 i 2 pliku slownik.txt."})},
      // The empty code writes b after every byte that leaves nothing gathered.
      {"wiersz_bez_kodu", "a 0\nb \n 11\n", "011\n", "ab\nb",
       uszkodzona({"Uwaga: wiersz 2 pliku slownik.txt (znak 'b') nie ma kodu, wiec jego znak "
                   "trafia do tekstu po kazdym bajcie, po ktorym nic nie jest zebrane."})},
      {"spacja_w_kodzie", "a 0\nb 1 0\n 11\n", "01011\n", "ab\n",
       uszkodzona({"Uwaga: wiersz 2 pliku slownik.txt nie ma postaci: znak, spacja i kod z 0 i 1; "
                   "czytany jest jako znak 'b' z kodem 10."})},
      {"kilka_rodzajow", "a 0\nb 10\nb 111\n 11\n", "0x1011\n10y11z\n1", "ab\nb\n",
       uszkodzona({"Uwaga: znak 'b' jest w wierszach 2 i 3 pliku slownik.txt.",
                   "Uwaga: wiersz 3 pliku slownik.txt (znak 'b', kod 111) nigdy nie pasuje: jego "
                   "kod zaczyna sie kodem 11 wiersza 4 (znak konca wiersza).",
                   "Uwaga: w wierszu 1, kolumnie 2 pliku plik_po_kompresji.txt jest bajt 0x78 "
                   "('x'), inny niz 0, 1 i koniec wiersza; pominieto go; sa jeszcze 2 takie bajty.",
                   "Uwaga: z konca pliku plik_po_kompresji.txt, od wiersza 3, pominieto 1 cyfre "
                   "bez pasujacego kodu ze slownika."})},
  };
}

class Dekompresje : public Program, public testing::WithParamInterface<Dekompresja> {};

TEST_P(Dekompresje, PlikAlboOdmowa) {
  const Dekompresja& d = GetParam();
  zapisz("slownik.txt", d.slownik);
  zapisz("plik_po_kompresji.txt", d.skompresowany);
  zapisz("plik_po_dekompresji.txt", std::string(5000, 'z'));

  const Wynik wynik = uruchom("2");

  EXPECT_EQ(wynik.konsola, std::string(kMenu) + kZakonczenie);
  EXPECT_EQ(wynik.bledy, d.blad);
  EXPECT_EQ(wynik.status, 0);
  EXPECT_EQ(odczytaj("plik_po_dekompresji.txt"), d.tekst.value_or(std::string(5000, 'z')));
  EXPECT_EQ(odczytaj("slownik.txt"), d.slownik);
  EXPECT_EQ(pliki(), (std::set<std::string>{"plik_po_dekompresji.txt", "plik_po_kompresji.txt",
                                            "slownik.txt"}));
}

// zgniotek --sprawdz says of the pair what key 2 would, and writes nothing: a sound pair gets
// one line and status 0; a damaged one the lines of its damage, a judgement and status 1; one
// key 2 refuses, the refusal on the error stream and status 2.
TEST_P(Dekompresje, SprawdzenieBezZapisu) {
  const Dekompresja& d = GetParam();
  zapisz("slownik.txt", d.slownik);
  zapisz("plik_po_kompresji.txt", d.skompresowany);
  const std::set<std::string> przed = pliki();

  const Wynik wynik = koniec(uruchomWTle("2x", {ZGNIOTEK, "--sprawdz"}));

  const std::string para = "Para plikow plik_po_kompresji.txt i slownik.txt jest ";
  if (!d.tekst) {
    EXPECT_EQ(wynik.status, 2);
    EXPECT_EQ(wynik.konsola, "");
    EXPECT_EQ(wynik.bledy, d.blad);
  } else if (d.blad.empty()) {
    EXPECT_EQ(wynik.status, 0);
    EXPECT_EQ(wynik.konsola, para + "poprawna: klawisz 2 odtworzy z niej tekst.\n");
    EXPECT_EQ(wynik.bledy, "");
  } else {
    // Key 2's lines but for the last, which speaks of the file it wrote.
    const std::string linie = d.blad.substr(0, d.blad.rfind("Uwaga: para jest uszkodzona"));
    EXPECT_EQ(wynik.status, 1);
    EXPECT_EQ(wynik.konsola, linie + para +
                                 "uszkodzona: klawisz 2 zapisze z niej tekst wedlug regul, ale "
                                 "moze to nie byc tekst, ktory skompresowano.\n");
    EXPECT_EQ(wynik.bledy, "");
  }
  EXPECT_EQ(pliki(), przed);
  EXPECT_EQ(odczytaj("slownik.txt"), d.slownik);
  EXPECT_EQ(odczytaj("plik_po_kompresji.txt"), d.skompresowany);
}

INSTANTIATE_TEST_SUITE_P(Przyklady, Dekompresje, testing::ValuesIn(dekompresje()),
                         [](const auto& info) { return std::string(info.param.nazwa); });

// A decompression that cannot read one of its files says which, and what makes the pair,
// and writes nothing; so does a check of the pair, with status 2.
TEST_F(Program, DekompresjaBezPlikow) {
  struct Przypadek {
    std::set<std::string> pliki;
    std::string blad;
  };
  const std::string kKlawisz1 =
      "Pare plik_po_kompresji.txt i slownik.txt zapisuje kompresja: klawisz 1, z pliku "
      "plik_do_kompresji.txt.\n";
  for (const auto& p : std::vector<Przypadek>{
           {{"plik_po_kompresji.txt"},
            "Nie mozna odczytac pliku slownik.txt: plik nie istnieje.\n" + kKlawisz1},
           {{"slownik.txt"},
            "Nie mozna odczytac pliku plik_po_kompresji.txt: plik nie istnieje.\n" + kKlawisz1},
           {{}, "Nie mozna odczytac pliku slownik.txt: plik nie istnieje.\n" + kKlawisz1},
       }) {
    fs::remove_all(praca_);
    fs::create_directory(praca_);
    for (const std::string& nazwa : p.pliki) {
      zapisz(nazwa, "a 0\n");
    }
    Wynik wynik = uruchom("2");
    EXPECT_EQ(wynik.konsola, std::string(kMenu) + kZakonczenie);
    EXPECT_EQ(wynik.bledy, p.blad);
    EXPECT_EQ(wynik.status, 0);
    EXPECT_EQ(pliki(), p.pliki);

    const Wynik sprawdzenie = koniec(uruchomWTle("", {ZGNIOTEK, "--sprawdz"}));
    EXPECT_EQ(sprawdzenie.status, 2);
    EXPECT_EQ(sprawdzenie.konsola, "");
    EXPECT_EQ(sprawdzenie.bledy, p.blad);
    EXPECT_EQ(pliki(), p.pliki);

    // An earlier decompressed file stays as it was.
    zapisz("plik_po_dekompresji.txt", "stary\n");
    wynik = uruchom("2");
    EXPECT_EQ(wynik.bledy, p.blad);
    EXPECT_EQ(odczytaj("plik_po_dekompresji.txt"), "stary\n");
  }
}

TEST_F(Program, DekompresjaDoKatalogu) {
  zapisz("slownik.txt", "a 0\n");
  zapisz("plik_po_kompresji.txt", "00\n");
  fs::create_directory(praca_ / "plik_po_dekompresji.txt");

  const Wynik wynik = uruchom("2");

  EXPECT_EQ(wynik.bledy, "Nie mozna zapisac pliku plik_po_dekompresji.txt: to jest katalog.\n");
  EXPECT_EQ(pliki(), (std::set<std::string>{"plik_po_dekompresji.txt", "plik_po_kompresji.txt",
                                            "slownik.txt"}));
}

TEST_F(Program, DekompresjaZKatalogu) {
  fs::create_directory(praca_ / "slownik.txt");
  zapisz("plik_po_kompresji.txt", "00\n");
  EXPECT_EQ(uruchom("2").bledy, "Nie mozna odczytac pliku slownik.txt: to jest katalog.\n");

  fs::remove(praca_ / "slownik.txt");
  fs::remove(praca_ / "plik_po_kompresji.txt");
  zapisz("slownik.txt", "a 0\n");
  fs::create_directory(praca_ / "plik_po_kompresji.txt");
  EXPECT_EQ(uruchom("2").bledy,
            "Nie mozna odczytac pliku plik_po_kompresji.txt: to jest katalog.\n");
  EXPECT_EQ(pliki(), (std::set<std::string>{"plik_po_kompresji.txt", "slownik.txt"}));
}

}  // namespace
