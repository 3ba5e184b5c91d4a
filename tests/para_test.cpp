// End-to-end tests of the outputs as a pair and through links: replaced as one or not at
// all, whatever refuses, and written where the system would write through a link.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "program.hpp"

namespace {

using namespace zgniotek::test;

constexpr char kTekst[] = "abracadabra\n";
constexpr char kSlownik[] = "a 0\nb 100\nr 110\nc 1110\nd 1111\n 101\n";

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

// In one stream, as on a console or in a file taking both, the refusal comes after the
// listings it follows and before the closing prompt.
TEST_F(Program, OdmowaPoListachWJednymStrumieniu) {
  zapisz("plik_do_kompresji.txt", "abracadabra\n");
  fs::create_directory(praca_ / "slownik.txt");
  razem_ = true;

  const Wynik wynik = uruchom("1");

  EXPECT_EQ(wynik.konsola, std::string(kMenu) +
                               "97: 5\n98: 2\n114: 2\n99: 1\n100: 1\n10: 1\n\n"
                               "97: 0\n98: 100\n114: 110\n99: 1110\n100: 1111\n10: 101\n"
                               "Nie mozna zapisac pliku slownik.txt: to jest katalog.\n" +
                               kZakonczenie);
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

// The directory's lock, held by the test itself: beside a shared one (another decompression
// reading its pair) a decompression runs to its end and a compression waits to put its pair
// in place; beside an exclusive one (a compression putting its pair in place) both wait.
class BlokadaKatalogu : public Program {
 protected:
  // Runs key `klawisz` while the test holds the lock `rodzaj` (LOCK_SH, LOCK_EX): whether it
  // ended while the lock was held (waiting a minute for a run expected to end, a second for
  // one expected to wait), and then its end.
  std::pair<bool, Wynik> obokBlokady(int rodzaj, const std::string& klawisz, bool czeka) {
    const int katalog = open(praca_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_GE(katalog, 0);
    EXPECT_EQ(flock(katalog, rodzaj), 0);
    const pid_t pid = uruchomWTle(klawisz);
    const bool skonczyl = konczySie(pid, czeka ? 1 : 60);
    close(katalog);
    return {skonczyl, koniec(pid)};
  }
};

TEST_F(BlokadaKatalogu, DekompresjaObokDekompresji) {
  zapisz("plik_po_kompresji.txt", "0100110011100111101001100101\n");
  zapisz("slownik.txt", kSlownik);
  const auto [skonczyl, wynik] = obokBlokady(LOCK_SH, "2", false);
  EXPECT_TRUE(skonczyl) << "a decompression waited for another's shared lock";
  EXPECT_EQ(wynik.bledy, "");
  EXPECT_EQ(odczytaj("plik_po_dekompresji.txt"), kTekst);
}

TEST_F(BlokadaKatalogu, KompresjaCzekaNaDekompresje) {
  zapisz("plik_do_kompresji.txt", kTekst);
  zapisz("slownik.txt", "a stary\n");
  const auto [skonczyl, wynik] = obokBlokady(LOCK_SH, "1", true);
  EXPECT_FALSE(skonczyl) << "a compression replaced the pair while a decompression read it";
  EXPECT_EQ(wynik.bledy, "");
  EXPECT_EQ(odczytaj("slownik.txt"), kSlownik);
}

TEST_F(BlokadaKatalogu, DekompresjaCzekaNaKompresje) {
  zapisz("plik_po_kompresji.txt", "0100110011100111101001100101\n");
  zapisz("slownik.txt", kSlownik);
  const auto [skonczyl, wynik] = obokBlokady(LOCK_EX, "2", true);
  EXPECT_FALSE(skonczyl) << "a decompression read the pair while a compression replaced it";
  EXPECT_EQ(wynik.bledy, "");
  EXPECT_EQ(odczytaj("plik_po_dekompresji.txt"), kTekst);
}

TEST_F(BlokadaKatalogu, KompresjaCzekaNaKompresje) {
  zapisz("plik_do_kompresji.txt", kTekst);
  const auto [skonczyl, wynik] = obokBlokady(LOCK_EX, "1", true);
  EXPECT_FALSE(skonczyl) << "two compressions replaced the pair at once";
  EXPECT_EQ(wynik.bledy, "");
  EXPECT_EQ(odczytaj("slownik.txt"), kSlownik);
}

// The pair's names are links into another folder: the lock is taken on the folder where the
// files really are, held here by the test as another run there would hold it.
TEST_F(BlokadaKatalogu, WFolderzeCeluDowiazan) {
  fs::create_directory(korzen_ / "inny");
  std::ofstream(korzen_ / "inny" / "plik_po_kompresji.txt") << "0100110011100111101001100101\n";
  std::ofstream(korzen_ / "inny" / "slownik.txt") << kSlownik;
  fs::create_symlink("../inny/plik_po_kompresji.txt", praca_ / "plik_po_kompresji.txt");
  fs::create_symlink("../inny/slownik.txt", praca_ / "slownik.txt");
  zapisz("plik_do_kompresji.txt", "abc\n");
  const auto obokBlokadyInnego = [&](int rodzaj, const std::string& klawisz) {
    const int katalog = open((korzen_ / "inny").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_EQ(flock(katalog, rodzaj), 0);
    const pid_t pid = uruchomWTle(klawisz);
    const bool skonczyl = konczySie(pid, 1);
    close(katalog);
    return std::make_pair(skonczyl, koniec(pid));
  };

  const auto [dekompresja_skonczyla, dekompresja] = obokBlokadyInnego(LOCK_EX, "2");
  EXPECT_FALSE(dekompresja_skonczyla) << "a decompression read the pair while it was replaced";
  EXPECT_EQ(dekompresja.bledy, "");
  EXPECT_EQ(odczytaj("plik_po_dekompresji.txt"), kTekst);

  const auto [kompresja_skonczyla, kompresja] = obokBlokadyInnego(LOCK_SH, "1");
  EXPECT_FALSE(kompresja_skonczyla) << "a compression replaced the pair while it was read";
  EXPECT_EQ(kompresja.bledy, "");
  EXPECT_EQ(czytaj(korzen_ / "inny" / "slownik.txt"), "a 00\nb 01\nc 10\n 11\n");
}

// The pair's links point at folder A, which another run holds; while the decompression waits,
// they are pointed at folder C, which a third run holds, as a compression putting its pair
// in place there would. Once A is free, the decompression finds the pair moved and waits for
// C too, and then decodes C's pair: it never reads a pair while it is replaced.
TEST_F(BlokadaKatalogu, DowiazaniaPrzestawionePodczasCzekania) {
  for (const char* folder : {"A", "C"}) {
    fs::create_directory(korzen_ / folder);
  }
  std::ofstream(korzen_ / "A" / "plik_po_kompresji.txt") << "0100110011100111101001100101\n";
  std::ofstream(korzen_ / "A" / "slownik.txt") << kSlownik;
  std::ofstream(korzen_ / "C" / "plik_po_kompresji.txt") << "00011011\n";
  std::ofstream(korzen_ / "C" / "slownik.txt") << "x 00\ny 01\nz 10\n 11\n";
  const auto wskaz = [&](const char* folder) {
    for (const char* nazwa : {"plik_po_kompresji.txt", "slownik.txt"}) {
      fs::remove(praca_ / nazwa);
      fs::create_symlink(std::string("../") + folder + "/" + nazwa, praca_ / nazwa);
    }
  };
  wskaz("A");
  const int a = open((korzen_ / "A").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int c = open((korzen_ / "C").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(flock(a, LOCK_EX), 0);
  const pid_t pid = uruchomWTle("2");
  EXPECT_FALSE(konczySie(pid, 1)) << "read the pair in A while it was held";
  wskaz("C");
  ASSERT_EQ(flock(c, LOCK_EX), 0);
  close(a);
  EXPECT_FALSE(konczySie(pid, 1)) << "read the pair in C while it was held";
  close(c);
  const Wynik wynik = koniec(pid);
  EXPECT_EQ(wynik.bledy, "");
  EXPECT_EQ(odczytaj("plik_po_dekompresji.txt"), "xyz\n");
}

// A compression made its new files in folder A, where its outputs' links pointed, and waits
// for A's lock; meanwhile the dictionary's link is pointed at folder C, which a decompression
// holds. Once A is free the compression is refused: it replaces nothing in A or in C, and
// leaves no file of its own.
TEST_F(BlokadaKatalogu, DowiazanieWyjsciaPrzestawionePodczasCzekania) {
  for (const char* folder : {"A", "C"}) {
    fs::create_directory(korzen_ / folder);
    std::ofstream(korzen_ / folder / "plik_po_kompresji.txt") << "stary\n";
    std::ofstream(korzen_ / folder / "slownik.txt") << "a stary\n";
  }
  zapisz("plik_do_kompresji.txt", kTekst);
  fs::create_symlink("../A/plik_po_kompresji.txt", praca_ / "plik_po_kompresji.txt");
  fs::create_symlink("../A/slownik.txt", praca_ / "slownik.txt");
  const int a = open((korzen_ / "A").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int c = open((korzen_ / "C").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(flock(a, LOCK_SH), 0);
  const pid_t pid = uruchomWTle("1");
  EXPECT_FALSE(konczySie(pid, 1)) << "replaced the pair in A while it was read";
  fs::remove(praca_ / "slownik.txt");
  fs::create_symlink("../C/slownik.txt", praca_ / "slownik.txt");
  ASSERT_EQ(flock(c, LOCK_SH), 0);
  close(a);
  const Wynik wynik = koniec(pid);
  close(c);
  EXPECT_EQ(wynik.bledy,
            "Nie mozna zapisac pliku slownik.txt: gdy program czekal na jego folder, plik albo "
            "folder przeniesiono (dowiazanie wskazuje gdzie indziej); niczego nie zmieniono.\n");
  for (const char* folder : {"A", "C"}) {
    EXPECT_EQ(czytaj(korzen_ / folder / "plik_po_kompresji.txt"), "stary\n") << folder;
    EXPECT_EQ(czytaj(korzen_ / folder / "slownik.txt"), "a stary\n") << folder;
    EXPECT_EQ(std::distance(fs::directory_iterator(korzen_ / folder), fs::directory_iterator()), 2)
        << folder;
  }
}

// The outputs' folder A, which a decompression holds, is renamed to B and made again while a
// compression waits for it: the compression is refused, keeps the earlier files in B, and
// leaves none of its own there or in the new A.
TEST_F(BlokadaKatalogu, FolderPrzemianowanyPodczasCzekania) {
  fs::create_directory(korzen_ / "A");
  std::ofstream(korzen_ / "A" / "plik_po_kompresji.txt") << "stary\n";
  std::ofstream(korzen_ / "A" / "slownik.txt") << "a stary\n";
  zapisz("plik_do_kompresji.txt", kTekst);
  fs::create_symlink("../A/plik_po_kompresji.txt", praca_ / "plik_po_kompresji.txt");
  fs::create_symlink("../A/slownik.txt", praca_ / "slownik.txt");
  const int a = open((korzen_ / "A").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(flock(a, LOCK_SH), 0);
  const pid_t pid = uruchomWTle("1");
  EXPECT_FALSE(konczySie(pid, 1)) << "replaced the pair in A while it was read";
  fs::rename(korzen_ / "A", korzen_ / "B");
  fs::create_directory(korzen_ / "A");
  close(a);
  const Wynik wynik = koniec(pid);
  EXPECT_NE(wynik.bledy.find("przeniesiono"), std::string::npos) << wynik.bledy;
  EXPECT_EQ(czytaj(korzen_ / "B" / "plik_po_kompresji.txt"), "stary\n");
  EXPECT_EQ(czytaj(korzen_ / "B" / "slownik.txt"), "a stary\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(korzen_ / "B"), fs::directory_iterator()), 2);
  EXPECT_TRUE(fs::is_empty(korzen_ / "A"));
}

// A folder that a user may write and enter but not read cannot be locked against other runs
// or flushed: the operation is refused before anything is written, and the files stay.
TEST_F(Program, FolderBezOdczytu) {
  const std::vector<std::string> polecenie = zwyklyUzytkownik();
  if (polecenie.empty()) {
    GTEST_SKIP() << "as root the test needs setpriv to run the program as another user";
  }
  zapisz("plik_do_kompresji.txt", kTekst);
  zapisz("plik_po_kompresji.txt", "stary\n");
  zapisz("slownik.txt", "a stary\n");
  for (const char* nazwa : {"plik_do_kompresji.txt", "plik_po_kompresji.txt", "slownik.txt"}) {
    fs::permissions(praca_ / nazwa, fs::perms::all);
  }
  fs::permissions(praca_, fs::perms::owner_write | fs::perms::owner_exec | fs::perms::group_write |
                              fs::perms::group_exec | fs::perms::others_write |
                              fs::perms::others_exec);

  const Wynik kompresja = koniec(uruchomWTle("1", polecenie));
  const Wynik dekompresja = koniec(uruchomWTle("2", polecenie));

  fs::permissions(praca_, fs::perms::all);
  EXPECT_EQ(kompresja.bledy,
            "Nie mozna zapisac pliku plik_po_kompresji.txt: folderu . nie mozna zablokowac ani "
            "zapisac na dysk (brak uprawnien).\n");
  EXPECT_EQ(dekompresja.bledy,
            "Nie mozna odczytac pliku slownik.txt: folderu . nie mozna zablokowac (brak "
            "uprawnien).\n");
  EXPECT_EQ(odczytaj("plik_po_kompresji.txt"), "stary\n");
  EXPECT_EQ(odczytaj("slownik.txt"), "a stary\n");
  EXPECT_EQ(pliki(), kPoKompresji);
}

// Outputs that lead to one file, or an output that leads to an input: refused with one line
// before anything is written, and every file stays as it was.
struct JedenPlik {
  const char* nazwa;
  const char* klawisz;
  std::vector<std::pair<std::string, std::string>> dowiazania;  // name, where it leads
  std::string bledy;
};

void PrintTo(const JedenPlik& j, std::ostream* os) {
  *os << j.nazwa;
}

class JedenPlikDlaDwoch : public Program, public testing::WithParamInterface<JedenPlik> {};

TEST_P(JedenPlikDlaDwoch, Odmowa) {
  const JedenPlik& j = GetParam();
  zapisz("plik_do_kompresji.txt", kTekst);
  zapisz("plik_po_kompresji.txt", "0100110011100111101001100101\n");
  zapisz("slownik.txt", kSlownik);
  for (const auto& [nazwa, cel] : j.dowiazania) {
    fs::remove(praca_ / nazwa);
    fs::create_symlink(cel, praca_ / nazwa);
  }
  std::map<std::string, std::string> przed;
  for (const std::string& nazwa : pliki()) {
    przed[nazwa] = fs::exists(praca_ / nazwa) ? odczytaj(nazwa) : "(wiszace)";
  }

  const Wynik wynik = uruchom(j.klawisz);

  EXPECT_EQ(wynik.bledy, j.bledy);
  EXPECT_EQ(wynik.status, 0);
  std::map<std::string, std::string> po;
  for (const std::string& nazwa : pliki()) {
    po[nazwa] = fs::exists(praca_ / nazwa) ? odczytaj(nazwa) : "(wiszace)";
  }
  EXPECT_EQ(po, przed);
}

INSTANTIATE_TEST_SUITE_P(
    Przyklady, JedenPlikDlaDwoch,
    testing::Values(
        JedenPlik{
            "slownik_do_skompresowanego",
            "1",
            {{"slownik.txt", "plik_po_kompresji.txt"}},
            "Nie mozna zapisac pliku slownik.txt: to ten sam plik co plik_po_kompresji.txt.\n"},
        JedenPlik{
            "skompresowany_do_slownika",
            "1",
            {{"plik_po_kompresji.txt", "slownik.txt"}},
            "Nie mozna zapisac pliku slownik.txt: to ten sam plik co plik_po_kompresji.txt.\n"},
        JedenPlik{
            "oba_do_jednego_wiszacego",
            "1",
            {{"plik_po_kompresji.txt", "nowy.txt"}, {"slownik.txt", "nowy.txt"}},
            "Nie mozna zapisac pliku slownik.txt: to ten sam plik co plik_po_kompresji.txt.\n"},
        JedenPlik{"skompresowany_do_tekstu",
                  "1",
                  {{"plik_po_kompresji.txt", "plik_do_kompresji.txt"}},
                  "Nie mozna zapisac pliku plik_po_kompresji.txt: to ten sam plik co "
                  "plik_do_kompresji.txt.\n"},
        JedenPlik{"odzyskany_do_skompresowanego",
                  "2",
                  {{"plik_po_dekompresji.txt", "plik_po_kompresji.txt"}},
                  "Nie mozna zapisac pliku plik_po_dekompresji.txt: to ten sam plik co "
                  "plik_po_kompresji.txt.\n"},
        JedenPlik{"odzyskany_do_slownika",
                  "2",
                  {{"plik_po_dekompresji.txt", "slownik.txt"}},
                  "Nie mozna zapisac pliku plik_po_dekompresji.txt: to ten sam plik co "
                  "slownik.txt.\n"}),
    [](const auto& info) { return std::string(info.param.nazwa); });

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

// A link to a file that the user may not write is refused as opening it for writing would
// be, though the directories would let its replacement be made: the file stays.
TEST_F(Program, DowiazanieDoPlikuTylkoDoOdczytu) {
  const std::vector<std::string> polecenie = zwyklyUzytkownik();
  if (polecenie.empty()) {
    GTEST_SKIP() << "as root the test needs setpriv to run the program as another user";
  }
  fs::create_directory(korzen_ / "inny");
  fs::permissions(praca_, fs::perms::all);
  fs::permissions(korzen_ / "inny", fs::perms::all);
  std::ofstream(korzen_ / "inny" / "slownik.txt") << "a stary\n";
  fs::permissions(korzen_ / "inny" / "slownik.txt",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::create_symlink("../inny/slownik.txt", praca_ / "slownik.txt");
  zapisz("plik_do_kompresji.txt", kTekst);
  fs::permissions(praca_ / "plik_do_kompresji.txt", fs::perms::all);

  const Wynik wynik = koniec(uruchomWTle("1", polecenie));

  EXPECT_EQ(wynik.bledy, "Nie mozna zapisac pliku slownik.txt: brak uprawnien.\n");
  EXPECT_EQ(czytaj(korzen_ / "inny" / "slownik.txt"), "a stary\n");
  EXPECT_EQ(pliki(), (std::set<std::string>{"plik_do_kompresji.txt", "slownik.txt"}));
}

// Chains of links as long as the system follows (40) and one longer, which it refuses.
TEST_F(Program, LancuchDowiazanJakSystem) {
  for (const int dowiazan : {40, 41}) {
    SCOPED_TRACE(std::to_string(dowiazan) + " links");
    for (const std::string& nazwa : pliki()) {
      fs::remove(praca_ / nazwa);
    }
    zapisz("plik_do_kompresji.txt", kTekst);
    zapisz("cel.txt", "a stary\n");
    // slownik.txt, then 1.l, 2.l, ...: each a link to the next, the last to cel.txt.
    const auto ogniwo = [](int i) {
      return i == 0 ? std::string("slownik.txt") : std::to_string(i) + ".l";
    };
    for (int i = 0; i < dowiazan; ++i) {
      fs::create_symlink(i + 1 == dowiazan ? std::string("cel.txt") : ogniwo(i + 1),
                         praca_ / ogniwo(i));
    }

    const Wynik wynik = uruchom("1");

    if (dowiazan <= 40) {
      EXPECT_EQ(wynik.bledy, "");
      EXPECT_EQ(odczytaj("cel.txt"), kSlownik);
    } else {
      EXPECT_EQ(wynik.bledy,
                "Nie mozna zapisac pliku slownik.txt: za wiele poziomow dowiazan symbolicznych.\n");
      EXPECT_EQ(odczytaj("cel.txt"), "a stary\n");
    }
    EXPECT_TRUE(fs::is_symlink(praca_ / "slownik.txt"));
  }
}

// A link to a device is not followed: the name itself gets a new regular file, with the
// permissions a new file gets, not the device's, and the device stays.
TEST_F(Program, LinkDoUrzadzeniaDajePlikZUprawnieniamiNowego) {
  if (!zrobUrzadzenie(praca_ / "urzadzenie")) {
    GTEST_SKIP() << bezUrzadzenia();
  }
  fs::create_symlink("urzadzenie", praca_ / "slownik.txt");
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
  EXPECT_TRUE(fs::is_character_file(praca_ / "urzadzenie"));
}

// Both outputs link to one pipe: neither link is followed, so they are two files, not one
// file twice, and each name gets its own new file.
TEST_F(Program, DwaLinkiDoJednegoPotokuToDwaPliki) {
  ASSERT_EQ(mkfifo((praca_ / "rura").c_str(), 0600), 0);
  fs::create_symlink("rura", praca_ / "plik_po_kompresji.txt");
  fs::create_symlink("rura", praca_ / "slownik.txt");
  zapisz("plik_do_kompresji.txt", kTekst);

  const Wynik wynik = uruchom("1");

  EXPECT_EQ(wynik.bledy, "");
  // Read only where they are files: a read through a link to the pipe would wait.
  ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(praca_ / "plik_po_kompresji.txt")));
  ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(praca_ / "slownik.txt")));
  EXPECT_EQ(odczytaj("plik_po_kompresji.txt"), "0100110011100111101001100101\n");
  EXPECT_EQ(odczytaj("slownik.txt"), kSlownik);
  EXPECT_TRUE(fs::is_fifo(praca_ / "rura"));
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
