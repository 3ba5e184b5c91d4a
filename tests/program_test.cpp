// End-to-end tests: the built program runs in a fresh directory with its keys on standard
// input, and what it prints and writes is compared byte for byte.

#include "program.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using zgniotek::test::Wynik;
namespace fs = std::filesystem;

using zgniotek::test::kMenu;
using zgniotek::test::kZakonczenie;
using zgniotek::test::Program;

const std::set<std::string> kPoKompresji = {"plik_do_kompresji.txt", "plik_po_kompresji.txt",
                                            "slownik.txt"};

struct Kompresja {
  const char* nazwa;
  std::string wejscie;
  std::string listy;  // what the console shows between the menu and the closing prompt
  std::string skompresowany;
  std::string slownik;
  std::string ostrzezenie;  // the error stream's line, if any
};

// Tables of cases show each by its name.
void PrintTo(const Kompresja& p, std::ostream* os) {
  *os << p.nazwa;
}

std::vector<Kompresja> kompresje() {
  const std::string a1199(1199, 'a');
  return {
      {"abracadabra", "abracadabra\n",
       "97: 5\n98: 2\n114: 2\n99: 1\n100: 1\n10: 1\n\n"
       "97: 0\n98: 100\n114: 110\n99: 1110\n100: 1111\n10: 101\n",
       "0100110011100111101001100101\n", "a 0\nb 100\nr 110\nc 1110\nd 1111\n 101\n", ""},
      {"pusty", "", "\n", "", "", ""},
      {"jeden_znak", "aaaa", "97: 4\n\n97: 0\n", "0000\n", "a 0\n", ""},
      {"same_konce_linii", "\n\n\n", "10: 3\n\n10: 0\n", "0\n0\n0\n", " 0\n", ""},
      {"cyfry_jako_znaki", "0110 10\n",
       "48: 3\n49: 3\n32: 1\n10: 1\n\n48: 00\n49: 1\n32: 010\n10: 011\n", "001100010100011\n",
       "0 00\n1 1\n  010\n 011\n", ""},
      {"bajt_powyzej_127",
       "\xE9\xE9"
       "a\n",
       "-23: 2\n97: 1\n10: 1\n\n-23: 0\n97: 10\n10: 11\n", "001011\n", "\xE9 0\na 10\n 11\n", ""},
      // 999 bytes, then the other 200, the b and the line feed: two compressed lines.
      {"linia_dluzsza_niz_kawalek", a1199 + "b\n",
       "97: 1199\n98: 1\n10: 1\n\n97: 0\n98: 10\n10: 11\n",
       std::string(999, '0') + "\n" + std::string(200, '0') + "1011\n", "a 0\nb 10\n 11\n", ""},
      // NUL is a character like any other: it is counted, has a code and its own line.
      {"nul_jest_znakiem", std::string("ab\0cd\nab\n", 9),
       "97: 2\n98: 2\n0: 1\n99: 1\n100: 1\n10: 2\n\n"
       "97: 000\n98: 10\n0: 110\n99: 111\n100: 001\n10: 01\n",
       "0001011011100101\n0001001\n", std::string("a 000\nb 10\n\0 110\nc 111\nd 001\n 01\n", 33),
       ""},
      {"same_nul", std::string(3, '\0'), "0: 3\n\n0: 0\n", "000\n", std::string("\0 0\n", 4), ""},
  };
}

class Kompresje : public Program, public testing::WithParamInterface<Kompresja> {};

// Earlier outputs are there, longer than the new ones: they are replaced whole.
TEST_P(Kompresje, KonsolaIPlikiBajtWBajt) {
  const Kompresja& k = GetParam();
  zapisz("plik_do_kompresji.txt", k.wejscie);
  zapisz("plik_po_kompresji.txt", std::string(5000, '1'));
  zapisz("slownik.txt", std::string(5000, 'z'));

  const Wynik wynik = uruchom("1x");

  EXPECT_EQ(wynik.konsola, kMenu + k.listy + kZakonczenie);
  EXPECT_EQ(wynik.bledy, k.ostrzezenie);
  EXPECT_EQ(wynik.status, 0);
  EXPECT_EQ(odczytaj("plik_po_kompresji.txt"), k.skompresowany);
  EXPECT_EQ(odczytaj("slownik.txt"), k.slownik);
  EXPECT_EQ(pliki(), kPoKompresji);
}

INSTANTIATE_TEST_SUITE_P(Przyklady, Kompresje, testing::ValuesIn(kompresje()),
                         [](const auto& info) { return std::string(info.param.nazwa); });

// More than 100 distinct characters, each byte value once in a shuffled order and then the
// bytes of a Polish text in UTF-8: every character has its row, and the text comes back
// whole, with nothing said.
TEST_F(Program, KazdaWartoscBajtuWraca) {
  std::string wejscie;
  for (int bajt = 0; bajt < 256; ++bajt) {
    wejscie += static_cast<char>((bajt * 167 + 13) % 256);
  }
  wejscie += "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99\xC5\x9Bl\xC4\x85 ja\xC5\xBA\xC5\x84\n";
  zapisz("plik_do_kompresji.txt", wejscie);

  const Wynik kompresja = uruchom("1");
  EXPECT_EQ(kompresja.bledy, "");
  const std::string slownik = odczytaj("slownik.txt");
  // One line each, the line feed's among them; NUL's begins with NUL.
  EXPECT_EQ(std::count(slownik.begin(), slownik.end(), '\n'), 256);
  EXPECT_NE(slownik.find(std::string("\n\0 ", 3)), std::string::npos);

  fs::remove(praca_ / "plik_do_kompresji.txt");
  const Wynik dekompresja = uruchom("2");
  EXPECT_EQ(dekompresja.bledy, "");
  EXPECT_EQ(odczytaj("plik_po_dekompresji.txt"), wejscie);
}

// Texts whose screen and files were recorded once, each in a folder of zlote/: two within
// the bounds of the earlier program, 100 distinct bytes and no NUL, recorded by it (they must
// not change), and a Polish text of more than 100 distinct bytes. Each compresses to exactly
// its recorded screen and files, with nothing on the error stream, and comes back whole.
class ZloteWyniki : public Program, public testing::WithParamInterface<const char*> {};

TEST_P(ZloteWyniki, TeSameEkranIPliki) {
  const fs::path zlote = fs::path(ZLOTE) / GetParam();
  const std::string tekst = czytaj(zlote / "plik_do_kompresji.txt");
  zapisz("plik_do_kompresji.txt", tekst);

  const Wynik kompresja = uruchom("1x");
  EXPECT_EQ(kompresja.bledy, "");
  EXPECT_TRUE(kompresja.konsola == czytaj(zlote / "ekran.txt"));
  EXPECT_TRUE(odczytaj("plik_po_kompresji.txt") == czytaj(zlote / "plik_po_kompresji.txt"));
  EXPECT_TRUE(odczytaj("slownik.txt") == czytaj(zlote / "slownik.txt"));

  fs::remove(praca_ / "plik_do_kompresji.txt");
  const Wynik dekompresja = uruchom("2");
  EXPECT_EQ(dekompresja.bledy, "");
  EXPECT_TRUE(odczytaj("plik_po_dekompresji.txt") == tekst);
}

INSTANTIATE_TEST_SUITE_P(Zapisane, ZloteWyniki, testing::Values("przyklad", "mieszanka", "polski"),
                         [](const auto& info) { return std::string(info.param); });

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
  bool blad;                     // whether standard error holds the one refusal line
};

void PrintTo(const Argumenty& a, std::ostream* os) {
  *os << a.nazwa;
}

constexpr char kOdmowaArgumentow[] =
    "zgniotek: program nie przyjmuje argumentow; czyta plik plik_do_kompresji.txt z biezacego "
    "folderu (zgniotek --help mowi wiecej).\n";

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
  EXPECT_EQ(wynik.bledy, a.blad ? kOdmowaArgumentow : "");
  EXPECT_EQ(pliki(), std::set<std::string>{"plik_do_kompresji.txt"});
}

INSTANTIATE_TEST_SUITE_P(
    Wiersz, ArgumentyProgramu,
    testing::Values(Argumenty{"pomoc",
                              {"--help"},
                              0,
                              "Uzycie: zgniotek [--help | --version | --tabela | --drzewo]",
                              false},
                    // The code of the input shown, and no file written.
                    Argumenty{"tabela",
                              {"--tabela"},
                              0,
                              " wartosc  znak               ile   udzial    bity  kod\n"
                              "      97  a                    1   25.00%       2  00",
                              false},
                    Argumenty{
                        "drzewo",
                        {"--drzewo"},
                        0,
                        "4\n|-- 0: 2\n|   |-- 0: a, 1, kod 00\n|   `-- 1: b, 1, kod 01\n`-- 1: 2\n"
                        "    |-- 0: c, 1, kod 10\n    `-- 1: LF, 1, kod 11\n",
                        false},
                    Argumenty{"pomoc_krotko",
                              {"-h"},
                              0,
                              "Uzycie: zgniotek [--help | --version | --tabela | --drzewo]",
                              false},
                    Argumenty{"wersja", {"--version"}, 0, "zgniotek " ZGNIOTEK_WERSJA "\n", false},
                    Argumenty{"nazwa_pliku", {"plik.txt"}, 2, "", true},
                    Argumenty{"pusty", {""}, 2, "", true},
                    Argumenty{"pomoc_i_wiecej", {"--help", "plik.txt"}, 2, "", true},
                    Argumenty{"wielkie_litery", {"--HELP"}, 2, "", true},
                    Argumenty{"klawisz_jako_argument", {"1"}, 2, "", true}),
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

// What cannot be written is a failure, for the usage as for the table.
TEST_F(Program, PelneWyjscieToBlad) {
  zapisz("plik_do_kompresji.txt", "abc\n");
  for (const char* argument : {"--help", "--version", "--tabela"}) {
    const std::string polecenie = std::string(ZGNIOTEK) + " " + argument + " > /dev/full";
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

// A compression that cannot read its input or write its output says why in one line and
// leaves every earlier file as it was, with no temporary file behind.
TEST_F(Program, BrakWejsciaNicNieZapisuje) {
  zapisz("plik_po_kompresji.txt", "stary\n");
  zapisz("slownik.txt", "a stary\n");

  const Wynik wynik = uruchom("1");

  EXPECT_EQ(wynik.konsola, std::string(kMenu) + kZakonczenie);
  EXPECT_EQ(wynik.bledy, "Nie mozna odczytac pliku plik_do_kompresji.txt: plik nie istnieje.\n");
  EXPECT_EQ(wynik.status, 0);
  EXPECT_EQ(odczytaj("plik_po_kompresji.txt"), "stary\n");
  EXPECT_EQ(odczytaj("slownik.txt"), "a stary\n");
  EXPECT_EQ(pliki(), (std::set<std::string>{"plik_po_kompresji.txt", "slownik.txt"}));
}

TEST_F(Program, BrakWejsciaNieTworzyPlikow) {
  const Wynik wynik = uruchom("1");
  EXPECT_EQ(wynik.bledy, "Nie mozna odczytac pliku plik_do_kompresji.txt: plik nie istnieje.\n");
  EXPECT_TRUE(pliki().empty());
}

TEST_F(Program, WejscieJestKatalogiem) {
  fs::create_directory(praca_ / "plik_do_kompresji.txt");
  const Wynik wynik = uruchom("1");
  EXPECT_EQ(wynik.konsola, std::string(kMenu) + kZakonczenie);
  EXPECT_EQ(wynik.bledy, "Nie mozna odczytac pliku plik_do_kompresji.txt: to jest katalog.\n");
  EXPECT_EQ(pliki(), std::set<std::string>{"plik_do_kompresji.txt"});
}

TEST_F(Program, SlownikNieDoZapisaniaZostawiaStaraPare) {
  zapisz("plik_do_kompresji.txt", "abracadabra\n");
  zapisz("plik_po_kompresji.txt", "stary\n");
  fs::create_directory(praca_ / "slownik.txt");

  const Wynik wynik = uruchom("1");

  EXPECT_EQ(wynik.bledy, "Nie mozna zapisac pliku slownik.txt: to jest katalog.\n");
  EXPECT_EQ(wynik.status, 0);
  EXPECT_TRUE(wynik.konsola.ends_with(std::string("10: 101\n") + kZakonczenie));
  EXPECT_EQ(odczytaj("plik_po_kompresji.txt"), "stary\n");
  EXPECT_EQ(pliki(), kPoKompresji);
}

// The input read well by the census and not by the writer: the read's failure is said, and
// nothing is replaced.
TEST_F(Program, BladDrugiegoOdczytuWejscia) {
  cpu_set_t procesory;
  if (sched_getaffinity(0, sizeof procesory, &procesory) != 0 || CPU_COUNT(&procesory) < 2) {
    GTEST_SKIP() << "on one processor the files are read in turn, which the test cannot fail";
  }
  zapisz("plik_do_kompresji.txt", "abracadabra\n");
  zapisz("plik_po_kompresji.txt", "stary\n");
  zapisz("slownik.txt", "a stary\n");

  const Wynik wynik = zAwaria("drugi_odczyt", "1");

  EXPECT_EQ(wynik.bledy,
            "Nie mozna odczytac pliku plik_do_kompresji.txt: blad wejscia/wyjscia (kod 5).\n");
  EXPECT_EQ(odczytaj("plik_po_kompresji.txt"), "stary\n");
  EXPECT_EQ(odczytaj("slownik.txt"), "a stary\n");
  EXPECT_EQ(pliki(), kPoKompresji);
}

// A read in the middle of a regular file, which several threads read at once, fails: the
// failure is said, as of a read in turn, and nothing is replaced, in both operations.
TEST_F(Program, BladOdczytuWSrodkuPliku) {
  cpu_set_t procesory;
  if (sched_getaffinity(0, sizeof procesory, &procesory) != 0 || CPU_COUNT(&procesory) < 2) {
    GTEST_SKIP() << "on one processor the files are read in turn, never at an offset";
  }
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
  Wynik wynik = zAwaria("odczyt_od", "1");
  EXPECT_EQ(wynik.bledy,
            "Nie mozna odczytac pliku plik_do_kompresji.txt: "
            "blad wejscia/wyjscia (kod 5).\n");
  EXPECT_EQ(odczytaj("plik_po_kompresji.txt"), "stary\n");
  EXPECT_EQ(odczytaj("slownik.txt"), "a stary\n");
  EXPECT_EQ(pliki(), kPoKompresji);

  zapisz("plik_po_kompresji.txt", duzy("0000\n"));
  zapisz("slownik.txt", "97 0\n");
  zapisz("plik_po_dekompresji.txt", "stary\n");
  wynik = zAwaria("odczyt_od", "2");
  EXPECT_EQ(wynik.bledy,
            "Nie mozna odczytac pliku plik_po_kompresji.txt: "
            "blad wejscia/wyjscia (kod 5).\n");
  EXPECT_EQ(odczytaj("plik_po_dekompresji.txt"), "stary\n");
}

// The line a user without rights meets most, from a real user without them: the tests may
// run as root, who is refused nothing, so the program runs as nobody.
TEST_F(Program, BezUprawnienJakoZwyklyUzytkownik) {
  if (getuid() != 0 || std::system("setpriv --help > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "needs root and setpriv to run the program as another user";
  }
  fs::permissions(korzen_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  fs::permissions(praca_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  // A copy that the other user can reach wherever the build is.
  fs::copy_file(ZGNIOTEK, korzen_ / "zgniotek");
  const std::vector<std::string> jako_nikt = {"setpriv", "--reuid=65534", "--regid=65534",
                                              "--clear-groups", (korzen_ / "zgniotek").string()};
  zapisz("plik_do_kompresji.txt", "abracadabra\n");
  fs::permissions(praca_ / "plik_do_kompresji.txt", fs::perms::owner_read);
  EXPECT_EQ(koniec(uruchomWTle("1", jako_nikt)).bledy,
            "Nie mozna odczytac pliku plik_do_kompresji.txt: brak uprawnien.\n");

  fs::permissions(praca_ / "plik_do_kompresji.txt", fs::perms::owner_read | fs::perms::others_read);
  EXPECT_EQ(koniec(uruchomWTle("1", jako_nikt)).bledy,
            "Nie mozna zapisac pliku plik_po_kompresji.txt: brak uprawnien.\n");
  EXPECT_EQ(pliki(), std::set<std::string>{"plik_do_kompresji.txt"});
}

TEST_F(Program, SkompresowanyNieDoZapisaniaNieRuszaSlownika) {
  zapisz("plik_do_kompresji.txt", "abracadabra\n");
  fs::create_directory(praca_ / "plik_po_kompresji.txt");
  zapisz("slownik.txt", "a stary\n");

  const Wynik wynik = uruchom("1");

  EXPECT_EQ(wynik.bledy, "Nie mozna zapisac pliku plik_po_kompresji.txt: to jest katalog.\n");
  EXPECT_EQ(odczytaj("slownik.txt"), "a stary\n");
  EXPECT_EQ(pliki(), kPoKompresji);
}

// A signal that ends a compression while it writes leaves the earlier files as they were
// and no temporary file behind.
TEST_F(Program, SygnalWTrakcieZapisuNieZostawiaSmieci) {
  std::string wejscie;
  for (int linia = 0; linia < 2'000'000; ++linia) {
    wejscie += "zazolc gesla jazn " + std::to_string(linia) + "\n";
  }
  zapisz("plik_do_kompresji.txt", wejscie);
  zapisz("plik_po_kompresji.txt", "stary\n");
  zapisz("slownik.txt", "a stary\n");
  const std::set<std::string> przed = pliki();

  for (const int sygnal : {SIGINT, SIGTERM, SIGHUP}) {
    const pid_t pid = uruchomWTle("1");
    // Wait until the first temporary file is being written.
    for (int proba = 0; proba < 20'000 && pliki() == przed; ++proba) {
      usleep(500);
    }
    ASSERT_NE(pliki(), przed) << "no output file was started";
    kill(pid, sygnal);

    const Wynik wynik = koniec(pid);
    EXPECT_EQ(wynik.sygnal, sygnal);
    EXPECT_EQ(pliki(), przed);
    EXPECT_EQ(odczytaj("plik_po_kompresji.txt"), "stary\n");
    EXPECT_EQ(odczytaj("slownik.txt"), "a stary\n");
  }
}

// A signal that the program's parent ignored stays ignored: the program does not take it
// over. Sent once the menu is shown, when the handlers of the others are in place, it ends
// nothing, and the run goes on to its keys.
TEST_F(Program, ZignorowanySygnalZostajeZignorowany) {
  int wejscie[2];
  int wyjscie[2];
  ASSERT_EQ(pipe(wejscie), 0);
  ASSERT_EQ(pipe(wyjscie), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(wejscie[0], STDIN_FILENO);
    dup2(wyjscie[1], STDOUT_FILENO);
    close(wejscie[1]);
    close(wyjscie[0]);
    if (chdir(praca_.c_str()) != 0) {
      _exit(127);
    }
    execl("/bin/sh", "sh", "-c", "trap '' TERM; exec \"$0\"", ZGNIOTEK,
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(wejscie[0]);
  close(wyjscie[1]);
  std::string pokazane;
  char bufor[256];
  for (ssize_t n; pokazane.find(kMenu) == std::string::npos &&
                  (n = read(wyjscie[0], bufor, sizeof bufor)) > 0;) {
    pokazane.append(bufor, static_cast<std::size_t>(n));
  }
  ASSERT_EQ(pokazane, kMenu);
  kill(pid, SIGTERM);
  ASSERT_EQ(write(wejscie[1], "3x", 2), 2);
  close(wejscie[1]);
  for (ssize_t n; (n = read(wyjscie[0], bufor, sizeof bufor)) > 0;) {
    pokazane.append(bufor, static_cast<std::size_t>(n));
  }
  close(wyjscie[0]);
  int stan = 0;
  waitpid(pid, &stan, 0);
  EXPECT_TRUE(WIFEXITED(stan) && WEXITSTATUS(stan) == 0) << "ended by signal " << WTERMSIG(stan);
  EXPECT_EQ(pokazane, std::string(kMenu) + kZakonczenie);
}

// The working directory with files that refuse to be replaced: immutable, as root can make
// them on ext4 and most Linux file systems.
class Niezmienne : public Program {
 protected:
  void TearDown() override {
    for (const fs::path& sciezka : niezmienne_) {
      ustawNiezmiennosc(sciezka, false);
    }
    Program::TearDown();
  }

  // Makes `nazwa`, with the text `tresc`, immutable; false where that cannot be done here.
  bool zapiszNiezmienny(const std::string& nazwa, const std::string& tresc) {
    zapisz(nazwa, tresc);
    if (!ustawNiezmiennosc(praca_ / nazwa, true)) {
      return false;
    }
    niezmienne_.push_back(praca_ / nazwa);
    return true;
  }

  // Why a test skips when zapiszNiezmienny() failed.
  static std::string bezNiezmiennych() {
    return std::string("no immutable files here (") + std::strerror(errno) +
           "): the test needs root on a file system that has them";
  }

  static bool ustawNiezmiennosc(const fs::path& sciezka, bool wlacz) {
    const int fd = open(sciezka.c_str(), O_RDONLY);
    int flagi = 0;
    bool dobrze = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flagi) == 0;
    flagi = wlacz ? (flagi | FS_IMMUTABLE_FL) : (flagi & ~FS_IMMUTABLE_FL);
    dobrze = dobrze && ioctl(fd, FS_IOC_SETFLAGS, &flagi) == 0;
    if (fd >= 0) {
      close(fd);
    }
    return dobrze;
  }

  std::vector<fs::path> niezmienne_;
};

// The second output refuses its replacement after the first has taken its place: both
// names hold their earlier files again, or stay absent as they were.
TEST_F(Niezmienne, OdmowaSlownikaCofaPare) {
  for (const bool byl_skompresowany : {true, false}) {
    SCOPED_TRACE(byl_skompresowany ? "an earlier compressed file" : "no compressed file before");
    fs::remove(praca_ / "plik_po_kompresji.txt");
    zapisz("plik_do_kompresji.txt", "abracadabra\n");
    if (byl_skompresowany) {
      zapisz("plik_po_kompresji.txt", "stary\n");
    }
    if (niezmienne_.empty() && !zapiszNiezmienny("slownik.txt", "a stary\n")) {
      GTEST_SKIP() << bezNiezmiennych();
    }

    const Wynik wynik = uruchom("1");

    EXPECT_EQ(wynik.bledy, "Nie mozna zapisac pliku slownik.txt: brak uprawnien.\n");
    EXPECT_EQ(wynik.status, 0);
    EXPECT_EQ(odczytaj("slownik.txt"), "a stary\n");
    if (byl_skompresowany) {
      EXPECT_EQ(odczytaj("plik_po_kompresji.txt"), "stary\n");
      EXPECT_EQ(pliki(), kPoKompresji);
    } else {
      EXPECT_EQ(pliki(), (std::set<std::string>{"plik_do_kompresji.txt", "slownik.txt"}));
    }
  }
}

// The first output refuses: the dictionary is not replaced either.
TEST_F(Niezmienne, OdmowaSkompresowanego) {
  zapisz("plik_do_kompresji.txt", "abracadabra\n");
  zapisz("slownik.txt", "a stary\n");
  if (!zapiszNiezmienny("plik_po_kompresji.txt", "stary\n")) {
    GTEST_SKIP() << bezNiezmiennych();
  }

  const Wynik wynik = uruchom("1");

  EXPECT_EQ(wynik.bledy, "Nie mozna zapisac pliku plik_po_kompresji.txt: brak uprawnien.\n");
  EXPECT_EQ(odczytaj("plik_po_kompresji.txt"), "stary\n");
  EXPECT_EQ(odczytaj("slownik.txt"), "a stary\n");
  EXPECT_EQ(pliki(), kPoKompresji);
}

TEST_F(Niezmienne, OdmowaPlikuPoDekompresji) {
  zapisz("slownik.txt", "a 0\nb 1\n");
  zapisz("plik_po_kompresji.txt", "0110\n");
  if (!zapiszNiezmienny("plik_po_dekompresji.txt", "stary\n")) {
    GTEST_SKIP() << bezNiezmiennych();
  }

  const Wynik wynik = uruchom("2");

  EXPECT_EQ(wynik.bledy, "Nie mozna zapisac pliku plik_po_dekompresji.txt: brak uprawnien.\n");
  EXPECT_EQ(odczytaj("plik_po_dekompresji.txt"), "stary\n");
  EXPECT_EQ(pliki(), (std::set<std::string>{"plik_po_dekompresji.txt", "plik_po_kompresji.txt",
                                            "slownik.txt"}));
}

// Every ending signal at random moments of small operations, again and again: each name
// holds its earlier file or that of the whole new pair, and no temporary file is left.
TEST_F(Program, SygnalWDowolnejChwiliZostawiaPareStaraAlboNowa) {
  // A signal's core dump would land in the working directory.
  const struct rlimit bez_zrzutu { 0, 0 };
  ASSERT_EQ(setrlimit(RLIMIT_CORE, &bez_zrzutu), 0);
  std::string wejscie;
  for (int linia = 0; linia < 800; ++linia) {
    wejscie += "zazolc gesla jazn " + std::to_string(linia) + "\n";
  }
  zapisz("plik_do_kompresji.txt", wejscie);
  struct Operacja {
    const char* klawisz;
    std::vector<std::string> wyjscia;
  };
  const std::vector<Operacja> operacje = {
      {"1", {"plik_po_kompresji.txt", "slownik.txt"}},
      {"2", {"plik_po_dekompresji.txt"}},
  };
  const std::vector<int> sygnaly = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
  std::mt19937 losuj(2024);
  for (const Operacja& operacja : operacje) {
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(uruchom(operacja.klawisz).bledy, "");
    const auto czas = std::chrono::steady_clock::now() - start;
    std::vector<std::string> nowe;
    for (const std::string& nazwa : operacja.wyjscia) {
      nowe.push_back(odczytaj(nazwa));
    }
    const std::vector<std::string> stare(operacja.wyjscia.size(), "a stary\n");
    const std::set<std::string> wszystkie = pliki();

    // The wait before the signal follows the load of the machine: shorter after a run that
    // ended before its signal, a little longer after one that the signal ended, so that
    // most signals fall inside a run however long runs take at the moment.
    constexpr int kPrzerwan = 250;
    double skala = 1.0;
    int przerwane = 0;
    for (int proba = 0; przerwane < kPrzerwan && proba < 8 * kPrzerwan; ++proba) {
      for (const std::string& nazwa : operacja.wyjscia) {
        zapisz(nazwa, "a stary\n");
      }
      const pid_t pid = uruchomWTle(operacja.klawisz);
      std::this_thread::sleep_for(czas * skala *
                                  std::uniform_real_distribution<double>(0, 1.1)(losuj));
      const int sygnal = sygnaly[static_cast<std::size_t>(proba) % sygnaly.size()];
      kill(pid, sygnal);
      const bool przerwany = koniec(pid).sygnal == sygnal;
      przerwane += przerwany ? 1 : 0;
      skala *= przerwany ? 1.02 : 0.9;

      std::vector<std::string> teraz;
      for (const std::string& nazwa : operacja.wyjscia) {
        teraz.push_back(odczytaj(nazwa));
      }
      ASSERT_TRUE(teraz == stare || teraz == nowe)
          << "key " << operacja.klawisz << ", try " << proba << ", signal " << sygnal;
      ASSERT_EQ(pliki(), wszystkie)
          << "key " << operacja.klawisz << ", try " << proba << ", signal " << sygnal;
    }
    // The signals did end runs: the program neither ignored them nor always finished first.
    EXPECT_EQ(przerwane, kPrzerwan) << "key " << operacja.klawisz;
  }
}

// Outputs under symbolic links: the link stays, and the file it leads to is replaced, or
// made where it is missing; no temporary file stays beside either.
struct Dowiazanie {
  const char* nazwa;
  const char* klawisz;
  std::string wyjscie;               // the output name that is a link
  std::vector<std::string> cele;     // what it leads to, link after link, from the working
                                     // directory; "/" starts at the test's root
  std::optional<std::string> stary;  // the last target's earlier text, if there is one
  std::string nowy;                  // what the output holds afterwards
};

void PrintTo(const Dowiazanie& d, std::ostream* os) {
  *os << d.nazwa;
}

std::vector<Dowiazanie> dowiazania() {
  const std::string slownik = "a 0\nb 100\nr 110\nc 1110\nd 1111\n 101\n";
  return {
      {"slownik_w_innym_katalogu",
       "1",
       "slownik.txt",
       {"../inny/slownik.txt"},
       "a stary\n",
       slownik},
      {"skompresowany_wiszacy",
       "1",
       "plik_po_kompresji.txt",
       {"../inny/nowy.txt"},
       std::nullopt,
       "0100110011100111101001100101\n"},
      {"sciezka_bezwzgledna", "1", "slownik.txt", {"/inny/slownik.txt"}, "a stary\n", slownik},
      {"dekompresja_przez_dwa_dowiazania",
       "2",
       "plik_po_dekompresji.txt",
       {"posredni.txt", "../inny/tekst.txt"},
       "stary\n",
       "abracadabra\n"},
      {"dwa_dowiazania_wiszace",
       "2",
       "plik_po_dekompresji.txt",
       {"../inny/posredni.txt", "tekst.txt"},
       std::nullopt,
       "abracadabra\n"},
  };
}

class Dowiazania : public Program, public testing::WithParamInterface<Dowiazanie> {
 protected:
  fs::path sciezka(const std::string& cel) const {
    return cel.starts_with('/') ? korzen_ / cel.substr(1) : praca_ / cel;
  }
};

TEST_P(Dowiazania, ZastepujePlikZaDowiazaniem) {
  const Dowiazanie& d = GetParam();
  fs::create_directory(korzen_ / "inny");
  zapisz("plik_do_kompresji.txt", "abracadabra\n");
  ASSERT_EQ(uruchom("1").bledy, "");
  // Each link is made where the one before leads.
  fs::path link = praca_ / d.wyjscie;
  std::set<std::string> w_innym_przed;  // the links and the target there
  for (const std::string& cel : d.cele) {
    fs::remove(link);
    fs::create_symlink(cel.starts_with('/') ? sciezka(cel).string() : cel, link);
    link = (cel.starts_with('/') ? sciezka(cel) : link.parent_path() / cel).lexically_normal();
    if (link.parent_path() == korzen_ / "inny") {
      w_innym_przed.insert(link.filename().string());
    }
  }
  if (d.stary) {
    std::ofstream(link, std::ios::binary) << *d.stary;
  }
  const std::set<std::string> przed = pliki();

  const Wynik wynik = uruchom(d.klawisz);

  EXPECT_EQ(wynik.bledy, "");
  EXPECT_TRUE(fs::is_symlink(praca_ / d.wyjscie));
  EXPECT_EQ(odczytaj(d.wyjscie), d.nowy);
  EXPECT_EQ(czytaj(link), d.nowy);
  EXPECT_EQ(pliki(), przed);
  std::set<std::string> w_innym;
  for (const auto& wpis : fs::directory_iterator(korzen_ / "inny")) {
    w_innym.insert(wpis.path().filename().string());
  }
  EXPECT_EQ(w_innym, w_innym_przed);
}

INSTANTIATE_TEST_SUITE_P(Przyklady, Dowiazania, testing::ValuesIn(dowiazania()),
                         [](const auto& info) { return std::string(info.param.nazwa); });

TEST_F(Program, PetlaDowiazanZostawiaStaraPare) {
  zapisz("plik_do_kompresji.txt", "abracadabra\n");
  zapisz("plik_po_kompresji.txt", "stary\n");
  fs::create_symlink("slownik.txt", praca_ / "slownik.txt");

  const Wynik wynik = uruchom("1");

  EXPECT_EQ(wynik.bledy,
            "Nie mozna zapisac pliku slownik.txt: za wiele poziomow dowiazan symbolicznych.\n");
  EXPECT_EQ(odczytaj("plik_po_kompresji.txt"), "stary\n");
  EXPECT_EQ(pliki(), kPoKompresji);
}

// A link that leads into a directory where no new file may be made: one line, the earlier
// pair stays.
TEST_F(Niezmienne, KatalogCeluOdmawia) {
  fs::create_directory(korzen_ / "inny");
  std::ofstream(korzen_ / "inny" / "slownik.txt") << "a stary\n";
  fs::create_symlink("../inny/slownik.txt", praca_ / "slownik.txt");
  zapisz("plik_do_kompresji.txt", "abracadabra\n");
  zapisz("plik_po_kompresji.txt", "stary\n");
  if (!ustawNiezmiennosc(korzen_ / "inny", true)) {
    GTEST_SKIP() << "no immutable directories here (" << std::strerror(errno)
                 << "): the test needs root on a file system that has them";
  }
  niezmienne_.push_back(korzen_ / "inny");

  const Wynik wynik = uruchom("1");

  EXPECT_EQ(wynik.bledy, "Nie mozna zapisac pliku slownik.txt: brak uprawnien.\n");
  EXPECT_EQ(odczytaj("slownik.txt"), "a stary\n");
  EXPECT_EQ(odczytaj("plik_po_kompresji.txt"), "stary\n");
  EXPECT_EQ(pliki(), kPoKompresji);
}

// In a shared directory with the sticky bit the system follows no link of another user
// (protected symlinks), and neither does the program, whether the link's target is there
// or not. The setting is switched on for the test where it is off and can be changed.
class ChronioneDowiazania : public Program {
 protected:
  static constexpr const char* kUstawienie = "/proc/sys/fs/protected_symlinks";

  void SetUp() override {
    Program::SetUp();
    std::ifstream(kUstawienie) >> poprzednie_;
    if (poprzednie_ != "1" && !(std::ofstream(kUstawienie) << "1\n")) {
      GTEST_SKIP() << "protected symlinks are off here and cannot be switched on";
    }
    fs::permissions(praca_, fs::perms::all | fs::perms::sticky_bit);
    fs::create_directory(korzen_ / "inny");
  }
  void TearDown() override {
    if (poprzednie_ == "0") {
      std::ofstream(kUstawienie) << "0\n";
    }
    Program::TearDown();
  }

  // A link `nazwa` to `cel` owned by another user than the one running the tests.
  void dowiazanieInnego(const std::string& nazwa, const std::string& cel) {
    fs::create_symlink(cel, praca_ / nazwa);
    const uid_t inny = getuid() == 65534 ? 65533 : 65534;
    ASSERT_EQ(lchown((praca_ / nazwa).c_str(), inny, inny), 0) << std::strerror(errno);
  }

  std::string poprzednie_;
};

TEST_F(ChronioneDowiazania, CudzeDowiazanieOdmowione) {
  std::ofstream(korzen_ / "inny" / "slownik.txt") << "a stary\n";
  zapisz("plik_do_kompresji.txt", "abracadabra\n");
  dowiazanieInnego("slownik.txt", "../inny/slownik.txt");
  EXPECT_EQ(uruchom("1").bledy, "Nie mozna zapisac pliku slownik.txt: brak uprawnien.\n");
  EXPECT_EQ(czytaj(korzen_ / "inny" / "slownik.txt"), "a stary\n");

  dowiazanieInnego("plik_po_kompresji.txt", "../inny/nowy.txt");
  EXPECT_EQ(uruchom("1").bledy, "Nie mozna zapisac pliku plik_po_kompresji.txt: brak uprawnien.\n");
  EXPECT_FALSE(fs::exists(korzen_ / "inny" / "nowy.txt"));
  EXPECT_EQ(pliki(), kPoKompresji);
}

// The input is read twice. A pipe under its name gives the census one text and the writer
// another: a text as long and as codable passes, any other is refused, the earlier pair kept.
// The input changed between its two reads, by a rewrite in place (with a new modification
// time, as an editor saves) or by a new file under its name.
struct Zmiana {
  const char* nazwa;
  std::string pierwszy;              // what the census reads
  std::optional<std::string> drugi;  // what the writer reads; nullopt: no change
  bool przez_zamiane;
};

void PrintTo(const Zmiana& z, std::ostream* os) {
  *os << z.nazwa;
}

class ZmianaWejscia : public Program, public testing::WithParamInterface<Zmiana> {};

// Any change is refused and the earlier pair kept, also one that keeps the length and every
// character: the writer would blend two texts.
TEST_P(ZmianaWejscia, OdmowaAlboTaSamaPara) {
  const Zmiana& z = GetParam();
  zapisz("plik_do_kompresji.txt", z.pierwszy);
  zapisz("plik_po_kompresji.txt", "stary\n");
  zapisz("slownik.txt", "a stary\n");
  std::vector<std::string> ustawienia;
  if (z.drugi) {
    std::ofstream(korzen_ / "zmiana", std::ios::binary) << *z.drugi;
    ustawienia.push_back("ZMIANA=" + (korzen_ / "zmiana").string());
    ustawienia.push_back(z.przez_zamiane ? "ZMIANA_PRZEZ=zamiane" : "ZMIANA_PRZEZ=zapis");
  }

  const Wynik wynik = zPodmiana(ustawienia, "1");

  if (z.drugi) {
    EXPECT_TRUE(wynik.bledy.ends_with(
        "Nie mozna skompresowac pliku plik_do_kompresji.txt: zmienil sie w trakcie kompresji.\n"))
        << wynik.bledy;
    EXPECT_EQ(odczytaj("plik_po_kompresji.txt"), "stary\n");
    EXPECT_EQ(odczytaj("slownik.txt"), "a stary\n");
  } else {
    EXPECT_EQ(wynik.bledy, "");
    EXPECT_EQ(odczytaj("slownik.txt"), "a 0\nb 100\nr 110\nc 1110\nd 1111\n 101\n");
  }
  EXPECT_EQ(wynik.status, 0);
  EXPECT_EQ(pliki(), kPoKompresji);
}

INSTANTIATE_TEST_SUITE_P(
    Przyklady, ZmianaWejscia,
    testing::Values(Zmiana{"bez_zmiany", "abracadabra\n", std::nullopt, false},
                    Zmiana{"ten_sam_tekst_zapisany_znowu", "abracadabra\n", "abracadabra\n", false},
                    Zmiana{"przestawione_znaki", "abracadabra\n", "aaaaabbrrcd\n", false},
                    Zmiana{"przestawione_znaki_nowy_plik", "abracadabra\n", "aaaaabbrrcd\n", true},
                    Zmiana{"dopisany_koniec", "abracadabra\n", "abracadabra\nabra\n", false},
                    Zmiana{"krotszy", "abracadabra\n", "abra\n", false},
                    Zmiana{"nowy_znak", "abracadabra\n", "abracadabrz\n", false}),
    [](const auto& info) { return std::string(info.param.nazwa); });

// A pipe, which could not be read twice and may never end, is refused before it is opened:
// the program does not wait for a writer.
TEST_F(Program, PotokNieJestWejsciem) {
  ASSERT_EQ(mkfifo((praca_ / "plik_do_kompresji.txt").c_str(), 0600), 0);
  zapisz("plik_po_kompresji.txt", "stary\n");

  const Wynik wynik = uruchom("1");

  EXPECT_EQ(wynik.konsola, std::string(kMenu) + kZakonczenie);
  EXPECT_EQ(wynik.bledy,
            "Nie mozna skompresowac pliku plik_do_kompresji.txt: to nie jest zwykly plik, a "
            "kompresja czyta go dwa razy.\n");
  EXPECT_EQ(wynik.status, 0);
  EXPECT_EQ(odczytaj("plik_po_kompresji.txt"), "stary\n");
  EXPECT_EQ(pliki(), (std::set<std::string>{"plik_do_kompresji.txt", "plik_po_kompresji.txt"}));
}

// What key 1 takes in, key 2 in a later run gives back byte for byte.
class PowrotTekstu : public Program, public testing::WithParamInterface<Kompresja> {};

TEST_P(PowrotTekstu, KompresjaIDekompresja) {
  const std::string& wejscie = GetParam().wejscie;
  zapisz("plik_do_kompresji.txt", wejscie);
  ASSERT_EQ(uruchom("1").bledy, "");

  const Wynik wynik = uruchom("2");

  EXPECT_EQ(wynik.konsola, std::string(kMenu) + kZakonczenie);
  EXPECT_EQ(wynik.bledy, "");
  EXPECT_EQ(wynik.status, 0);
  EXPECT_EQ(odczytaj("plik_po_dekompresji.txt"), wejscie);
}

// The examples of compression, and a few more.
std::vector<Kompresja> teksty() {
  std::vector<Kompresja> wynik = kompresje();
  std::string sto_znakow;
  for (int bajt = 1; bajt <= 255 && sto_znakow.size() < 100; ++bajt) {
    if (bajt != '\n') {
      sto_znakow += static_cast<char>(bajt);
    }
  }
  sto_znakow.back() = '\n';
  wynik.push_back({"dwa_znaki", "ab", "", "", "", ""});
  wynik.push_back({"konce_linii_windows", "ala\r\nma\r\nkota\r\n", "", "", "", ""});
  wynik.push_back({"sto_roznych_znakow", sto_znakow + sto_znakow + "\x01\x02", "", "", "", ""});
  wynik.push_back({"bez_konca_linii_na_koncu", "zazolc\ngesla jazn", "", "", "", ""});
  // NUL alone, at a line's start, inside a line, and a text of nothing else.
  wynik.push_back({"nul_wszedzie", std::string("\0\n\0ab\na\0b\0\n\0", 12), "", "", "", ""});
  wynik.push_back({"same_nul_w_liniach", std::string(5000, '\0') + "\n" + std::string(3, '\0'), "",
                   "", "", ""});
  // Windows' "Unicode" text: UTF-16, half of its bytes NUL.
  wynik.push_back({"utf16", std::string("\xFF\xFEz\0a\0\x7C\x01\r\0\n\0", 12), "", "", "", ""});
  return wynik;
}

INSTANTIATE_TEST_SUITE_P(Przyklady, PowrotTekstu, testing::ValuesIn(teksty()),
                         [](const auto& info) { return std::string(info.param.nazwa); });

// SIGKILL cannot be caught: whenever it comes, each final name holds its earlier file or
// the complete new one, never a part; only temporary files may be left beside them.
TEST_F(Program, ZabiciePodczasZapisuNieUcinaPlikow) {
  std::string wejscie;
  for (int linia = 0; linia < 1'000'000; ++linia) {
    wejscie += "zazolc gesla jazn " + std::to_string(linia) + "\n";
  }
  zapisz("plik_do_kompresji.txt", wejscie);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(uruchom("1").bledy, "");
  const auto czas = std::chrono::steady_clock::now() - start;
  const std::string nowy_skompresowany = odczytaj("plik_po_kompresji.txt");
  const std::string nowy_slownik = odczytaj("slownik.txt");

  std::mt19937 losuj(1917);
  for (int proba = 0; proba < 12; ++proba) {
    zapisz("plik_po_kompresji.txt", "stary\n");
    zapisz("slownik.txt", "a stary\n");
    const pid_t pid = uruchomWTle("1");
    std::this_thread::sleep_for(czas * std::uniform_real_distribution<double>(0, 1.2)(losuj));
    kill(pid, SIGKILL);
    koniec(pid);

    const std::string skompresowany = odczytaj("plik_po_kompresji.txt");
    const std::string slownik = odczytaj("slownik.txt");
    EXPECT_TRUE(skompresowany == "stary\n" || skompresowany == nowy_skompresowany)
        << "proba " << proba << ": " << skompresowany.size() << " bytes";
    EXPECT_TRUE(slownik == "a stary\n" || slownik == nowy_slownik) << "proba " << proba;
    for (const std::string& nazwa : pliki()) {
      if (kPoKompresji.count(nazwa) == 0) {
        fs::remove(praca_ / nazwa);  // a temporary file the kill left
      }
    }
  }
}

// Disk space claimed ahead of the writes is given back: each output holds about its bytes,
// short and long ones, whatever the file system claims at once.
TEST_F(Program, PlikiZajmujaTylkoSwojeBajty) {
  std::string wejscie;
  while (wejscie.size() < 3'000'000) {
    wejscie += "zazolc gesla jazn " + std::to_string(wejscie.size() % 7919) + "\n";
  }
  for (const std::string& tekst : {std::string("ab\n"), wejscie}) {
    zapisz("plik_do_kompresji.txt", tekst);
    ASSERT_EQ(uruchom("1").bledy, "");
    ASSERT_EQ(uruchom("2").bledy, "");
    ASSERT_TRUE(odczytaj("plik_po_dekompresji.txt") == tekst);
    for (const char* nazwa : {"plik_po_kompresji.txt", "slownik.txt", "plik_po_dekompresji.txt"}) {
      struct stat stan {};
      ASSERT_EQ(stat((praca_ / nazwa).c_str(), &stan), 0) << nazwa;
      // A file system allocates in blocks and may claim a little ahead of its own.
      EXPECT_LT(stan.st_blocks * 512, stan.st_size + (std::int64_t{1} << 20))
          << nazwa << " of " << tekst.size() << " bytes of text";
    }
  }
}

// Licence texts and word lists of the system, whatever their bytes.
TEST_F(Program, PrawdziwePlikiWracajaBajtWBajt) {
  std::vector<fs::path> sciezki;
  for (const char* katalog : {"/usr/share/common-licenses", "/usr/share/dict"}) {
    if (fs::is_directory(katalog)) {
      for (const auto& wpis : fs::directory_iterator(katalog)) {
        if (wpis.is_regular_file()) {
          sciezki.push_back(wpis.path());
        }
      }
    }
  }
  int sprawdzone = 0;
  for (const fs::path& sciezka : sciezki) {
    if (fs::file_size(sciezka) > 5'000'000) {
      continue;
    }
    const std::string tekst = czytaj(sciezka);
    zapisz("plik_do_kompresji.txt", tekst);
    ASSERT_EQ(uruchom("1").bledy, "") << sciezka;
    ASSERT_EQ(uruchom("2").bledy, "") << sciezka;
    EXPECT_TRUE(odczytaj("plik_po_dekompresji.txt") == tekst) << sciezka;
    ++sprawdzone;
  }
  EXPECT_GE(sprawdzone, 5) << "too few text files found on this system";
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
  return {
      {"abracadabra", "a 0\nb 100\nr 110\nc 1110\nd 1111\n 101\n", "0100110011100111101001100101\n",
       "abracadabra\n", ""},
      {"konce_linii_windows", "a 0\r\nb 10\r\n 11\r\n", "0\r\n10\r\n11\r\n", "ab\n", ""},
      // Pairs written with an empty lone code: a character after every byte.
      {"stary_jeden_znak", "a \n", "\n", "a", ""},
      {"stare_same_konce_linii", " \n", "\n\n\n", "   ", ""},
      {"pusty_slownik_i_plik", "", "", "", ""},
      {"999_bez_dopasowania", "a 0\n", std::string(999, '1') + "\n", "", ""},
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
       std::string("\0aa\0", 4), ""},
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

INSTANTIATE_TEST_SUITE_P(Przyklady, Dekompresje, testing::ValuesIn(dekompresje()),
                         [](const auto& info) { return std::string(info.param.nazwa); });

// A decompression that cannot read one of its files says which and writes nothing.
TEST_F(Program, DekompresjaBezPlikow) {
  struct Przypadek {
    std::set<std::string> pliki;
    std::string blad;
  };
  for (const auto& p : std::vector<Przypadek>{
           {{"plik_po_kompresji.txt"},
            "Nie mozna odczytac pliku slownik.txt: plik nie istnieje.\n"},
           {{"slownik.txt"},
            "Nie mozna odczytac pliku plik_po_kompresji.txt: plik nie istnieje.\n"},
           {{}, "Nie mozna odczytac pliku slownik.txt: plik nie istnieje.\n"},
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

// The working directory on a small tmpfs, which the operations fill up.
class PelnyDysk : public Program {
 protected:
  // Bytes the file system holds (512 KiB).
  static constexpr const char* kRozmiar = "size=512k";

  void SetUp() override {
    Program::SetUp();
    if (mount("tmpfs", praca_.c_str(), "tmpfs", 0, kRozmiar) != 0) {
      GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno)
                   << "): the test needs root with the right to mount";
    }
    zamontowany_ = true;
  }
  void TearDown() override {
    if (zamontowany_) {
      umount2(praca_.c_str(), MNT_DETACH);
    }
    Program::TearDown();
  }

  bool zamontowany_ = false;
};

TEST_F(PelnyDysk, KompresjaZostawiaStaraPare) {
  std::string wejscie;
  while (wejscie.size() < 200'000) {
    wejscie += "zazolc gesla jazn " + std::to_string(wejscie.size()) + "\n";
  }
  zapisz("plik_do_kompresji.txt", wejscie);
  zapisz("plik_po_kompresji.txt", "stary\n");
  zapisz("slownik.txt", "a stary\n");

  const Wynik wynik = uruchom("1");

  EXPECT_EQ(wynik.bledy, "Nie mozna zapisac pliku plik_po_kompresji.txt: brak miejsca na dysku.\n");
  EXPECT_EQ(wynik.status, 0);
  EXPECT_TRUE(wynik.konsola.ends_with(kZakonczenie));
  EXPECT_EQ(odczytaj("plik_po_kompresji.txt"), "stary\n");
  EXPECT_EQ(odczytaj("slownik.txt"), "a stary\n");
  EXPECT_EQ(pliki(), kPoKompresji);
}

// A disk with no room left at all: outputs small enough to wait in the stream's buffer fail
// only when it is flushed at the close, and that failure counts like any other.
TEST_F(PelnyDysk, MaleWyjsciaNaPelnymDysku) {
  zapisz("plik_do_kompresji.txt", "abracadabra\n");
  zapisz("plik_po_kompresji.txt", "stary\n");
  zapisz("slownik.txt", "a stary\n");
  {
    // Whole pages of the file system, until one finds no room.
    std::ofstream wypelnienie(praca_ / "wypelnienie", std::ios::binary);
    const std::string blok(4096, 'x');
    while (wypelnienie.write(blok.data(), static_cast<std::streamsize>(blok.size())) &&
           wypelnienie.flush()) {
    }
  }
  const std::set<std::string> przed = pliki();

  const Wynik wynik = uruchom("1");

  EXPECT_EQ(wynik.bledy, "Nie mozna zapisac pliku plik_po_kompresji.txt: brak miejsca na dysku.\n");
  EXPECT_EQ(odczytaj("plik_po_kompresji.txt"), "stary\n");
  EXPECT_EQ(odczytaj("slownik.txt"), "a stary\n");
  EXPECT_EQ(pliki(), przed);
}

// A dictionary of empty codes writes a hundred characters for every byte: the decompressed
// file outgrows the disk.
TEST_F(PelnyDysk, DekompresjaZostawiaStaryPlik) {
  std::string slownik;
  for (int k = 0; k < 100; ++k) {
    slownik += std::string(1, static_cast<char>('!' + k)) + " \n";
  }
  zapisz("slownik.txt", slownik);
  zapisz("plik_po_kompresji.txt", std::string(20'000, '\n'));
  zapisz("plik_po_dekompresji.txt", "stary\n");

  const Wynik wynik = uruchom("2");

  EXPECT_EQ(wynik.bledy,
            "Nie mozna zapisac pliku plik_po_dekompresji.txt: brak miejsca na dysku.\n");
  EXPECT_EQ(wynik.status, 0);
  EXPECT_EQ(wynik.konsola, std::string(kMenu) + kZakonczenie);
  EXPECT_EQ(odczytaj("plik_po_dekompresji.txt"), "stary\n");
  EXPECT_EQ(pliki(), (std::set<std::string>{"plik_po_dekompresji.txt", "plik_po_kompresji.txt",
                                            "slownik.txt"}));
}

}  // namespace
