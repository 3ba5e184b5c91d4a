#include "app/klawisz.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zgniotek {
namespace {

TEST(KlawiszKompletny, CalyKlawiszToWszystkieJegoBajty) {
  struct Przypadek {
    std::string bajty;
    bool kompletny;
  };
  for (const auto& p : std::vector<Przypadek>{
           {"1", true},
           {"q", true},
           {"\r", true},
           {"\x03", true},
           {"\x1b", false},  // Escape alone, or the start of a sequence
           {"\x1b[", false},
           {"\x1b[A", true},  // an arrow
           {"\x1b[1", false},
           {"\x1b[1;5", false},
           {"\x1b[1;5C", true},  // Ctrl+Right
           {"\x1b[15~", true},   // F5
           {"\x1b[[", false},
           {"\x1b[[A", true},  // F1 on the Linux console
           {"\x1bO", false},
           {"\x1bOP", true},   // F1
           {"\x1b[2@", true},  // a CSI ends at any byte from @ to ~, @ included
           {"\x1b[2~", true},
           {"\x1bx", true},  // Alt+x
           {"\x1b\x1b", false},
           {"\x1b\x1b[A", true},  // Alt+Up
           {"\xC4", false},
           {"\xC4\x85", true},  // a with ogonek
           {"\xE2\x82", false},
           {"\xE2\x82\xAC", true},  // the euro sign
           {"\xF0\x9F\x98", false},
           {"\xF0\x9F\x98\x80", true},
           {"\xC4q", true},  // a byte that cannot continue the letter ends it
           {"\x85", true},
           {"\x1b\xC4", false},
           {"\x1b\xC4\x85", true},                                       // Alt+a with ogonek
           {"\x1b[" + std::string(kMaksBajtowKlawisza - 2, '1'), true},  // no end in sight
       }) {
    EXPECT_EQ(klawiszKompletny(p.bajty), p.kompletny) << testing::PrintToString(p.bajty);
  }
}

}  // namespace
}  // namespace zgniotek
