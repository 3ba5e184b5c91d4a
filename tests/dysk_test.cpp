// What reaches the disk, and in which order: each output's bytes flushed before it takes its
// name, the directory flushed after, the earlier files removed last; a flush that fails keeps
// the earlier files; a decompression beside compressions reads one pair; links followed as
// the system follows them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "program.hpp"

namespace {

using zgniotek::test::Program;
using zgniotek::test::Wynik;
namespace fs = std::filesystem;

constexpr char kTekst[] = "abracadabra\n";
constexpr char kSkompresowany[] = "0100110011100111101001100101\n";
constexpr char kSlownik[] = "a 0\nb 100\nr 110\nc 1110\nd 1111\n 101\n";

// The calls the shim noted, the random ending of each temporary name made "XXXXXX".
std::vector<std::string> wywolania(const fs::path& plik) {
  std::ifstream wejscie(plik);
  std::vector<std::string> linie;
  const std::regex tymczasowy(R"(\.txt\.[A-Za-z0-9]{6}\b)");
  for (std::string linia; std::getline(wejscie, linia);) {
    linie.push_back(std::regex_replace(linia, tymczasowy, ".txt.XXXXXX"));
  }
  return linie;
}

std::string rozmiar(const std::string& tresc) {
  return std::to_string(tresc.size());
}

struct Kolejnosc {
  const char* nazwa;
  const char* klawisz;
  bool wczesniejsze;  // the earlier outputs are there
  std::vector<std::string> wywolania;
};

void PrintTo(const Kolejnosc& k, std::ostream* os) {
  *os << k.nazwa;
}

class KolejnoscNaDysku : public Program, public testing::WithParamInterface<Kolejnosc> {};

// Each temporary is flushed, whole, before it takes its name; the directory is flushed once
// the names are all in place; only then do the earlier files go.
TEST_P(KolejnoscNaDysku, ZapisPotemNazwaPotemKatalogPotemUsuniecie) {
  const Kolejnosc& k = GetParam();
  const bool kompresja = std::string(k.klawisz) == "1";
  zapisz("plik_do_kompresji.txt", kTekst);
  if (!kompresja) {
    zapisz("plik_po_kompresji.txt", kSkompresowany);
    zapisz("slownik.txt", kSlownik);
  }
  if (k.wczesniejsze && kompresja) {
    zapisz("plik_po_kompresji.txt", "stary\n");
    zapisz("slownik.txt", "a stary\n");
  }
  if (k.wczesniejsze && !kompresja) {
    zapisz("plik_po_dekompresji.txt", "stary\n");
  }
  const fs::path log = korzen_ / "wywolania";

  const Wynik wynik = zPodmiana({"WYWOLANIA=" + log.string()}, k.klawisz);

  EXPECT_EQ(wynik.bledy, "");
  EXPECT_EQ(wywolania(log), k.wywolania);
  EXPECT_EQ(odczytaj("plik_po_kompresji.txt"), kSkompresowany);
  EXPECT_EQ(odczytaj("slownik.txt"), kSlownik);
}

INSTANTIATE_TEST_SUITE_P(
    Operacje, KolejnoscNaDysku,
    testing::Values(Kolejnosc{"kompresja_po_wczesniejszej",
                              "1",
                              true,
                              {"fdatasync plik_po_kompresji.txt.XXXXXX " + rozmiar(kSkompresowany),
                               "fdatasync slownik.txt.XXXXXX " + rozmiar(kSlownik),
                               "exchange plik_po_kompresji.txt.XXXXXX plik_po_kompresji.txt",
                               "exchange slownik.txt.XXXXXX slownik.txt", "fsync .",
                               "unlink plik_po_kompresji.txt.XXXXXX", "unlink slownik.txt.XXXXXX"}},
                    Kolejnosc{"pierwsza_kompresja",
                              "1",
                              false,
                              {"fdatasync plik_po_kompresji.txt.XXXXXX " + rozmiar(kSkompresowany),
                               "fdatasync slownik.txt.XXXXXX " + rozmiar(kSlownik),
                               "rename plik_po_kompresji.txt.XXXXXX plik_po_kompresji.txt",
                               "rename slownik.txt.XXXXXX slownik.txt", "fsync ."}},
                    Kolejnosc{"dekompresja_po_wczesniejszej",
                              "2",
                              true,
                              {"fdatasync plik_po_dekompresji.txt.XXXXXX " + rozmiar(kTekst),
                               "exchange plik_po_dekompresji.txt.XXXXXX plik_po_dekompresji.txt",
                               "fsync .", "unlink plik_po_dekompresji.txt.XXXXXX"}},
                    Kolejnosc{"pierwsza_dekompresja",
                              "2",
                              false,
                              {"fdatasync plik_po_dekompresji.txt.XXXXXX " + rozmiar(kTekst),
                               "rename plik_po_dekompresji.txt.XXXXXX plik_po_dekompresji.txt",
                               "fsync ."}}),
    [](const auto& info) { return std::string(info.param.nazwa); });

struct Awaria {
  const char* nazwa;
  const char* awaria;  // AWARIA of the shim
  const char* klawisz;
  std::string blad;
};

void PrintTo(const Awaria& a, std::ostream* os) {
  *os << a.nazwa;
}

class NieudaneUtrwalenie : public Program, public testing::WithParamInterface<Awaria> {};

// A flush that fails fails the operation: one line, the earlier files as they were, and no
// temporary left.
TEST_P(NieudaneUtrwalenie, WczesniejszePlikiZostaja) {
  const Awaria& a = GetParam();
  zapisz("plik_do_kompresji.txt", kTekst);
  zapisz("plik_po_kompresji.txt", kSkompresowany);
  zapisz("slownik.txt", kSlownik);
  if (std::string(a.klawisz) == "1") {
    zapisz("plik_po_kompresji.txt", "stary\n");
    zapisz("slownik.txt", "a stary\n");
  }
  zapisz("plik_po_dekompresji.txt", "stary tekst\n");
  const std::set<std::string> przed = pliki();

  const Wynik wynik = zAwaria(a.awaria, a.klawisz);

  EXPECT_EQ(wynik.bledy, a.blad);
  EXPECT_EQ(wynik.status, 0);
  EXPECT_EQ(pliki(), przed);
  EXPECT_EQ(odczytaj("plik_po_dekompresji.txt"), "stary tekst\n");
  if (std::string(a.klawisz) == "1") {
    EXPECT_EQ(odczytaj("plik_po_kompresji.txt"), "stary\n");
    EXPECT_EQ(odczytaj("slownik.txt"), "a stary\n");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Awarie, NieudaneUtrwalenie,
    testing::Values(
        Awaria{"pliku_w_kompresji", "fdatasync", "1",
               "Nie mozna zapisac pliku plik_po_kompresji.txt: blad wejscia/wyjscia (kod 5).\n"},
        Awaria{"katalogu_w_kompresji", "fsync", "1",
               "Nie mozna zapisac pliku plik_po_kompresji.txt: blad wejscia/wyjscia (kod 5).\n"},
        Awaria{"pliku_w_dekompresji", "fdatasync", "2",
               "Nie mozna zapisac pliku plik_po_dekompresji.txt: blad wejscia/wyjscia (kod 5).\n"},
        Awaria{"katalogu_w_dekompresji", "fsync", "2",
               "Nie mozna zapisac pliku plik_po_dekompresji.txt: blad wejscia/wyjscia (kod "
               "5).\n"}),
    [](const auto& info) { return std::string(info.param.nazwa); });

// The earlier file cannot be removed once the new one is in place: the operation is done, and
// one line says which file holds the earlier text and that it may be deleted.
TEST_F(Program, NieusunietyWczesniejszyPlikJestNazwany) {
  zapisz("plik_do_kompresji.txt", kTekst);
  zapisz("plik_po_kompresji.txt", "stary\n");
  zapisz("slownik.txt", "a stary\n");

  const Wynik wynik = zAwaria("unlink", "1");

  EXPECT_EQ(odczytaj("plik_po_kompresji.txt"), kSkompresowany);
  EXPECT_EQ(odczytaj("slownik.txt"), kSlownik);
  std::set<std::string> pozostale;
  for (const std::string& nazwa : pliki()) {
    if (nazwa.size() == std::string("slownik.txt.XXXXXX").size() && nazwa.starts_with("slownik")) {
      EXPECT_EQ(odczytaj(nazwa), "a stary\n");
      pozostale.insert(nazwa);
    }
    if (nazwa.starts_with("plik_po_kompresji.txt.")) {
      EXPECT_EQ(odczytaj(nazwa), "stary\n");
      pozostale.insert(nazwa);
    }
  }
  ASSERT_EQ(pozostale.size(), 2u);
  std::string oczekiwane;
  for (const char* nazwa : {"plik_po_kompresji.txt", "slownik.txt"}) {
    for (const std::string& pozostaly : pozostale) {
      if (pozostaly.starts_with(nazwa)) {
        oczekiwane += std::string("Uwaga: plik ") + nazwa +
                      " jest zapisany, ale nie mozna usunac pliku " + pozostaly +
                      " z jego wczesniejsza trescia (blad wejscia/wyjscia (kod 5)); mozna go "
                      "usunac.\n";
      }
    }
  }
  EXPECT_EQ(wynik.bledy, oczekiwane);
}

// Compressions of two texts in turn beside decompressions in a loop: every decompression
// gives one of the two texts whole, never one's compressed file read with the other's
// dictionary. The moments in which the two could meet are widened by pauses.
TEST_F(Program, DekompresjaCzytaJednaPare) {
  std::string x;
  std::string y;
  for (int i = 0; i < 200; ++i) {
    x += "abracadabra " + std::to_string(i) + "\n";
    y += "Zazolc gesla jazn, " + std::to_string(i * 7) + "!\n";
  }
  std::ofstream(korzen_ / "x", std::ios::binary) << x;
  std::ofstream(korzen_ / "y", std::ios::binary) << y;
  std::ofstream(korzen_ / "klawisz1", std::ios::binary) << "1x";
  zapisz("plik_do_kompresji.txt", x);
  ASSERT_EQ(uruchom("1x").bledy, "");

  // The compressions, one after another, in a process of their own.
  const std::string petla = "i=0; while [ $i -lt 40 ]; do for t in y x; do cp ../" +
                            std::string("$t") + " plik_do_kompresji.txt && " + ZGNIOTEK +
                            " < ../klawisz1 > /dev/null 2>> ../bledy_k || exit 1; "
                            "done; i=$((i + 1)); done";
  const pid_t kompresje = fork();
  if (kompresje == 0) {
    if (chdir(praca_.c_str()) != 0) {
      _exit(127);
    }
    setenv("LD_PRELOAD", PODMIANA_WYWOLAN, 1);
    setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
    setenv("PAUZA", "300", 1);
    execl("/bin/sh", "sh", "-c", petla.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int dekompresji = 0;
  int inne = 0;
  int stan = 0;
  while (waitpid(kompresje, &stan, WNOHANG) == 0 || dekompresji < 20) {
    const Wynik wynik = zPodmiana({"PAUZA=300"}, "2x");
    ++dekompresji;
    const std::string tekst = odczytaj("plik_po_dekompresji.txt");
    if (!wynik.bledy.empty() || (tekst != x && tekst != y)) {
      ++inne;
    }
    if (dekompresji > 2000) {
      break;
    }
  }
  waitpid(kompresje, &stan, 0);
  EXPECT_TRUE(WIFEXITED(stan) && WEXITSTATUS(stan) == 0);
  EXPECT_EQ(czytaj(korzen_ / "bledy_k"), "");
  EXPECT_EQ(inne, 0) << "of " << dekompresji << " decompressions";
}

// A chain of 20 links, each leading to the next through another directory: the program goes
// through it as the system does, link by link, however long the links' texts put together.
TEST_F(Program, DlugiLancuchDowiazan) {
  std::string poprzedni = "slownik.txt";
  for (int i = 0; i < 20; ++i) {
    const std::string katalog(250, static_cast<char>('a' + i));
    fs::create_directory(praca_ / katalog);
    const std::string w_katalogu = katalog + "/" + (i == 19 ? "cel.txt" : "l");
    fs::create_symlink((i == 0 ? "" : "../") + w_katalogu, praca_ / poprzedni);
    poprzedni = w_katalogu;
  }
  zapisz(poprzedni, "a stary\n");
  zapisz("plik_do_kompresji.txt", kTekst);

  const Wynik wynik = uruchom("1");

  EXPECT_EQ(wynik.bledy, "");
  EXPECT_EQ(odczytaj(poprzedni), kSlownik);
  EXPECT_TRUE(fs::is_symlink(praca_ / "slownik.txt"));
}

// A link to a device is not followed: the name itself gets a new regular file, with the
// permissions a new file gets, not the device's.
TEST_F(Program, LinkDoUrzadzeniaDajePlikZUprawnieniamiNowego) {
  fs::create_symlink("/dev/null", praca_ / "slownik.txt");
  zapisz("plik_do_kompresji.txt", kTekst);
  const mode_t maska = umask(022);
  umask(maska);

  const Wynik wynik = uruchom("1");

  EXPECT_EQ(wynik.bledy, "");
  struct stat stan {};
  ASSERT_EQ(lstat((praca_ / "slownik.txt").c_str(), &stan), 0);
  EXPECT_TRUE(S_ISREG(stan.st_mode));
  EXPECT_EQ(stan.st_mode & 07777, 0666 & ~maska);
  EXPECT_EQ(odczytaj("slownik.txt"), kSlownik);
}

// A link to a pipe is not followed either: opening it would wait for a reader, or fail. The
// name itself gets the new file, and the pipe stays as it was.
TEST_F(Program, LinkDoPotokuDajeNowyPlik) {
  ASSERT_EQ(mkfifo((praca_ / "rura").c_str(), 0600), 0);
  fs::create_symlink("rura", praca_ / "slownik.txt");
  zapisz("plik_do_kompresji.txt", kTekst);

  const Wynik wynik = uruchom("1");

  EXPECT_EQ(wynik.bledy, "");
  EXPECT_FALSE(fs::is_symlink(praca_ / "slownik.txt"));
  EXPECT_EQ(odczytaj("slownik.txt"), kSlownik);
  EXPECT_TRUE(fs::is_fifo(praca_ / "rura"));
}

}  // namespace
