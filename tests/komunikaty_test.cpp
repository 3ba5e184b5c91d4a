#include "common/komunikaty.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace zgniotek {
namespace {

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
  EXPECT_EQ(czekanieNaFolder("/tmp/B\x1b[31mRED/"),
            "Czekam, az inne uruchomienie programu zwolni folder /tmp/B\\x1B[31mRED.");
  EXPECT_EQ(czekanieNaFolder(""), "Czekam, az inne uruchomienie programu zwolni ten folder.");
}

// Every errno the messages name, and one they do not.
TEST(Komunikaty, PowodKazdegoBledu) {
  for (const auto& [kod, powod] : std::vector<std::pair<int, std::string>>{
           {ENOENT, "plik nie istnieje"},
           {EACCES, "brak uprawnien"},
           {EPERM, "brak uprawnien"},
           {EISDIR, "to jest katalog"},
           {ENOSPC, "brak miejsca na dysku"},
           {EDQUOT, "brak miejsca na dysku"},
           {EROFS, "system plikow tylko do odczytu"},
           {EFBIG, "plik jest za duzy"},
           {ENOMEM, "brak pamieci"},
           {ELOOP, "za wiele poziomow dowiazan symbolicznych"},
           {ENAMETOOLONG, "za dluga nazwa"},
           {EBUSY, "plik jest w uzyciu"},
           {EIO, "blad wejscia/wyjscia (kod " + std::to_string(EIO) + ")"},
       }) {
    EXPECT_EQ(opisBledu(kod), powod) << kod;
  }
}

TEST(Komunikaty, NazywajaPlikIPowod) {
  EXPECT_EQ(bladOdczytu("plik_do_kompresji.txt", ENOENT),
            "Nie mozna odczytac pliku plik_do_kompresji.txt: plik nie istnieje.");
  EXPECT_EQ(bladZapisu("slownik.txt", ENOSPC),
            "Nie mozna zapisac pliku slownik.txt: brak miejsca na dysku.");
  EXPECT_EQ(bladZapisu("slownik.txt", EISDIR),
            "Nie mozna zapisac pliku slownik.txt: to jest katalog.");
  EXPECT_EQ(bladZapisu("slownik.txt", ELOOP),
            "Nie mozna zapisac pliku slownik.txt: za wiele poziomow dowiazan symbolicznych.");
}

}  // namespace
}  // namespace zgniotek
