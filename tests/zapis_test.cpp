#include "compress/zapis.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pomoc.hpp"

namespace zgniotek {
namespace {

TEST(LiniaSlownika, ZnakSpacjaKod) {
  struct Przypadek {
    std::int32_t wartosc;
    const char* kod;
    std::string linia;
  };
  for (const auto& p : std::vector<Przypadek>{
           {'a', "0", "a 0\n"},
           {'\n', "101", " 101\n"},  // the line feed's line: a space and its code
           {'\n', "", " \n"},
           {' ', "11", "  11\n"},
           {'0', "010", "0 010\n"},  // a digit is the character, the code follows the space
           {'1', "1", "1 1\n"},
           {-23, "0110", "\xE9 0110\n"},  // the byte itself, not its listed value
           {'\r', "00", "\r 00\n"},
       }) {
    EXPECT_EQ(liniaSlownika(p.wartosc, p.kod), p.linia) << p.wartosc;
  }
}

std::string zakodowane(const TablicaKodow& tablica, std::string_view tresc) {
  std::string wyjscie(tablica.najwiecejNaKawalek(), '\0');
  char* koniec = tablica.zakoduj(tresc, wyjscie.data());
  wyjscie.resize(static_cast<std::size_t>(koniec - wyjscie.data()));
  return wyjscie;
}

TEST(Kodowanie, KodyZnakowIKoniecLinii) {
  const auto t = test::tabeleZKodami("abrcd\n", {"0", "100", "110", "1110", "1111", "101"});
  const TablicaKodow tablica(*t);
  EXPECT_EQ(zakodowane(tablica, "abracadabra\n"), "0100110011100111101001100101\n");
  EXPECT_EQ(zakodowane(tablica, ""), "\n");
}

TEST(Kodowanie, ZnakBezWierszaNicNiePisze) {
  const auto t = test::tabeleZKodami("a\xE9", {"0", "1"});
  const TablicaKodow tablica(*t);
  EXPECT_EQ(zakodowane(tablica, "a?\xE9z"), "01\n");
}

// The longest piece of the longest codes fills exactly the room the table asks for.
TEST(Kodowanie, NajdluzszyKawalekMiesciSie) {
  const std::string dlugi(99, '1');
  const auto t = test::tabeleZKodami("xy", {"0", dlugi});
  const TablicaKodow tablica(*t);
  const std::string kawalek(kMaksKawalka, 'y');
  EXPECT_EQ(zakodowane(tablica, kawalek).size(), kMaksKawalka * dlugi.size() + 1);
}

}  // namespace
}  // namespace zgniotek
