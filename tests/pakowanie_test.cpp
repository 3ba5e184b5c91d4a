#include "decompress/pakowanie.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace zgniotek {
namespace {

using FunkcjaPakowania = std::size_t (*)(std::string_view, std::uint8_t*);

// The code characters of `znaki` as '0' and '1', read back from the packed bits of `pakuj`;
// also checks the room the packing may write in.
std::string spakowane(FunkcjaPakowania pakuj, std::string_view znaki) {
  const std::size_t miejsce = znaki.size() / 8 + 1 + kZapasBitow;
  std::vector<std::uint8_t> bity(miejsce + 1, 0xA5);
  const std::size_t ile = pakuj(znaki, bity.data());
  EXPECT_EQ(bity[miejsce], 0xA5) << "written past the room";
  std::string wynik;
  for (std::size_t i = 0; i < ile; ++i) {
    wynik += (bity[i / 8] >> (i % 8)) & 1 ? '1' : '0';
  }
  return wynik;
}

// Just the bytes '0' and '1' of `znaki`, in order.
std::string kodoweZnaki(std::string_view znaki) {
  std::string wynik;
  for (const char c : znaki) {
    if (c == '0' || c == '1') {
      wynik += c;
    }
  }
  return wynik;
}

struct Pakowacz {
  const char* nazwa;
  FunkcjaPakowania pakuj;
  bool (*dostepny)();  // whether this machine can run it
};

void PrintTo(const Pakowacz& p, std::ostream* os) {
  *os << p.nazwa;
}

bool zawsze() {
  return true;
}

class Pakowanie : public testing::TestWithParam<Pakowacz> {};

// Every byte but '0' and '1' is skipped, wherever it falls among the 32 or 64 bytes of a step:
// line feeds one or many, NUL, CR, and bytes that differ from '0' and '1' in one bit only.
// Each packing is tried wherever the machine has its instructions, whichever one spakuj()
// prefers.
TEST_P(Pakowanie, TylkoZnakiKodu) {
  const Pakowacz& pakowacz = GetParam();
  if (!pakowacz.dostepny()) {
    GTEST_SKIP() << "this processor lacks the instructions of " << pakowacz.nazwa;
  }
  const std::string inne = std::string("\n\r\0 2/\xB0\xB1pq", 11);
  std::mt19937_64 losuj(4242);
  std::vector<std::string> przypadki{"",
                                     "1",
                                     "0",
                                     "\n",
                                     "10\n01",
                                     std::string(31, '1') + "\n",
                                     std::string(32, '0'),
                                     std::string(64, '\n') + "1"};
  for (int proba = 0; proba < 2000; ++proba) {
    std::string znaki;
    const std::size_t innych_na_sto = losuj() % 4 == 0 ? 50 : losuj() % 6;
    for (std::size_t i = losuj() % 300; i > 0; --i) {
      znaki += losuj() % 100 < innych_na_sto ? inne[losuj() % inne.size()] : "01"[losuj() % 2];
    }
    przypadki.push_back(znaki);
  }
  for (const std::string& znaki : przypadki) {
    ASSERT_EQ(spakowane(pakowacz.pakuj, znaki), kodoweZnaki(znaki)) << znaki;
  }
}

INSTANTIATE_TEST_SUITE_P(Kazde, Pakowanie,
                         testing::Values(Pakowacz{"spakuj", spakuj, zawsze},
                                         Pakowacz{"spakujSse2", spakujSse2, zawsze},
                                         Pakowacz{"spakujAvx2Bmi2", spakujAvx2Bmi2, maAvx2Bmi2},
                                         Pakowacz{"spakujAvx512", spakujAvx512, maAvx512}),
                         [](const testing::TestParamInfo<Pakowacz>& p) { return p.param.nazwa; });

}  // namespace
}  // namespace zgniotek
