/*
 * Pins the exact wording of the user's messages: byte counts in Polish, file names made printable,
 * and the lines for failed reads and writes. Most cases sit in tables inside a test, and each
 * result is compared as a whole string, so even a changed space or full stop fails. File errors
 * come from two sides: real opens that fail in a scratch folder, and errors built by hand from a
 * call and an errno value. The tests share no state and can run in any order.
 */
#include "common/komunikaty.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "pomoc.hpp"

namespace zgniotek {
namespace {

// The form follows the last digits: 1 alone takes "bajt"; an ending of 2 to 4 takes "bajty" unless
// the last two digits are 12 to 14; the rest take "bajtow", 21 and 101 included. So 1034 ends in
// 34 and gives "bajty", while 112 ends in 12 and gives "bajtow". The last row does not fit 32
// bits.
TEST(LiczbaBajtow, OdmianaPolska) {
  for (const auto& [ile, tekst] : std::vector<std::pair<std::int64_t, std::string>>{
           {0, "0 bajtow"},
           {1, "1 bajt"},
           {2, "2 bajty"},
           {4, "4 bajty"},
           {5, "5 bajtow"},
           {11, "11 bajtow"},
           {12, "12 bajtow"},
           {14, "14 bajtow"},
           {21, "21 bajtow"},
           {22, "22 bajty"},
           {101, "101 bajtow"},
           {112, "112 bajtow"},
           {1034, "1034 bajty"},
           {5'000'000'003, "5000000003 bajty"},
       }) {
    EXPECT_EQ(liczbaBajtow(ile), tekst);
  }
}

// Names of the file system reach the terminal as text only: printable ASCII and whole
// characters a terminal shows stay, every other byte is written \xHH, so that no name moves
// the cursor, colours the line or turns it around.
TEST(CzytelnaNazwa, NiewidoczneSzesnastkowo) {
  struct Przypadek {
    const char* nazwa;
    std::string wejscie;
    std::string wyjscie;
  };
  // Some literals are split before "b" because a hex escape takes in every hex digit after it. In
  // "zly_utf8" the lead byte C5 has no continuation, so it alone is escaped and the "z" after it
  // stays.
  for (const auto& p : std::vector<Przypadek>{
           {"zwykla", "/tmp/folder B/plik.txt", "/tmp/folder B/plik.txt"},
           {"polskie_litery", "/home/zolw/\xC5\xBC\xC3\xB3\xC5\x82w",
            "/home/zolw/\xC5\xBC\xC3\xB3\xC5\x82w"},
           {"kolor", "B\x1b[31mRED\x1b[0m", "B\\x1B[31mRED\\x1B[0m"},
           {"nowa_linia_i_tab", "a\nb\tc", "a\\x0Ab\\x09c"},
           {"del", "a\x7F", "a\\x7F"},
           {"odwraca_linie",
            "a\xE2\x80\xAE"
            "b",
            "a\\xE2\\x80\\xAEb"},
           {"sterujacy_c1",
            "a\xC2\x9B"
            "b",
            "a\\xC2\\x9Bb"},
           {"niepelny_utf8", "a\xC5", "a\\xC5"},
           {"zly_utf8", "a\xC5z\xFF", "a\\xC5z\\xFF"},
       }) {
    EXPECT_EQ(czytelnaNazwa(p.wejscie), p.wyjscie) << p.nazwa;
  }
  // The folder's name is escaped like any other, and its closing slash is dropped before the full
  // stop.
  EXPECT_EQ(czekanieNaFolder("/tmp/B\x1b[31mRED/"),
            "Czekam, az inne uruchomienie programu zwolni folder /tmp/B\\x1B[31mRED.");
  EXPECT_EQ(czekanieNaFolder(""), "Czekam, az inne uruchomienie programu zwolni ten folder.");
}

// What a user sees of real failures of the file objects, each made in a folder of the test's:
// the line names the file and says why in words. A code the lines do not name is shown by its
// number.
TEST(Komunikaty, PrawdziweBledyPlikow) {
  const std::filesystem::path katalog = test::nowyKatalog("bledy");
  // With an empty path the names below would be relative, and would be created in the current
  // directory.
  ASSERT_FALSE(katalog.empty());
  std::filesystem::create_directory(katalog / "folder");
  // Two links that point at each other, so that opening either one fails with ELOOP.
  std::filesystem::create_symlink("petla_b", katalog / "petla_a");
  std::filesystem::create_symlink("petla_a", katalog / "petla_b");
  const std::string brak = (katalog / "brak.txt").string();
  const std::string folder = (katalog / "folder").string();
  const std::string petla = (katalog / "petla_a").string();
  // Longer than the 255 bytes that common Linux file systems allow for one name.
  const std::string dluga = (katalog / std::string(300, 'x')).string();
  struct Przypadek {
    const char* nazwa;
    std::string sciezka;
    bool zapis;
    std::string powod;
  };
  for (const Przypadek& p : std::vector<Przypadek>{
           {"brak_pliku", brak, false, "plik nie istnieje"},
           {"katalog_do_zapisu", folder, true, "to jest katalog"},
           {"petla_dowiazan", petla, false, "za wiele poziomow dowiazan symbolicznych"},
           {"petla_dowiazan_do_zapisu", petla, true, "za wiele poziomow dowiazan symbolicznych"},
           {"za_dluga_nazwa", dluga, false, "za dluga nazwa"},
       }) {
    std::string linia;
    if (p.zapis) {
      const PlikDoZapisu plik(p.sciezka.c_str());
      linia = bladZapisu(p.sciezka.c_str(), plik.blad());
    } else {
      const PlikDoOdczytu plik(p.sciezka.c_str());
      linia = bladOdczytu(p.sciezka.c_str(), plik.blad());
    }
    EXPECT_EQ(linia,
              std::string(p.zapis ? "Nie mozna zapisac pliku " : "Nie mozna odczytac pliku ") +
                  p.sciezka + ": " + p.powod + ".")
        << p.nazwa;
  }
  // Reached even when a line above differs, since EXPECT, unlike ASSERT, does not leave the test.
  std::filesystem::remove_all(katalog);
  EXPECT_EQ(opisBledu(Blad::systemu(Wywolanie::przeniesienie, EXDEV)),
            "blad wejscia/wyjscia (kod " + std::to_string(EXDEV) + ")");
}

// Built without touching a file, so that a full disk, hard to bring about in a test, is covered
// too.
TEST(Komunikaty, NazywajaPlikIPowod) {
  EXPECT_EQ(bladOdczytu("plik_do_kompresji.txt", Blad::systemu(Wywolanie::otwarcie, ENOENT)),
            "Nie mozna odczytac pliku plik_do_kompresji.txt: plik nie istnieje.");
  EXPECT_EQ(bladZapisu("slownik.txt", Blad::systemu(Wywolanie::zapis, ENOSPC)),
            "Nie mozna zapisac pliku slownik.txt: brak miejsca na dysku.");
  EXPECT_EQ(bladZapisu("slownik.txt", Blad::systemu(Wywolanie::tworzenie, EISDIR)),
            "Nie mozna zapisac pliku slownik.txt: to jest katalog.");
  EXPECT_EQ(bladZapisu("slownik.txt", Blad::systemu(Wywolanie::dowiazanie, ELOOP)),
            "Nie mozna zapisac pliku slownik.txt: za wiele poziomow dowiazan symbolicznych.");
}

}  // namespace
}  // namespace zgniotek
