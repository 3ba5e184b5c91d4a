// End-to-end tests of the front end: the menu's keys, the arguments, the view of the code
// and the lines of a user's errors, from the built program run in a fresh directory.

#include "program.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace zgniotek::test;

// Keys other than 1 and 2, or no key at all: nothing is read or written.
TEST_F(Program, InnyKlawiszKonczy) {
  zapisz("plik_do_kompresji.txt", "abc\n");
  for (const std::string klawisze : {"3", "\x1b", "q", "\n", "", "\xC4\x85"}) {
    const Wynik wynik = uruchom(klawisze);
    EXPECT_EQ(wynik.konsola, std::string(kMenu) + kZakonczenie) << klawisze;
    EXPECT_EQ(wynik.bledy, "");
    EXPECT_EQ(wynik.status, 0);
    EXPECT_EQ(pliki(), std::set<std::string>{"plik_do_kompresji.txt"});
  }
}

struct Argumenty {
  const char* nazwa;
  std::vector<std::string> argumenty;
  int status;
  std::string poczatek_konsoli;  // how standard output starts; it is whole when it ends in \n
  const char* odrzucony;         // the word the one refusal line names, or none
};

void PrintTo(const Argumenty& a, std::ostream* os) {
  *os << a.nazwa;
}

// The line that refuses the arguments, naming `slowo`.
std::string odmowaArgumentow(const std::string& slowo) {
  return "zgniotek: nie znam argumentu \"" + slowo +
         "\"; program nie przyjmuje argumentow do pracy, czyta plik plik_do_kompresji.txt z "
         "biezacego folderu (zgniotek --help mowi wiecej).\n";
}

class ArgumentyProgramu : public Program, public testing::WithParamInterface<Argumenty> {};

// Arguments never start the menu, and never read or write a file: with a key waiting on
// standard input and an input beside the program, only the answer is printed.
TEST_P(ArgumentyProgramu, OdpowiedzBezMenu) {
  const Argumenty& a = GetParam();
  zapisz("plik_do_kompresji.txt", "abc\n");
  std::vector<std::string> polecenie{ZGNIOTEK};
  polecenie.insert(polecenie.end(), a.argumenty.begin(), a.argumenty.end());
  const Wynik wynik = koniec(uruchomWTle("1x", polecenie));
  EXPECT_EQ(wynik.status, a.status);
  if (a.poczatek_konsoli.ends_with('\n')) {
    EXPECT_EQ(wynik.konsola, a.poczatek_konsoli);
  } else {
    EXPECT_TRUE(wynik.konsola.starts_with(a.poczatek_konsoli)) << wynik.konsola;
  }
  EXPECT_EQ(wynik.bledy, a.odrzucony != nullptr ? odmowaArgumentow(a.odrzucony) : "");
  EXPECT_EQ(pliki(), std::set<std::string>{"plik_do_kompresji.txt"});
}

INSTANTIATE_TEST_SUITE_P(
    Wiersz, ArgumentyProgramu,
    testing::Values(
        Argumenty{
            "pomoc",
            {"--help"},
            0,
            "Uzycie: zgniotek [--help | --version | --tabela | --drzewo | --kroki | --obraz |\n"
            "                  --strona | --sprawdz]",
            nullptr},
        // The code of the input shown, and no file written.
        Argumenty{"tabela",
                  {"--tabela"},
                  0,
                  " wartosc  znak               ile   udzial    bity  kod\n"
                  "      97  a                    1   25.00%       2  00",
                  nullptr},
        Argumenty{"drzewo",
                  {"--drzewo"},
                  0,
                  "4\n|-- 0: 2\n|   |-- 0: a, 1, kod 00\n|   `-- 1: b, 1, kod 01\n`-- 1: 2\n"
                  "    |-- 0: c, 1, kod 10\n    `-- 1: LF, 1, kod 11\n",
                  nullptr},
        // The construction round by round, and no file written.
        Argumenty{"kroki", {"--kroki"}, 0, "Budowa kodu: 4 znakow, 3 rund.", nullptr},
        // The tree as a picture, and no file written.
        Argumenty{
            "obraz", {"--obraz"}, 0, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", nullptr},
        // The page for a browser, and no file written.
        Argumenty{"strona", {"--strona"}, 0, "<!DOCTYPE html>\n<html lang=\"pl\">", nullptr},
        Argumenty{
            "pomoc_krotko",
            {"-h"},
            0,
            "Uzycie: zgniotek [--help | --version | --tabela | --drzewo | --kroki | --obraz |\n"
            "                  --strona | --sprawdz]",
            nullptr},
        Argumenty{"wersja", {"--version"}, 0, "zgniotek " ZGNIOTEK_WERSJA "\n", nullptr},
        Argumenty{"nazwa_pliku", {"plik.txt"}, 2, "", "plik.txt"},
        Argumenty{"pusty", {""}, 2, "", ""},
        Argumenty{"literowka", {"--tablea"}, 2, "", "--tablea"},
        Argumenty{"pomoc_i_wiecej", {"--help", "plik.txt"}, 2, "", "plik.txt"},
        Argumenty{"dwa_znane", {"--tabela", "--drzewo"}, 2, "", "--drzewo"},
        Argumenty{"wielkie_litery", {"--HELP"}, 2, "", "--HELP"},
        Argumenty{"klawisz_jako_argument", {"1"}, 2, "", "1"}),
    [](const auto& info) { return std::string(info.param.nazwa); });

// The view of the code fails as a compression does, with one line, and exits with 1; nothing
// is written.
TEST_F(Program, TabelaBezWejscia) {
  for (const char* widok : {"--tabela", "--drzewo"}) {
    const Wynik wynik = koniec(uruchomWTle("", {ZGNIOTEK, widok}));
    EXPECT_EQ(wynik.status, 1) << widok;
    EXPECT_EQ(wynik.konsola, "") << widok;
    EXPECT_EQ(wynik.bledy, "Nie mozna odczytac pliku plik_do_kompresji.txt: plik nie istnieje.\n")
        << widok;
    EXPECT_TRUE(pliki().empty()) << widok;
  }
}

// The size of the compressed file that --tabela gives is that of the file key 1 writes: the
// codes' bits and a line feed for each piece, also where long lines are several pieces.
TEST_F(Program, TabelaPodajeRozmiarPlikuPoKompresji) {
  for (const std::string& tekst :
       {std::string("ala\nma\nkota\n"), std::string(2500, 'x') + "y\n" + std::string(998, 'z')}) {
    zapisz("plik_do_kompresji.txt", tekst);
    ASSERT_EQ(uruchom("1").bledy, "");
    const std::string rozmiar = std::to_string(odczytaj("plik_po_kompresji.txt").size());
    const Wynik wynik = koniec(uruchomWTle("", {ZGNIOTEK, "--tabela"}));
    EXPECT_NE(wynik.konsola.find("Plik po kompresji (0, 1 i konce linii): " + rozmiar + " B"),
              std::string::npos)
        << rozmiar << " B:\n"
        << wynik.konsola;
  }
}

// What cannot be written is a failure, for the usage as for the views and the page.
TEST_F(Program, PelneWyjscieToBlad) {
  zapisz("plik_do_kompresji.txt", "abc\n");
  for (const char* argument :
       {"--help", "--version", "--tabela", "--drzewo", "--kroki", "--obraz", "--strona"}) {
    // In the working directory, where --tabela finds its input and fails only at writing.
    const std::string polecenie =
        "cd '" + praca_.string() + "' && " + ZGNIOTEK + " " + argument + " > /dev/full";
    const int stan = std::system(polecenie.c_str());
    EXPECT_TRUE(WIFEXITED(stan) && WEXITSTATUS(stan) == 1) << argument;
  }
}

// The usage names the keys, the four files, the limits, the size of the compressed file
// and the manual page.
TEST_F(Program, PomocMowiCoTrzeba) {
  const Wynik wynik = koniec(uruchomWTle("", {ZGNIOTEK, "--help"}));
  for (const char* tekst :
       {"1  kompresja", "2  dekompresja", "plik_do_kompresji.txt", "plik_po_kompresji.txt",
        "slownik.txt", "plik_po_dekompresji.txt", "bajt w bajt", "najwyzej 999\nbajtow",
        "najwyzej 256 wierszy", "piec razy", "man zgniotek"}) {
    EXPECT_NE(wynik.konsola.find(tekst), std::string::npos) << tekst;
  }
}

// The line a user without rights meets most, from a real user without them: the tests may
// run as root, who is refused nothing, so the program runs as nobody.
TEST_F(Program, BezUprawnienJakoZwyklyUzytkownik) {
  if (getuid() != 0 || std::system("setpriv --help > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "needs root and setpriv to run the program as another user";
  }
  const std::vector<std::string> jako_nikt = zwyklyUzytkownik();
  zapisz("plik_do_kompresji.txt", "abracadabra\n");
  fs::permissions(praca_ / "plik_do_kompresji.txt", fs::perms::owner_read);
  EXPECT_EQ(koniec(uruchomWTle("1", jako_nikt)).bledy,
            "Nie mozna odczytac pliku plik_do_kompresji.txt: brak uprawnien.\n");

  fs::permissions(praca_ / "plik_do_kompresji.txt", fs::perms::owner_read | fs::perms::others_read);
  EXPECT_EQ(koniec(uruchomWTle("1", jako_nikt)).bledy,
            "Nie mozna zapisac pliku plik_po_kompresji.txt: brak uprawnien.\n");
  EXPECT_EQ(pliki(), std::set<std::string>{"plik_do_kompresji.txt"});
}

}  // namespace
