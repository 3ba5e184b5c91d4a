#include "common/wiersz_slownika.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/kawalki.hpp"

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
           {0, "1011", std::string("\0 1011\n", 7)},  // NUL is the byte itself, like any other
       }) {
    EXPECT_EQ(liniaSlownika(p.wartosc, p.kod), p.linia) << p.wartosc;
  }
}

TEST(WierszSlownika, ZnakIKod) {
  struct Przypadek {
    std::string tresc;  // the bytes of a piece
    std::int32_t wartosc;
    std::string kod;
  };
  for (const auto& p : std::vector<Przypadek>{
           {"a 0\n", 'a', "0"},
           {" 101\n", '\n', "101"},  // the line feed's line: a space, then the code
           {"  11\n", ' ', "11"},    // the space's line: two spaces, then the code
           {"1 010\n", '1', "010"},  // a digit as the character: its code follows the space
           {"0 1\n", '0', "1"},
           {"\xE9 0110\n", -23, "0110"},
           {"a 1x0 \r1\r\n", 'a', "101"},  // bytes other than 0 and 1 are skipped
           {"a0 1\n", '\n', "01"},         // a digit second: the line feed, from there on
           {"10\n", '\n', "0"},            // the first byte is never code
           {"a 0", 'a', "0"},              // the last line without its line feed
           {" 0", '\n', "0"},              // the line feed's, two bytes long
           {"a \n", 'a', ""},              // a lone row written with an empty code
           {" \n", ' ', ""},               // the line feed's lone row of the same kind
           {"\n", '\n', ""},
           {"a", 'a', ""},
           // NUL first is the NUL character with the code after it; NUL second, or further
           // on, is a byte that is skipped.
           {std::string("\0 0110\n", 7), 0, "0110"},
           {std::string("\0\n", 2), 0, ""},
           {std::string("a\0 1\0\n", 6), 'a', "1"},
           {std::string("\0"
                        "01\n",
                        4),
            '\n', "01"},  // unless a digit is second
       }) {
    Kod kod;
    kod.fill('?');
    EXPECT_EQ(wierszSlownika(p.tresc, kod), p.wartosc) << p.tresc;
    EXPECT_STREQ(kod.data(), p.kod.c_str()) << p.tresc;
  }
}

// The longest piece holds kMaksKawalka - 1 code characters; the code table has room for them.
TEST(WierszSlownika, NajdluzszyKod) {
  const std::string tresc = "a" + std::string(kMaksKawalka - 1, '1');
  Kod kod;
  EXPECT_EQ(wierszSlownika(tresc, kod), '\n');
  EXPECT_EQ(std::string(kod.data()), tresc.substr(1));
}

// Every row a compression can write reads back as it was: any character, NUL too, and codes
// of one to the most characters a line can hold.
TEST(WierszSlownika, KazdyZapisanyWierszWraca) {
  for (int bajt = 0; bajt < 256; ++bajt) {
    const std::int32_t wartosc = wartoscZnaku(static_cast<unsigned char>(bajt));
    for (const std::string& kod : {std::string("0"), std::string("1"), std::string("0110"),
                                   std::string(kMaksKawalka - 3, '1')}) {
      std::string linia = liniaSlownika(wartosc, kod.c_str());
      ASSERT_TRUE(linia.size() <= kMaksKawalka && linia.back() == '\n') << bajt;
      Kod wczytany;
      EXPECT_EQ(wierszSlownika(linia, wczytany), wartosc) << bajt << " " << kod;
      EXPECT_EQ(std::string(wczytany.data()), kod) << bajt;
    }
  }
}

}  // namespace
}  // namespace zgniotek
