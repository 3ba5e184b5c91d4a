// End-to-end tests of a compression: the listings and both files byte for byte, the input
// read twice and refused where it changes, and texts that come back whole.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "program.hpp"

namespace {

using namespace zgniotek::test;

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

// The input read well by the census and not by the writer: the read's failure is said, and
// nothing is replaced.
TEST_F(Program, BladDrugiegoOdczytuWejscia) {
  zapisz("plik_do_kompresji.txt", "abracadabra\n");
  zapisz("plik_po_kompresji.txt", "stary\n");
  zapisz("slownik.txt", "a stary\n");

  const Wynik wynik = zPodmiana({"AWARIA=drugi_odczyt", kNaWatkach}, "1");
  ASSERT_TRUE(podmianaZadzialala()) << "the program never made the read the shim fails";

  EXPECT_EQ(wynik.bledy,
            "Nie mozna odczytac pliku plik_do_kompresji.txt: blad wejscia/wyjscia (kod 5).\n");
  EXPECT_EQ(odczytaj("plik_po_kompresji.txt"), "stary\n");
  EXPECT_EQ(odczytaj("slownik.txt"), "a stary\n");
  EXPECT_EQ(pliki(), kPoKompresji);
}

// The input changed between its two reads, by a rewrite in place (with a new modification
// time, as an editor saves) or by a new file under its name.
struct Zmiana {
  const char* nazwa;
  std::string pierwszy;              // what the census reads
  std::optional<std::string> drugi;  // what the writer reads; nullopt: no change
  bool przez_zamiane;
  // When: "" before the writer opens it, "odczyt" while it reads, "spis" while the census
  // reads it.
  const char* kiedy = "";
  bool ukryta = false;  // the open files keep their state, as if length and times had stayed
};

// `linia` over and over, past 2 MiB: a text of several chunks.
std::string wielokrotnie(const std::string& linia) {
  std::string tekst;
  while (tekst.size() < 2 * (std::size_t{1} << 20)) {
    tekst += linia;
  }
  return tekst;
}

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
  std::vector<std::string> ustawienia{kNaWatkach};
  if (z.drugi) {
    std::ofstream(korzen_ / "zmiana", std::ios::binary) << *z.drugi;
    ustawienia.push_back("ZMIANA=" + (korzen_ / "zmiana").string());
    ustawienia.push_back(z.przez_zamiane ? "ZMIANA_PRZEZ=zamiane" : "ZMIANA_PRZEZ=zapis");
    if (*z.kiedy != '\0') {
      ustawienia.push_back(std::string("ZMIANA_KIEDY=") + z.kiedy);
    }
    if (z.ukryta) {
      ustawienia.push_back("ZMIANA_UKRYTA=1");
    }
  }

  const Wynik wynik = zPodmiana(ustawienia, "1");
  if (*z.kiedy != '\0') {
    ASSERT_TRUE(podmianaZadzialala()) << "the input never changed at the read the test chose";
  }

  if (z.drugi) {
    EXPECT_TRUE(wynik.bledy.ends_with(
        "Nie mozna skompresowac pliku plik_do_kompresji.txt: zmienil sie w trakcie kompresji.\n"))
        << wynik.bledy;
    EXPECT_EQ(odczytaj("plik_po_kompresji.txt"), "stary\n");
    EXPECT_EQ(odczytaj("slownik.txt"), "a stary\n");
    if (std::string(z.kiedy) == "spis") {
      // Refused before a listing of what was counted, which mixes two texts.
      EXPECT_EQ(wynik.konsola, std::string(kMenu) + kZakonczenie);
    }
  } else {
    EXPECT_EQ(wynik.bledy, "");
    EXPECT_EQ(odczytaj("slownik.txt"), "a 0\nb 100\nr 110\nc 1110\nd 1111\n 101\n");
  }
  EXPECT_EQ(wynik.status, 0);
  EXPECT_EQ(pliki(), kPoKompresji);
}

INSTANTIATE_TEST_SUITE_P(
    Przyklady, ZmianaWejscia,
    testing::Values(
        Zmiana{"bez_zmiany", "abracadabra\n", std::nullopt, false},
        Zmiana{"ten_sam_tekst_zapisany_znowu", "abracadabra\n", "abracadabra\n", false},
        Zmiana{"przestawione_znaki", "abracadabra\n", "aaaaabbrrcd\n", false},
        Zmiana{"przestawione_znaki_nowy_plik", "abracadabra\n", "aaaaabbrrcd\n", true},
        Zmiana{"dopisany_koniec", "abracadabra\n", "abracadabra\nabra\n", false},
        Zmiana{"krotszy", "abracadabra\n", "abra\n", false},
        Zmiana{"nowy_znak", "abracadabra\n", "abracadabrz\n", false},
        Zmiana{"przestawione_w_trakcie_odczytu", "abracadabra\n", "aaaaabbrrcd\n", false, "odczyt"},
        // Chunks enough for several threads, which read at offsets: the change comes between
        // their reads.
        Zmiana{"przestawione_w_trakcie_spisu", wielokrotnie("abracadabra\n"),
               wielokrotnie("aaaaabbrrcd\n"), false, "spis"},
        // Only what the writer reads tells these from the text counted.
        Zmiana{"dluzszy_ze_stanem_jak_przedtem", "abracadabra\n", "abracadabra\nabra\n", false, "",
               true},
        Zmiana{"krotszy_ze_stanem_jak_przedtem", "abracadabra\n", "abra\n", false, "", true},
        Zmiana{"nowy_znak_ze_stanem_jak_przedtem", "abracadabra\n", "abracadabrz\n", false, "",
               true},
        Zmiana{"przestawione_ze_stanem_jak_przedtem", "abracadabra\n", "aaaaabbrrcd\n", false, "",
               true},
        Zmiana{"przestawione_w_trakcie_odczytu_ze_stanem_jak_przedtem", "abracadabra\n",
               "aaaaabbrrcd\n", false, "odczyt", true}),
    [](const auto& info) { return std::string(info.param.nazwa); });

// An input that is not a regular file: a pipe, which could not be read twice and may never
// end, a device, and links to either.
struct NiezwykleWejscie {
  const char* nazwa;
  bool urzadzenie;  // a device rather than a pipe
  bool przez_dowiazanie;
};

void PrintTo(const NiezwykleWejscie& w, std::ostream* os) {
  *os << w.nazwa;
}

class NiezwykleWejscia : public Program, public testing::WithParamInterface<NiezwykleWejscie> {
 protected:
  void SetUp() override {
    Program::SetUp();
    const NiezwykleWejscie& w = GetParam();
    const fs::path sciezka = praca_ / (w.przez_dowiazanie ? "niezwykly" : "plik_do_kompresji.txt");
    if (w.urzadzenie) {
      if (!zrobUrzadzenie(sciezka)) {
        GTEST_SKIP() << bezUrzadzenia();
      }
    } else {
      ASSERT_EQ(mkfifo(sciezka.c_str(), 0600), 0);
    }
    if (w.przez_dowiazanie) {
      fs::create_symlink("niezwykly", praca_ / "plik_do_kompresji.txt");
    }
  }

  // The program with `argument`, while the test holds a pipe's other end open: a program
  // that opened the pipe rather than refuse it would wait for its end, which comes only once
  // the test has waited a minute.
  Wynik zWejsciem(const std::vector<std::string>& polecenie, const std::string& klawisze) {
    const int pisarz =
        open((praca_ / "plik_do_kompresji.txt").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    const pid_t pid = uruchomWTle(klawisze, polecenie);
    konczySie(pid, 60);
    if (pisarz >= 0) {
      close(pisarz);
    }
    return koniec(pid);
  }
};

// Refused before it is opened, which for a pipe would wait for a writer: one line, and no
// file is written.
TEST_P(NiezwykleWejscia, OdmowaBezCzekania) {
  zapisz("plik_po_kompresji.txt", "stary\n");
  const std::set<std::string> przed = pliki();

  const Wynik wynik = zWejsciem({ZGNIOTEK}, "1");

  EXPECT_EQ(wynik.konsola, std::string(kMenu) + kZakonczenie);
  EXPECT_EQ(wynik.bledy,
            "Nie mozna skompresowac pliku plik_do_kompresji.txt: to nie jest zwykly plik, a "
            "kompresja czyta go dwa razy.\n");
  EXPECT_EQ(wynik.status, 0);
  EXPECT_EQ(odczytaj("plik_po_kompresji.txt"), "stary\n");
  EXPECT_EQ(pliki(), przed);
  // A view compresses nothing, and its line says what it could not do.
  for (const char* widok : {"--tabela", "--drzewo", "--strona"}) {
    const Wynik w_widoku = zWejsciem({ZGNIOTEK, widok}, "");
    EXPECT_EQ(w_widoku.konsola, "") << widok;
    EXPECT_EQ(w_widoku.bledy,
              "Nie mozna pokazac kodu pliku plik_do_kompresji.txt: to nie jest zwykly plik.\n")
        << widok;
    EXPECT_EQ(w_widoku.status, 1) << widok;
  }
}

INSTANTIATE_TEST_SUITE_P(Rodzaje, NiezwykleWejscia,
                         testing::Values(NiezwykleWejscie{"potok", false, false},
                                         NiezwykleWejscie{"dowiazanie_do_potoku", false, true},
                                         NiezwykleWejscie{"urzadzenie", true, false},
                                         NiezwykleWejscie{"dowiazanie_do_urzadzenia", true, true}),
                         [](const auto& info) { return std::string(info.param.nazwa); });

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

}  // namespace
