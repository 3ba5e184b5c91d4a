// End-to-end tests of the signals that end the program: whenever one comes, each name holds
// its earlier file or its whole new one, and no temporary file is left.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "program.hpp"

namespace {

using namespace zgniotek::test;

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

// Every ending signal at each step of an operation in turn, as the calls that open a file,
// flush one, change names or remove one come, just before the call or just after it returns
// (before the program notes what the call did): each name holds its earlier file or that of
// the whole new pair, and no temporary file is left. The steps run out where a run ends by
// itself.
class SygnalWKroku : public Program, public testing::WithParamInterface<const char*> {};

TEST_P(SygnalWKroku, ZostawiaPareStaraAlboNowa) {
  const std::string kiedy = GetParam();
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
  for (const Operacja& operacja : operacje) {
    ASSERT_EQ(uruchom(operacja.klawisz).bledy, "");
    std::vector<std::string> nowe;
    for (const std::string& nazwa : operacja.wyjscia) {
      nowe.push_back(odczytaj(nazwa));
    }
    const std::vector<std::string> stare(operacja.wyjscia.size(), "a stary\n");
    const std::set<std::string> wszystkie = pliki();
    for (const int sygnal : sygnaly) {
      int przerwane = 0;
      for (int krok = 1;; ++krok) {
        ASSERT_LT(krok, 100) << "the steps never ran out";
        for (const std::string& nazwa : operacja.wyjscia) {
          zapisz(nazwa, "a stary\n");
        }
        const Wynik wynik = zPodmiana({"SYGNAL=" + std::to_string(krok) + ":" +
                                       std::to_string(sygnal) + (kiedy == "po" ? ":po" : "")},
                                      operacja.klawisz);
        std::vector<std::string> teraz;
        for (const std::string& nazwa : operacja.wyjscia) {
          teraz.push_back(odczytaj(nazwa));
        }
        ASSERT_TRUE(teraz == stare || teraz == nowe)
            << "key " << operacja.klawisz << ", step " << krok << ", signal " << sygnal << " "
            << kiedy;
        ASSERT_EQ(pliki(), wszystkie) << "key " << operacja.klawisz << ", step " << krok
                                      << ", signal " << sygnal << " " << kiedy;
        if (wynik.sygnal != sygnal) {
          EXPECT_EQ(wynik.status, 0)
              << "key " << operacja.klawisz << ", step " << krok << ", signal " << sygnal << " "
              << kiedy << ": ended by signal " << wynik.sygnal
              << ", standard error: " << wynik.bledy;
          break;
        }
        ++przerwane;
      }
      // The signals did end runs, at every step there is.
      EXPECT_GE(przerwane, 3) << "key " << operacja.klawisz << ", signal " << sygnal;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kiedy, SygnalWKroku, testing::Values("przed", "po"),
                         [](const auto& info) { return std::string(info.param); });

// A crash between the steps of a compression's replacement, as SIGKILL just after each call
// that opens a file, flushes one, changes names or removes one: the next decompression
// first puts right a replacement it finds cut short, and then decodes the earlier text or the
// new one, never the new compressed file with the earlier dictionary; no record is left.
TEST_F(Program, ZabicieMiedzyKrokamiPodmianyDajePare) {
  std::string stary_tekst;
  std::string nowy_tekst;
  for (int linia = 0; linia < 300; ++linia) {
    stary_tekst += "abracadabra " + std::to_string(linia) + "\n";
    nowy_tekst += "zazolc gesla jazn " + std::to_string(linia * 7) + "\n";
  }
  zapisz("plik_do_kompresji.txt", stary_tekst);
  ASSERT_EQ(uruchom("1").bledy, "");
  const std::string stary_skompresowany = odczytaj("plik_po_kompresji.txt");
  const std::string stary_slownik = odczytaj("slownik.txt");
  zapisz("plik_do_kompresji.txt", nowy_tekst);
  int dokonczonych = 0;
  for (int krok = 1;; ++krok) {
    ASSERT_LT(krok, 100) << "the steps never ran out";
    for (const std::string& nazwa : pliki()) {
      if (kPoKompresji.count(nazwa) == 0) {
        fs::remove(praca_ / nazwa);  // what the last kill left
      }
    }
    zapisz("plik_po_kompresji.txt", stary_skompresowany);
    zapisz("slownik.txt", stary_slownik);
    const Wynik kompresja = zPodmiana({"SYGNAL=" + std::to_string(krok) + ":9:po"}, "1");
    const Wynik dekompresja = uruchom("2");
    const std::string tekst = odczytaj("plik_po_dekompresji.txt");
    ASSERT_TRUE(tekst == stary_tekst || tekst == nowy_tekst)
        << "killed after step " << krok << ": " << dekompresja.bledy;
    ASSERT_EQ(pliki().count("plik_po_kompresji.txt.podmiana"), 0u) << "step " << krok;
    if (dekompresja.bledy.find("jest dokonczona") != std::string::npos) {
      ++dokonczonych;
      EXPECT_EQ(tekst, nowy_tekst) << "step " << krok;
    }
    if (kompresja.sygnal != SIGKILL) {
      EXPECT_EQ(kompresja.bledy, "");
      break;
    }
  }
  // Some kills came between the two outputs taking their places.
  EXPECT_GT(dokonczonych, 0);
}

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

}  // namespace
