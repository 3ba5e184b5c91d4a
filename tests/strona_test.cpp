#include "compress/strona.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "w_pamieci.hpp"

namespace zgniotek {
namespace {

// The page's data is JSON inside a script element: no text can end that element, start a
// comment or markup in it, or end a line of the script, and bytes that are not UTF-8 come
// as U+FFFD.
TEST(JsonNapis, BezpiecznyWSkrypcie) {
  struct Przypadek {
    const char* nazwa;
    std::string tekst;
    std::string json;
  };
  for (const Przypadek& p : std::vector<Przypadek>{
           {"zwykly", "abc", "\"abc\""},
           {"koniec_skryptu", "</script>", "\"\\u003c/script\\u003e\""},
           {"komentarz", "<!--", "\"\\u003c!--\""},
           {"encja", "&amp;", "\"\\u0026amp;\""},
           {"cudzyslow_i_ukosnik", "\"\\", "\"\\\"\\\\\""},
           {"sterujace", std::string("\n\r\t\0\x1b\x7f", 6),
            "\"\\u000a\\u000d\\u0009\\u0000\\u001b\\u007f\""},
           {"polskie_litery", "\xC5\xBC\xC3\xB3\xC5\x82w", "\"\xC5\xBC\xC3\xB3\xC5\x82w\""},
           {"separatory_linii", "\xE2\x80\xA8\xE2\x80\xA9", "\"\\u2028\\u2029\""},
           {"nie_utf8", "a\xFF\xC5z", "\"a\\ufffd\\ufffdz\""},
       }) {
    EXPECT_EQ(jsonNapis(p.tekst), p.json) << p.nazwa;
  }
}

TEST(Base64, ZUzupelnieniem) {
  EXPECT_EQ(base64(""), "");
  EXPECT_EQ(base64("f"), "Zg==");
  EXPECT_EQ(base64("fo"), "Zm8=");
  EXPECT_EQ(base64("foo"), "Zm9v");
  EXPECT_EQ(base64(std::string("\0\xFF\xFE", 3)), "AP/+");
}

// Whatever the text, the page has only its own script elements and markers: the text's
// bytes come as base64 and its labels as safe JSON.
TEST(StronaKodu, TekstNieStajeSieZnacznikiem) {
  const std::string tekst =
      "</script><script>alert(1)</script><img src=x onerror=alert(2)> @@DANE@@ ]]> \"'\n";
  const test::PlikiKompresji pliki = test::skompresuj(tekst, 7, 1);
  ZnakiUtf8 utf8;
  utf8.dodaj(tekst);
  const std::string strona = stronaKodu(*pliki.tabele, utf8, tekst, tekst.size(), 1);
  std::size_t skryptow = 0;
  for (std::size_t i = strona.find("</script"); i != std::string::npos;
       i = strona.find("</script", i + 1)) {
    ++skryptow;
  }
  EXPECT_EQ(skryptow, 3u) << "the data, the layout and the page's script";
  EXPECT_EQ(strona.find("<img"), std::string::npos);
  EXPECT_EQ(strona.find("@@"), std::string::npos) << "a marker left unfilled";
  EXPECT_NE(strona.find("\"poczatek\":\"" + base64(tekst) + "\""), std::string::npos);
  EXPECT_TRUE(strona.starts_with("<!DOCTYPE html>"));
}

}  // namespace
}  // namespace zgniotek
