// The Windows program under wine, with its keys on standard input: the console and the files
// are text streams with the Windows conventions, and pairs of files travel between the
// systems.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "program.hpp"

namespace {

namespace fs = std::filesystem;
using zgniotek::test::Wynik;

constexpr char kMenu[] = "\tZgniotek\r\n\r\n1. Kompresuj\r\n2. Dekompresuj\r\n\r\n";
constexpr char kZakonczenie[] = "Wcisnij dowolny klawisz, aby zakonczyc.";
constexpr char kListy[] =
    "97: 5\r\n98: 2\r\n114: 2\r\n99: 1\r\n100: 1\r\n10: 1\r\n\r\n"
    "97: 0\r\n98: 100\r\n114: 110\r\n99: 1110\r\n100: 1111\r\n10: 101\r\n";
constexpr char kSkompresowany[] = "0100110011100111101001100101\n";
constexpr char kSlownik[] = "a 0\nb 100\nr 110\nc 1110\nd 1111\n 101\n";

// The same text with a carriage return before every line feed.
std::string windowsowy(const std::string& tekst) {
  std::string wynik;
  for (const char c : tekst) {
    if (c == '\n') {
      wynik += '\r';
    }
    wynik += c;
  }
  return wynik;
}

class ProgramWindows : public zgniotek::test::Uruchomienie {
 protected:
  ProgramWindows() : Uruchomienie({WINE, ZGNIOTEK_EXE}) {
    // wine's own diagnostics would mix with the program's error stream.
    setenv("WINEDEBUG", "-all", 1);
  }
  Wynik uruchomLinux(const std::string& klawisze) {
    return koniec(uruchomWTle(klawisze, {ZGNIOTEK}));
  }
};

TEST_F(ProgramWindows, MenuIZakonczenieZCrLf) {
  const Wynik wynik = uruchom("3");
  EXPECT_EQ(wynik.konsola, std::string(kMenu) + kZakonczenie);
  EXPECT_EQ(wynik.bledy, "");
  EXPECT_EQ(wynik.status, 0);
}

// Arguments get their answer without the menu, and touch no file, as on Linux.
TEST_F(ProgramWindows, ArgumentyBezMenu) {
  zapisz("plik_do_kompresji.txt", "abc\n");
  const Wynik wersja = koniec(uruchomWTle("1x", {WINE, ZGNIOTEK_EXE, "--version"}));
  EXPECT_EQ(wersja.konsola, "zgniotek " ZGNIOTEK_WERSJA "\r\n");
  EXPECT_EQ(wersja.status, 0);
  const Wynik zle = koniec(uruchomWTle("1x", {WINE, ZGNIOTEK_EXE, "plik.txt"}));
  EXPECT_EQ(zle.konsola, "");
  EXPECT_NE(zle.bledy.find("program nie przyjmuje argumentow"), std::string::npos) << zle.bledy;
  EXPECT_EQ(zle.status, 2);
  // The usage names the files of the zip that say more, not a manual page Windows has not.
  const Wynik pomoc = koniec(uruchomWTle("1x", {WINE, ZGNIOTEK_EXE, "--help"}));
  EXPECT_EQ(pomoc.status, 0);
  EXPECT_NE(pomoc.konsola.find("zgniotek.txt"), std::string::npos) << pomoc.konsola;
  EXPECT_NE(pomoc.konsola.find("JAK_UZYWAC.txt"), std::string::npos) << pomoc.konsola;
  EXPECT_EQ(pomoc.konsola.find("man "), std::string::npos) << pomoc.konsola;
  EXPECT_EQ(pliki(), std::set<std::string>{"plik_do_kompresji.txt"});
}

// The page of the code is the one the program writes on Linux, but for the line ends of the
// text stream it goes to; the census of a text of Windows line ends is of LF, as key 1's.
TEST_F(ProgramWindows, StronaJakNaLinuksie) {
  zapisz("plik_do_kompresji.txt", "za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 </script>\r\n");
  const Wynik windows = koniec(uruchomWTle("", {WINE, ZGNIOTEK_EXE, "--strona"}));
  EXPECT_EQ(windows.status, 0);
  EXPECT_EQ(windows.bledy, "");
  zapisz("plik_do_kompresji.txt", "za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 </script>\n");
  const Wynik linux = koniec(uruchomWTle("", {ZGNIOTEK, "--strona"}));
  ASSERT_EQ(linux.status, 0);
  std::string bez_cr;
  for (std::size_t i = 0; i < windows.konsola.size(); ++i) {
    if (!(windows.konsola[i] == '\r' && i + 1 < windows.konsola.size() &&
          windows.konsola[i + 1] == '\n')) {
      bez_cr += windows.konsola[i];
    }
  }
  // Compared whole: a difference of kilobytes would fill the log.
  EXPECT_TRUE(bez_cr == linux.konsola)
      << bez_cr.size() << " bytes against " << linux.konsola.size();
  EXPECT_TRUE(linux.konsola.starts_with("<!DOCTYPE html>"));
}

// Carriage return and line feed are read as a line feed and written back as both: the text
// comes back byte for byte, and both files have Windows line ends.
TEST_F(ProgramWindows, TekstZCrLfWracaBajtWBajt) {
  zapisz("plik_do_kompresji.txt", "abracadabra\r\n");

  const Wynik kompresja = uruchom("1x");
  EXPECT_EQ(kompresja.konsola, kMenu + std::string(kListy) + kZakonczenie);
  EXPECT_EQ(kompresja.bledy, "");
  EXPECT_EQ(odczytaj("plik_po_kompresji.txt"), windowsowy(kSkompresowany));
  EXPECT_EQ(odczytaj("slownik.txt"), windowsowy(kSlownik));

  const Wynik dekompresja = uruchom("2x");
  EXPECT_EQ(dekompresja.konsola, std::string(kMenu) + kZakonczenie);
  EXPECT_EQ(dekompresja.bledy, "");
  EXPECT_EQ(odczytaj("plik_po_dekompresji.txt"), "abracadabra\r\n");
}

// Texts with Windows line ends come back byte for byte.
class PowrotWindows : public ProgramWindows, public testing::WithParamInterface<const char*> {};

TEST_P(PowrotWindows, KompresjaIDekompresja) {
  std::string tekst;
  const std::string nazwa = GetParam();
  if (nazwa == "linie") {
    tekst = "ala\r\nma\r\nkota\r\n\r\n";
  } else if (nazwa == "linia_1200") {
    tekst = std::string(1200, 'a') + "b\r\n";
  } else if (nazwa == "bajty_powyzej_127") {
    tekst =
        "\xE9\xE9"
        "a\r\nz\xF3\xB3w\r\n";
  } else if (nazwa == "bez_konca_linii") {
    tekst = "aaaa";
  } else if (nazwa == "kazdy_bajt") {
    // Every byte value, NUL among them, but the line ends and the 0x1A that text streams
    // read in their own ways.
    for (int bajt = 0; bajt < 256; ++bajt) {
      if (bajt != '\n' && bajt != '\r' && bajt != 0x1A) {
        tekst += static_cast<char>(bajt);
      }
    }
    tekst += "\r\n";
  } else {
    for (int bajt = 0x20; bajt < 0x20 + 99; ++bajt) {
      tekst += static_cast<char>(bajt);
    }
    tekst += "\r\n";
  }
  zapisz("plik_do_kompresji.txt", tekst);
  ASSERT_EQ(uruchom("1x").bledy, "");
  ASSERT_EQ(uruchom("2x").bledy, "");
  EXPECT_EQ(odczytaj("plik_po_dekompresji.txt"), tekst);
}

INSTANTIATE_TEST_SUITE_P(Teksty, PowrotWindows,
                         testing::Values("linie", "linia_1200", "bajty_powyzej_127",
                                         "bez_konca_linii", "sto_znakow", "kazdy_bajt"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(ProgramWindows, OdmowyJednaLinia) {
  zapisz("slownik.txt", "a 0\r\n");
  zapisz("plik_po_kompresji.txt", std::string(1000, '1'));
  zapisz("plik_po_dekompresji.txt", "stary\r\n");
  EXPECT_EQ(uruchom("2").bledy,
            "Plik plik_po_kompresji.txt nie pasuje do pliku slownik.txt: ponad 999 znakow 0 i 1 "
            "bez zadnego kodu ze slownika.\r\n");
  EXPECT_EQ(odczytaj("plik_po_dekompresji.txt"), "stary\r\n");

  std::filesystem::remove(praca_ / "plik_po_dekompresji.txt");
  std::filesystem::create_directory(praca_ / "plik_po_dekompresji.txt");
  zapisz("plik_po_kompresji.txt", "0\r\n");
  EXPECT_EQ(uruchom("2").bledy,
            "Nie mozna zapisac pliku plik_po_dekompresji.txt: to jest katalog.\r\n");
  EXPECT_EQ(pliki(), (std::set<std::string>{"plik_po_dekompresji.txt", "plik_po_kompresji.txt",
                                            "slownik.txt"}));
}

// A pair made on Linux decodes on Windows to the same characters, the line feeds written as
// Windows writes them: a 0x1A among them too, whose dictionary line a text read would end at.
TEST_F(ProgramWindows, ParaZLinuksaDajeTenSamTekst) {
  for (const auto& [tekst, po_dekompresji] : std::vector<std::pair<std::string, std::string>>{
           {"abracadabra\n", "abracadabra\r\n"},
           {"ab\x1A"
            "cd\nef\n",
            "ab\x1A"
            "cd\r\nef\r\n"},
           {"ab\x1A", "ab\x1A"},
           {"a\r\n\x1A", "a\r\r\n\x1A"},
       }) {
    zapisz("plik_do_kompresji.txt", tekst);
    ASSERT_EQ(uruchomLinux("1x").bledy, "") << testing::PrintToString(tekst);

    EXPECT_EQ(uruchom("2x").bledy, "") << testing::PrintToString(tekst);
    EXPECT_EQ(odczytaj("plik_po_dekompresji.txt"), po_dekompresji) << testing::PrintToString(tekst);
  }
}

TEST_F(ProgramWindows, ParaZWindowsDajeNaLinuksieTeSameZnaki) {
  zapisz("plik_do_kompresji.txt", "abracadabra\r\n");
  ASSERT_EQ(uruchom("1x").bledy, "");

  EXPECT_EQ(uruchomLinux("2x").bledy, "");
  EXPECT_EQ(odczytaj("plik_po_dekompresji.txt"), "abracadabra\n");
}

// Byte 0x1A ends a read of a text stream: a compression says in one line, after the
// listings, how many bytes of the file it did not read, counted in the file's own bytes.
TEST_F(ProgramWindows, Bajt1AKonczyOdczyt) {
  zapisz("plik_do_kompresji.txt",
         "ab\x1A"
         "cd\r\n");
  razem_ = true;
  const Wynik wynik = uruchom("1x");
  EXPECT_EQ(wynik.konsola, kMenu + std::string("97: 1\r\n98: 1\r\n\r\n97: 0\r\n98: 1\r\n") +
                               "Uwaga: nie odczytano 5 bajtow pliku plik_do_kompresji.txt: Windows "
                               "konczy odczyt tekstu na bajcie 0x1A.\r\n" +
                               kZakonczenie);
  EXPECT_EQ(odczytaj("plik_po_kompresji.txt"), "01\r\n");

  // Carriage returns before it, which the read drops, and the 0x1A as the last byte.
  razem_ = false;
  for (const auto& [tekst, linia] : std::vector<std::pair<std::string, std::string>>{
           {"a\r\nb\r\n\x1A"
            "zz",
            "3 bajty"},
           {"a\r\n\x1A", "1 bajt"},
       }) {
    zapisz("plik_do_kompresji.txt", tekst);
    EXPECT_EQ(uruchom("1x").bledy, "Uwaga: nie odczytano " + linia +
                                       " pliku plik_do_kompresji.txt: Windows konczy odczyt "
                                       "tekstu na bajcie 0x1A.\r\n")
        << tekst;
  }
}

// One folder reached by two names (a link to it here; a mapped drive letter is the same to
// the lock) is one folder to the lock, which is named after the folder, not the path: while
// one run holds the lock of folder a, a run that asks for it through the link b waits, as
// one through a does, and one for another folder does not.
TEST_F(ProgramWindows, JedenFolderPodDwiemaNazwamiMaJednaBlokade) {
  fs::create_directory(praca_ / "a");
  fs::create_directory(praca_ / "c");
  fs::create_directory_symlink("a", praca_ / "b");
  const auto sciezka = [&](const char* folder) {
    return "Z:" + (praca_ / folder / "plik.txt").string();
  };
  int klawisze[2];
  ASSERT_EQ(pipe(klawisze), 0);
  const fs::path trzyma = korzen_ / "trzyma";
  const pid_t trzymajacy = fork();
  if (trzymajacy == 0) {
    if (dup2(klawisze[0], STDIN_FILENO) < 0 ||
        std::freopen(trzyma.c_str(), "wb", stdout) == nullptr) {
      _exit(127);
    }
    close(klawisze[1]);
    const std::string cel = sciezka("a");
    execl(WINE, WINE, BLOKADA_EXE, "trzymaj", cel.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(klawisze[0]);
  // Until the holder ends, however the test does: its standard input closed.
  struct Zwolnienie {
    int fd;
    pid_t pid;
    ~Zwolnienie() {
      close(fd);
      waitpid(pid, nullptr, 0);
    }
  } zwolnienie{klawisze[1], trzymajacy};
  for (int i = 0; i < 60'000 && czytaj(trzyma).find("zablokowane") == std::string::npos; ++i) {
    usleep(1000);
  }
  ASSERT_EQ(czytaj(trzyma), "zablokowane\r\n") << "the holder took no lock within a minute";

  for (const auto& [folder, odpowiedz] : std::vector<std::pair<const char*, std::string>>{
           {"a", "czeka\r\n"}, {"b", "czeka\r\n"}, {"c", "wolne\r\n"}}) {
    const Wynik wynik = koniec(uruchomWTle("", {WINE, BLOKADA_EXE, "sprawdz", sciezka(folder)}));
    EXPECT_EQ(wynik.konsola, odpowiedz) << "the lock of " << sciezka(folder) << ": " << wynik.bledy;
  }
}

TEST_F(ProgramWindows, BrakWejsciaJednaLinia) {
  const Wynik wynik = uruchom("1");
  EXPECT_EQ(wynik.bledy, "Nie mozna odczytac pliku plik_do_kompresji.txt: plik nie istnieje.\r\n");
  EXPECT_EQ(wynik.status, 0);
  EXPECT_TRUE(pliki().empty());
}

}  // namespace
