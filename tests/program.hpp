// Runs a built program in a fresh directory with its keys on standard input, and reads
// what it printed and wrote.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zgniotek::test {

namespace fs = std::filesystem;

struct Wynik {
  std::string konsola;  // standard output
  std::string bledy;    // standard error
  int status;           // exit status, or -1 when the program did not exit normally
  int sygnal = 0;       // the signal that ended it, if one did
};

class Uruchomienie : public testing::Test {
 protected:
  // `polecenie`: the program and the words before it (an emulator), run as given.
  explicit Uruchomienie(std::vector<std::string> polecenie) : polecenie_(std::move(polecenie)) {}

  void SetUp() override {
    std::string wzor = (fs::temp_directory_path() / "zgniotek-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(wzor.data()), nullptr);
    korzen_ = wzor;
    praca_ = korzen_ / "praca";
    fs::create_directory(praca_);
  }
  void TearDown() override { fs::remove_all(korzen_); }

  void zapisz(const std::string& nazwa, const std::string& tresc) {
    std::ofstream(praca_ / nazwa, std::ios::binary) << tresc;
  }
  std::string odczytaj(const std::string& nazwa) const { return czytaj(praca_ / nazwa); }
  std::set<std::string> pliki() const {
    std::set<std::string> nazwy;
    for (const auto& wpis : fs::directory_iterator(praca_)) {
      nazwy.insert(wpis.path().filename().string());
    }
    return nazwy;
  }

  // Runs the program in the working directory with `klawisze` as its standard input.
  Wynik uruchom(const std::string& klawisze) { return koniec(uruchomWTle(klawisze)); }

  pid_t uruchomWTle(const std::string& klawisze) { return uruchomWTle(klawisze, polecenie_); }

  // The same with another program, `polecenie`.
  pid_t uruchomWTle(const std::string& klawisze, std::vector<std::string> polecenie) {
    std::ofstream(korzen_ / "wejscie", std::ios::binary) << klawisze;
    const pid_t pid = fork();
    if (pid == 0) {
      if (std::freopen((korzen_ / "wejscie").c_str(), "rb", stdin) == nullptr ||
          std::freopen((korzen_ / "wyjscie").c_str(), "wb", stdout) == nullptr ||
          (razem_ ? dup2(fileno(stdout), fileno(stderr)) < 0
                  : std::freopen((korzen_ / "bledy").c_str(), "wb", stderr) == nullptr) ||
          chdir(praca_.c_str()) != 0) {
        _exit(127);
      }
      std::vector<char*> argumenty;
      for (std::string& slowo : polecenie) {
        argumenty.push_back(slowo.data());
      }
      argumenty.push_back(nullptr);
      execvp(argumenty[0], argumenty.data());
      _exit(127);
    }
    return pid;
  }

  Wynik koniec(pid_t pid) {
    int stan = 0;
    waitpid(pid, &stan, 0);
    return {czytaj(korzen_ / "wyjscie"), czytaj(korzen_ / "bledy"),
            WIFEXITED(stan) ? WEXITSTATUS(stan) : -1, WIFSIGNALED(stan) ? WTERMSIG(stan) : 0};
  }

  // Whether the program `pid` ends within `sekund` seconds; it is not reaped.
  static bool konczySie(pid_t pid, int sekund) {
    for (int i = 0; i < sekund * 1000; ++i) {
      siginfo_t stan{};
      if (waitid(P_PID, static_cast<id_t>(pid), &stan, WEXITED | WNOHANG | WNOWAIT) != 0 ||
          stan.si_pid != 0) {
        return true;
      }
      usleep(1000);
    }
    return false;
  }

  static std::string czytaj(const fs::path& sciezka) {
    std::ifstream plik(sciezka, std::ios::binary);
    return {std::istreambuf_iterator<char>(plik), {}};
  }

  std::vector<std::string> polecenie_;
  bool razem_ = false;  // standard error into the same file as standard output, as on a console
  fs::path korzen_;
  fs::path praca_;
};

// Makes at `sciezka` a character device like the system's null device (1, 3), so that a test
// of devices touches nothing outside its own directory; false with errno where this user or
// file system cannot make one.
inline bool zrobUrzadzenie(const fs::path& sciezka) {
  return mknod(sciezka.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

// Why a test skips when zrobUrzadzenie() failed.
inline std::string bezUrzadzenia() {
  return std::string("cannot make a device node in the test's directory (") + std::strerror(errno) +
         "): the test needs root";
}

#ifdef PODMIANA_WYWOLAN
// The program built for this system.
class Program : public Uruchomienie {
 protected:
  Program() : Uruchomienie({ZGNIOTEK}) {}

  // The program run with `klawisze` under tests/podmiana_wywolan.cpp, with its settings
  // `ustawienia` ("AWARIA=fdatasync", "ZMIANA=..."): calls that fail, an input that changes,
  // the calls noted.
  Wynik zPodmiana(const std::vector<std::string>& ustawienia, const std::string& klawisze) {
    fs::remove(korzen_ / "zadzialalo");
    std::vector<std::string> polecenie = {"env", std::string("LD_PRELOAD=") + PODMIANA_WYWOLAN,
                                          "ASAN_OPTIONS=verify_asan_link_order=0",
                                          "ZADZIALALO=" + (korzen_ / "zadzialalo").string()};
    polecenie.insert(polecenie.end(), ustawienia.begin(), ustawienia.end());
    polecenie.push_back(ZGNIOTEK);
    return koniec(uruchomWTle(klawisze, polecenie));
  }
  Wynik zAwaria(const char* awaria, const std::string& klawisze) {
    return zPodmiana({std::string("AWARIA=") + awaria}, klawisze);
  }
  // Whether in the last run under zPodmiana() a read failed or the input changed as the
  // settings said: the shim acts on reads at an offset, which a run on one thread does not
  // make, reading in turn; kNaWatkach makes the run take threads, on any machine.
  bool podmianaZadzialala() const { return fs::exists(korzen_ / "zadzialalo"); }
  static constexpr char kNaWatkach[] = "WATKI=4";

  // The program as a user who is not root, who is refused what such users are: the program
  // itself where the tests run as one, or as root a copy run as nobody, for whom the test's
  // directories are made reachable. Empty where it cannot be done.
  std::vector<std::string> zwyklyUzytkownik() {
    if (getuid() != 0) {
      return {ZGNIOTEK};
    }
    if (std::system("setpriv --help > /dev/null 2>&1") != 0) {
      return {};
    }
    const auto wejscie = fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec;
    fs::permissions(korzen_, wejscie);
    fs::permissions(praca_, wejscie);
    // A copy that the other user can reach wherever the build is.
    fs::copy_file(ZGNIOTEK, korzen_ / "zgniotek", fs::copy_options::overwrite_existing);
    return {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
            (korzen_ / "zgniotek").string()};
  }
};

// What a directory holds after a compression there.
inline const std::set<std::string> kPoKompresji = {"plik_do_kompresji.txt", "plik_po_kompresji.txt",
                                                   "slownik.txt"};

inline constexpr char kMenu[] = "\tZgniotek\n\n1. Kompresuj\n2. Dekompresuj\n\n";
inline constexpr char kZakonczenie[] = "Wcisnij dowolny klawisz, aby zakonczyc.";
#endif

}  // namespace zgniotek::test
