// What reaches the disk, and in which order: each output's bytes flushed before it takes its
// name, the directory flushed after, the earlier files removed last; a flush that fails keeps
// the earlier files; a decompression beside compressions reads one pair; links followed as
// the system follows them.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/plik.hpp"
#include "program.hpp"

namespace {

using namespace zgniotek::test;

constexpr char kTekst[] = "abracadabra\n";
constexpr char kSkompresowany[] = "0100110011100111101001100101\n";
constexpr char kSlownik[] = "a 0\nb 100\nr 110\nc 1110\nd 1111\n 101\n";

// The calls the shim noted, the random ending of each temporary name made "XXXXXX".
std::vector<std::string> wywolania(const fs::path& plik) {
  std::ifstream wejscie(plik);
  std::vector<std::string> linie;
  const std::regex tymczasowy(R"(\.(txt|podmiana)\.[A-Za-z0-9]{6}\b)");
  // The record of a replacement names the paths of its files, whose length is the test's.
  const std::regex dziennik(R"(^(fdatasync \S+\.podmiana\.XXXXXX) [0-9]+$)");
  for (std::string linia; std::getline(wejscie, linia);) {
    linie.push_back(
        std::regex_replace(std::regex_replace(linia, tymczasowy, ".$1.XXXXXX"), dziennik, "$1"));
  }
  return linie;
}

// What a compression adds to the disk's calls before its two outputs take their places, and
// after, the record of the replacement beside the first output: written and flushed under a
// name of its own, put in place, its directory flushed; removed once the outputs are.
const std::vector<std::string> kZapisDziennika = {
    "fdatasync plik_po_kompresji.txt.podmiana.XXXXXX",
    "rename plik_po_kompresji.txt.podmiana.XXXXXX plik_po_kompresji.txt.podmiana", "fsync ."};
const char kUsuniecieDziennika[] = "unlink plik_po_kompresji.txt.podmiana";

// Numbered lines of a pangram, at least `bajtow` bytes of them.
std::string tekstLinii(std::size_t bajtow) {
  std::string tekst;
  while (tekst.size() < bajtow) {
    tekst += "zazolc gesla jazn " + std::to_string(tekst.size() % 7919) + "\n";
  }
  return tekst;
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

// Each temporary is flushed, whole, before it takes its name; a compression's record of its
// replacement is on the disk before either name changes; the directory is flushed once the
// names are all in place; only then do the record and the earlier files go.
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
    testing::Values(
        Kolejnosc{"kompresja_po_wczesniejszej",
                  "1",
                  true,
                  {"fdatasync plik_po_kompresji.txt.XXXXXX " + rozmiar(kSkompresowany),
                   "fdatasync slownik.txt.XXXXXX " + rozmiar(kSlownik), kZapisDziennika[0],
                   kZapisDziennika[1], kZapisDziennika[2],
                   "exchange plik_po_kompresji.txt.XXXXXX plik_po_kompresji.txt",
                   "exchange slownik.txt.XXXXXX slownik.txt", "fsync .", kUsuniecieDziennika,
                   "unlink plik_po_kompresji.txt.XXXXXX", "unlink slownik.txt.XXXXXX"}},
        Kolejnosc{"pierwsza_kompresja",
                  "1",
                  false,
                  {"fdatasync plik_po_kompresji.txt.XXXXXX " + rozmiar(kSkompresowany),
                   "fdatasync slownik.txt.XXXXXX " + rozmiar(kSlownik), kZapisDziennika[0],
                   kZapisDziennika[1], kZapisDziennika[2],
                   "rename plik_po_kompresji.txt.XXXXXX plik_po_kompresji.txt",
                   "rename slownik.txt.XXXXXX slownik.txt", "fsync .", kUsuniecieDziennika}},
        Kolejnosc{"dekompresja_po_wczesniejszej",
                  "2",
                  true,
                  {"fdatasync plik_po_dekompresji.txt.XXXXXX " + rozmiar(kTekst),
                   "exchange plik_po_dekompresji.txt.XXXXXX plik_po_dekompresji.txt", "fsync .",
                   "unlink plik_po_dekompresji.txt.XXXXXX"}},
        Kolejnosc{"pierwsza_dekompresja",
                  "2",
                  false,
                  {"fdatasync plik_po_dekompresji.txt.XXXXXX " + rozmiar(kTekst),
                   "rename plik_po_dekompresji.txt.XXXXXX plik_po_dekompresji.txt", "fsync ."}}),
    [](const auto& info) { return std::string(info.param.nazwa); });

// An output under a link into another directory: that directory is flushed once the new
// name is in place there, before the earlier file there goes; the current one for the other.
TEST_F(Program, KatalogCeluDowiazaniaUtrwalony) {
  fs::create_directory(korzen_ / "inny");
  std::ofstream(korzen_ / "inny" / "slownik.txt") << "a stary\n";
  fs::create_symlink("../inny/slownik.txt", praca_ / "slownik.txt");
  zapisz("plik_do_kompresji.txt", kTekst);
  zapisz("plik_po_kompresji.txt", "stary\n");
  const fs::path log = korzen_ / "wywolania";

  const Wynik wynik = zPodmiana({"WYWOLANIA=" + log.string()}, "1");

  ASSERT_EQ(wynik.bledy, "");
  const std::string inny = fs::canonical(korzen_ / "inny").string();
  EXPECT_EQ(wywolania(log),
            (std::vector<std::string>{
                "fdatasync plik_po_kompresji.txt.XXXXXX " + rozmiar(kSkompresowany),
                "fdatasync " + inny + "/slownik.txt.XXXXXX " + rozmiar(kSlownik),
                kZapisDziennika[0], kZapisDziennika[1], kZapisDziennika[2],
                "exchange plik_po_kompresji.txt.XXXXXX plik_po_kompresji.txt",
                "exchange " + inny + "/slownik.txt.XXXXXX " + inny + "/slownik.txt", "fsync .",
                "fsync " + inny, kUsuniecieDziennika, "unlink plik_po_kompresji.txt.XXXXXX",
                "unlink " + inny + "/slownik.txt.XXXXXX"}));
  EXPECT_EQ(czytaj(korzen_ / "inny" / "slownik.txt"), kSlownik);
}

// Disk space claimed ahead of the writes is given back: each output holds about its bytes,
// short and long ones, whatever the file system claims at once.
TEST_F(Program, PlikiZajmujaTylkoSwojeBajty) {
  const std::string wejscie = tekstLinii(3'000'000);
  // Also where the system took the space it was asked for and then refused it.
  for (const auto& [tekst, ustawienia] :
       std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"ab\n", {}}, {wejscie, {}}, {wejscie, {"AWARIA=fallocate"}}}) {
    zapisz("plik_do_kompresji.txt", tekst);
    ASSERT_EQ(zPodmiana(ustawienia, "1").bledy, "");
    ASSERT_EQ(zPodmiana(ustawienia, "2").bledy, "");
    ASSERT_TRUE(odczytaj("plik_po_dekompresji.txt") == tekst);
    for (const char* nazwa : {"plik_po_kompresji.txt", "slownik.txt", "plik_po_dekompresji.txt"}) {
      struct stat stan {};
      ASSERT_EQ(stat((praca_ / nazwa).c_str(), &stan), 0) << nazwa;
      // A file system allocates in blocks and may claim a little ahead of its own.
      EXPECT_LT(stan.st_blocks * 512, stan.st_size + (std::int64_t{1} << 20))
          << nazwa << " of " << tekst.size() << " bytes of text"
          << (ustawienia.empty() ? "" : ", claims refused");
    }
  }
}

// A system that takes fewer bytes per write than it is given, and interrupts some writes
// before they begin, still gets every byte of the outputs, once.
TEST_F(Program, KrotkieZapisyDajaCalePliki) {
  const std::string tekst = tekstLinii(3'000'000);
  zapisz("plik_do_kompresji.txt", tekst);
  ASSERT_EQ(uruchom("1").bledy, "");
  const std::string skompresowany = odczytaj("plik_po_kompresji.txt");
  const std::string slownik = odczytaj("slownik.txt");
  ASSERT_EQ(zAwaria("krotki_zapis", "1").bledy, "");
  EXPECT_TRUE(odczytaj("plik_po_kompresji.txt") == skompresowany);
  EXPECT_EQ(odczytaj("slownik.txt"), slownik);
  ASSERT_EQ(zAwaria("krotki_zapis", "2").bledy, "");
  EXPECT_TRUE(odczytaj("plik_po_dekompresji.txt") == tekst);
}

// A long output: a compression's, written by several threads in turn, or a decompression's
// with an empty code, which its writing thread decodes alone.
struct DlugieWyjscie {
  const char* nazwa;
  const char* klawisz;
  const char* wyjscie;
};

void PrintTo(const DlugieWyjscie& d, std::ostream* os) {
  *os << d.nazwa;
}

class ZapisNaDysk : public Program, public testing::WithParamInterface<DlugieWyjscie> {};

// The writing of a long output to the disk starts as the writes go: each stretch once, in
// order, once the writes are kOdcinkowWstecz stretches past it, and all before the final
// flush.
TEST_P(ZapisNaDysk, ZaczynaSieZaZapisami) {
  constexpr std::uint64_t kOdcinek = zgniotek::kOdcinekZapisu;
  constexpr std::uint64_t kZa = (zgniotek::kOdcinkowWstecz + 1) * kOdcinek;
  const DlugieWyjscie& d = GetParam();
  if (std::string(d.klawisz) == "1") {
    zapisz("plik_do_kompresji.txt", tekstLinii(12'000'000));
  } else {
    zapisz("slownik.txt", "a \n");
    zapisz("plik_po_kompresji.txt", std::string(30'000'000, '\n'));  // an a for each byte
  }
  ASSERT_EQ(zPodmiana({"WYWOLANIA=" + (korzen_ / "wywolania").string()}, d.klawisz).bledy, "");
  const std::uint64_t dlugosc = odczytaj(d.wyjscie).size();
  ASSERT_GT(dlugosc, kZa + kOdcinek) << "the text is too short for the test";
  const std::string tymczasowy = std::string(d.wyjscie) + ".XXXXXX";
  std::vector<std::string> oczekiwane;
  for (std::uint64_t od = 0; od + kZa <= dlugosc; od += kOdcinek) {
    oczekiwane.push_back("sync_file_range " + tymczasowy + " " + std::to_string(od) + " " +
                         std::to_string(kOdcinek));
  }
  oczekiwane.push_back("fdatasync " + tymczasowy + " " + std::to_string(dlugosc));
  std::vector<std::string> zaczete;
  for (const std::string& linia : wywolania(korzen_ / "wywolania")) {
    if (linia.find(tymczasowy) != std::string::npos &&
        (linia.starts_with("sync_file_range") || linia.starts_with("fdatasync"))) {
      zaczete.push_back(linia);
    }
  }
  EXPECT_EQ(zaczete, oczekiwane);
}

// Where no other thread starts the writing to the disk (a decompression whose codes are
// empty, decoded step by step on one thread), the writer starts it itself as it writes: each
// stretch before the writes are another stretch past the moment it could be, never all at
// the close.
TEST_F(Program, ZapisNaDyskZaczynaPisarz) {
  constexpr std::uint64_t kOdcinek = zgniotek::kOdcinekZapisu;
  constexpr std::uint64_t kZa = (zgniotek::kOdcinkowWstecz + 1) * kOdcinek;
  zapisz("slownik.txt", "a \n");
  zapisz("plik_po_kompresji.txt", std::string(12'000'000, '\n'));  // an a for each byte
  ASSERT_EQ(
      zPodmiana({"WYWOLANIA=" + (korzen_ / "wywolania").string(), "WYWOLANIA_ZAPISY=1"}, "2").bledy,
      "");
  const std::string tymczasowy = "plik_po_dekompresji.txt.XXXXXX";
  std::uint64_t zapisane = 0;
  int zaczetych = 0;
  for (const std::string& linia : wywolania(korzen_ / "wywolania")) {
    std::istringstream slowa(linia);
    std::string wywolanie;
    std::string plik;
    std::uint64_t liczba = 0;
    slowa >> wywolanie >> plik >> liczba;
    if (plik != tymczasowy) {
      continue;
    }
    if (wywolanie == "writev") {
      zapisane = liczba;
    } else if (wywolanie == "sync_file_range") {
      ++zaczetych;
      EXPECT_GE(zapisane, liczba + kZa) << linia;
      EXPECT_LT(zapisane, liczba + kZa + kOdcinek) << linia << ": started late";
    }
  }
  EXPECT_GT(zaczetych, 3);
}

INSTANTIATE_TEST_SUITE_P(Wyjscia, ZapisNaDysk,
                         testing::Values(DlugieWyjscie{"kompresja", "1", "plik_po_kompresji.txt"},
                                         DlugieWyjscie{"dekompresja_z_pustym_kodem", "2",
                                                       "plik_po_dekompresji.txt"}),
                         [](const auto& info) { return std::string(info.param.nazwa); });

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

// A disk with no room left at all: outputs small enough to wait in the program's output buffer
// reach the file only at its end, whose write fails, and that failure counts like any other.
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
