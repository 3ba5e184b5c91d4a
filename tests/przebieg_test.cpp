// Whole runs of both operations, phases and drivers, in a folder of the test's, with every
// call of the system they make through the file objects failing in turn, one in each run: a
// run either does all it should (where it can do without the call, or leaves a file it
// could not remove and names it), or says the failure made, with every file as it was
// before and nothing else left.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <utility>

#include "app/operacje.hpp"
#include "common/blad.hpp"
#include "common/komunikaty.hpp"
#include "common/system_plikow.hpp"
#include "common/tabele.hpp"
#include "pomoc.hpp"
#include "system_z_awaria.hpp"

namespace zgniotek {
namespace {

namespace fs = std::filesystem;

using Pliki = std::map<std::string, std::string>;

// The failure every faulty call gives: a code the lines show by its number, which no real
// call in the test's folder gives.
constexpr int kKod = EXDEV;

// A fresh folder, the current one for the test's time.
class Przebieg : public testing::Test {
 protected:
  void SetUp() override {
    katalog_ = test::nowyKatalog("przebieg");
    ASSERT_FALSE(katalog_.empty());
    poprzedni_ = fs::current_path();
    fs::current_path(katalog_);
  }
  void TearDown() override {
    fs::current_path(poprzedni_);
    fs::remove_all(katalog_);
  }

  void ustaw(const Pliki& pliki) const {
    for (const auto& wpis : fs::directory_iterator(katalog_)) {
      fs::remove(wpis.path());
    }
    for (const auto& [nazwa, tresc] : pliki) {
      std::ofstream(katalog_ / nazwa, std::ios::binary) << tresc;
    }
  }
  Pliki zawartosc() const { return test::plikiKatalogu(katalog_); }

  // Runs `operacja` from the files `przed` with the `numer`-th call failing (0: none), as a
  // fresh run: its tables empty. What it said on the console's error stream, and whether the
  // call was made.
  template <typename Operacja>
  std::string uruchom(const Pliki& przed, int numer, Operacja&& operacja, bool& zawiodlo) {
    zawiodlo = false;
    return uruchom(
        przed,
        [&](Wywolanie wywolanie, int ktore) {
          if (ktore != numer) {
            return Blad();
          }
          zawiodlo = true;
          ostatnie_ = wywolanie;
          return Blad::systemu(wywolanie, kKod);
        },
        operacja);
  }

  // The same with the calls failing as `awaria` says.
  template <typename Operacja>
  std::string uruchom(const Pliki& przed, std::function<Blad(Wywolanie, int)> awaria,
                      Operacja&& operacja) {
    ustaw(przed);
    tabele = Tabele{};
    test::SystemZAwaria system;
    system.awaria = std::move(awaria);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
      const UzyjSystemu uzyj(system);
      operacja();
    }
    static_cast<void>(testing::internal::GetCapturedStdout());
    return testing::internal::GetCapturedStderr();
  }

  // Every call in turn: each run that failed a call leaves `przed` and says it, or leaves
  // `po` and warns of each file left beside it; each other leaves `po`. How many runs
  // refused.
  template <typename Operacja>
  int kazdeWywolanie(const Pliki& przed, const Pliki& po, Operacja&& operacja) {
    const std::string powod = opisBledu(Blad::systemu(Wywolanie::odczyt, kKod));
    int odmow = 0;
    for (int numer = 1;; ++numer) {
      if (numer == 500) {
        ADD_FAILURE() << "the run never runs out of calls";
        return odmow;
      }
      bool zawiodlo = false;
      const std::string bledy = uruchom(przed, numer, operacja, zawiodlo);
      const Wywolanie wywolanie = ostatnie_;
      const Pliki teraz = zawartosc();
      if (!zawiodlo) {
        EXPECT_EQ(bledy, "") << "past the last call, " << numer;
        EXPECT_EQ(teraz, po) << "past the last call, " << numer;
        return odmow;
      }
      if (teraz == po && bledy.find(powod) == std::string::npos) {
        // A call the run can do without: a claim of disk space, a look at where an output
        // leads (its own opening looks again) or at whether a crash left a record (looked
        // at again under the lock), a close of a file read to its end, a read past the
        // block in which the file ended.
        EXPECT_TRUE(wywolanie == Wywolanie::przydzial || wywolanie == Wywolanie::dowiazanie ||
                    wywolanie == Wywolanie::stan || wywolanie == Wywolanie::zamkniecie ||
                    wywolanie == Wywolanie::odczyt)
            << "call " << numer << " failed unseen";
        continue;
      }
      if (bledy.starts_with("Uwaga: ")) {
        // Done, with what could not be removed left beside and named.
        std::size_t pozostalych = 0;
        for (const auto& [nazwa, tresc] : teraz) {
          if (po.count(nazwa) != 0) {
            EXPECT_EQ(tresc, po.at(nazwa)) << "call " << numer << ": " << nazwa;
          } else {
            ++pozostalych;
            EXPECT_NE(bledy.find(nazwa), std::string::npos) << "call " << numer << ": " << bledy;
          }
        }
        EXPECT_EQ(teraz.size(), po.size() + pozostalych) << "call " << numer;
        EXPECT_EQ(pozostalych, 1u) << "call " << numer << ": " << bledy;
        continue;
      }
      ++odmow;
      EXPECT_EQ(teraz, przed) << "call " << numer << ": " << bledy;
      EXPECT_NE(bledy.find(powod), std::string::npos) << "call " << numer << ": " << bledy;
    }
  }

  fs::path katalog_;
  fs::path poprzedni_;
  Wywolanie ostatnie_ = Wywolanie::zadne;  // the call the last run failed
};

const char kTekst[] = "ala ma kota\na kot ma ale\n";

TEST_F(Przebieg, KazdeWywolanieKompresjiZawodzi) {
  // The pair a run without faults writes.
  bool zawiodlo = false;
  const Pliki przed{{"plik_do_kompresji.txt", kTekst},
                    {"plik_po_kompresji.txt", "stary\n"},
                    {"slownik.txt", "a 0\n"}};
  ASSERT_EQ(uruchom(
                przed, 0, [] { kompresuj(); }, zawiodlo),
            "");
  const Pliki po = zawartosc();
  ASSERT_NE(po, przed);
  EXPECT_GT(kazdeWywolanie(przed, po, [] { kompresuj(); }), 10);
}

TEST_F(Przebieg, KazdeWywolanieDekompresjiZawodzi) {
  bool zawiodlo = false;
  ustaw({{"plik_do_kompresji.txt", kTekst}});
  ASSERT_EQ(uruchom(
                {{"plik_do_kompresji.txt", kTekst}}, 0, [] { kompresuj(); }, zawiodlo),
            "");
  Pliki przed = zawartosc();
  przed["plik_po_dekompresji.txt"] = "stary\n";
  Pliki po = przed;
  po["plik_po_dekompresji.txt"] = kTekst;
  EXPECT_GT(kazdeWywolanie(przed, po, [] { dekompresuj(); }), 5);
}

// The pair of kTekst as a compression writes it, and the files before key 1 and key 2.
struct Para {
  Pliki przed_kompresja;
  Pliki przed_dekompresja;
};

struct Awaria {
  const char* nazwa;
  const char* klawisz;
  Wywolanie wywolanie;  // every call of this kind fails, with EIO
  std::string blad;
};

void PrintTo(const Awaria& a, std::ostream* os) {
  *os << a.nazwa;
}

class Awarie : public Przebieg, public testing::WithParamInterface<Awaria> {
 protected:
  Para para() {
    bool zawiodlo = false;
    EXPECT_EQ(uruchom(
                  {{"plik_do_kompresji.txt", kTekst}}, 0, [] { kompresuj(); }, zawiodlo),
              "");
    Para p;
    p.przed_dekompresja = zawartosc();
    p.przed_dekompresja["plik_po_dekompresji.txt"] = "stary tekst\n";
    p.przed_kompresja = p.przed_dekompresja;
    p.przed_kompresja["plik_po_kompresji.txt"] = "stary\n";
    p.przed_kompresja["slownik.txt"] = "a stary\n";
    return p;
  }
};

// A flush that fails fails the operation: one line, the earlier files as they were, and no
// temporary left.
TEST_P(Awarie, NieudaneUtrwalenieZostawiaWczesniejszePliki) {
  const Awaria& a = GetParam();
  const Para p = para();
  const Pliki& przed = std::string(a.klawisz) == "1" ? p.przed_kompresja : p.przed_dekompresja;
  const std::string bledy = uruchom(
      przed,
      [&](Wywolanie wywolanie, int) {
        return wywolanie == a.wywolanie ? Blad::systemu(wywolanie, EIO) : Blad();
      },
      [&] { std::string(a.klawisz) == "1" ? kompresuj() : dekompresuj(); });
  EXPECT_EQ(bledy, a.blad);
  EXPECT_EQ(zawartosc(), przed);
}

INSTANTIATE_TEST_SUITE_P(
    Utrwalenie, Awarie,
    testing::Values(
        Awaria{"pliku_w_kompresji", "1", Wywolanie::utrwalenie,
               "Nie mozna zapisac pliku plik_po_kompresji.txt: blad wejscia/wyjscia (kod 5).\n"},
        Awaria{"katalogu_w_kompresji", "1", Wywolanie::katalog,
               "Nie mozna zapisac pliku plik_po_kompresji.txt: blad wejscia/wyjscia (kod 5).\n"},
        Awaria{"pliku_w_dekompresji", "2", Wywolanie::utrwalenie,
               "Nie mozna zapisac pliku plik_po_dekompresji.txt: blad wejscia/wyjscia (kod 5).\n"},
        Awaria{"katalogu_w_dekompresji", "2", Wywolanie::katalog,
               "Nie mozna zapisac pliku plik_po_dekompresji.txt: blad wejscia/wyjscia (kod "
               "5).\n"}),
    [](const auto& info) { return std::string(info.param.nazwa); });

// The earlier files cannot be removed once the new ones are in place: the operation is done,
// and one line for each says which file holds the earlier text and that it may be deleted;
// so does the record of the finished replacement.
TEST_F(Przebieg, NieusunieteWczesniejszePlikiSaNazwane) {
  const Pliki przed{{"plik_do_kompresji.txt", kTekst},
                    {"plik_po_kompresji.txt", "stary\n"},
                    {"slownik.txt", "a stary\n"}};
  bool zawiodlo = false;
  ASSERT_EQ(uruchom(
                przed, 0, [] { kompresuj(); }, zawiodlo),
            "");
  const Pliki nowe = zawartosc();
  const std::string bledy = uruchom(
      przed,
      [](Wywolanie wywolanie, int) {
        return wywolanie == Wywolanie::usuniecie ? Blad::systemu(wywolanie, EIO) : Blad();
      },
      [] { kompresuj(); });
  const Pliki po = zawartosc();
  EXPECT_EQ(po.at("plik_po_kompresji.txt"), nowe.at("plik_po_kompresji.txt"));
  EXPECT_EQ(po.at("slownik.txt"), nowe.at("slownik.txt"));
  std::string oczekiwane =
      "Uwaga: nie mozna usunac pliku plik_po_kompresji.txt.podmiana z zapisem zakonczonej "
      "podmiany (blad wejscia/wyjscia (kod 5)); mozna go usunac.\n";
  EXPECT_EQ(po.count("plik_po_kompresji.txt.podmiana"), 1u);
  std::size_t pozostalych = 0;
  for (const char* nazwa : {"plik_po_kompresji.txt", "slownik.txt"}) {
    for (const auto& [pozostaly, tresc] : po) {
      if (pozostaly.size() == std::string(nazwa).size() + 7 &&
          pozostaly.starts_with(std::string(nazwa) + ".") && !pozostaly.ends_with("podmiana")) {
        EXPECT_EQ(tresc, przed.at(nazwa)) << pozostaly;
        ++pozostalych;
        oczekiwane += std::string("Uwaga: plik ") + nazwa +
                      " jest zapisany, ale nie mozna usunac pliku " + pozostaly +
                      " z jego wczesniejsza trescia (blad wejscia/wyjscia (kod 5)); mozna go "
                      "usunac.\n";
      }
    }
  }
  EXPECT_EQ(pozostalych, 2u);
  EXPECT_EQ(po.size(), nowe.size() + 3);
  EXPECT_EQ(bledy, oczekiwane);
}

}  // namespace
}  // namespace zgniotek
