#include "decompress/pakowanie.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace zgniotek {
namespace {

using FunkcjaPakowania = Spakowane (*)(std::string_view, std::uint8_t*);

// The code characters of `znaki` as '0' and '1', read back from the packed bits of `pakuj`,
// and whether it saw another byte than a line feed; also checks the room the packing may
// write in.
std::pair<std::string, bool> spakowane(FunkcjaPakowania pakuj, std::string_view znaki) {
  const std::size_t miejsce = znaki.size() / 8 + 1 + kZapasBitow;
  std::vector<std::uint8_t> bity(miejsce + 1, 0xA5);
  const Spakowane wynik = pakuj(znaki, bity.data());
  EXPECT_EQ(bity[miejsce], 0xA5) << "written past the room";
  std::string kod;
  for (std::size_t i = 0; i < wynik.bitow; ++i) {
    kod += (bity[i / 8] >> (i % 8)) & 1 ? '1' : '0';
  }
  return {kod, wynik.inne};
}

// Just the bytes '0' and '1' of `znaki`, in order, and whether another byte than them and the
// line feed is among them.
std::pair<std::string, bool> kodoweZnaki(std::string_view znaki) {
  std::string kod;
  bool inne = false;
  for (const char c : znaki) {
    if (c == '0' || c == '1') {
      kod += c;
    } else {
      inne = inne || c != '\n';
    }
  }
  return {kod, inne};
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
// line feeds one or many, NUL, CR, and bytes that differ from '0' and '1' in one bit only;
// any of them but the line feed is told, in a step or in the bytes after the last step.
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
                                     std::string(64, '\n') + "1",
                                     std::string(64, '1') + "\r",
                                     "\r" + std::string(64, '1'),
                                     std::string(31, '0') + "2" + std::string(32, '0')};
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

// Every packing this build has.
std::vector<Pakowacz> pakowacze() {
  return {
      {"spakuj", spakuj, zawsze},
      {"spakujZwykle", spakujZwykle, zawsze},
#ifdef ZGNIOTEK_PAKOWANIE_SZEROKIE
      {"spakujAvx2Bmi2", spakujAvx2Bmi2, maAvx2Bmi2},
      {"spakujAvx512", spakujAvx512, maAvx512},
#endif
  };
}

INSTANTIATE_TEST_SUITE_P(Kazde, Pakowanie, testing::ValuesIn(pakowacze()),
                         [](const testing::TestParamInfo<Pakowacz>& p) { return p.param.nazwa; });

// The packing taken for each kind of processor: the widest it has, by bit extraction only
// where that is fast; AVX-512 never where AVX2 and BMI2 are missing, whose packing it uses.
TEST(WyborPakowania, NajszerszeKtoreProcesorMa) {
  struct Przypadek {
    const char* nazwa;
    bool avx2_bmi2;
    bool avx512;
    bool szybka;
    RodzajPakowania pakowanie;
  };
  for (const auto& p : std::vector<Przypadek>{
           {"bez AVX2", false, false, true, RodzajPakowania::zwykle},
           {"AVX2 i BMI2", true, false, true, RodzajPakowania::avx2_bmi2},
           {"AVX-512", true, true, true, RodzajPakowania::avx512},
           {"AVX-512 bez BMI2", false, true, true, RodzajPakowania::zwykle},
           {"AVX2 i BMI2, wolne pext", true, false, false, RodzajPakowania::zwykle},
           {"AVX-512, wolne pext", true, true, false, RodzajPakowania::zwykle},
       }) {
    EXPECT_EQ(wybierzPakowanie(p.avx2_bmi2, p.avx512, p.szybka), p.pakowanie) << p.nazwa;
  }
}

// AMD's bit extraction is fast from Zen 3 (family 19h) on; everyone else's always.
TEST(WyborPakowania, SzybkaEkstrakcjaWedlugRodziny) {
  // cpuid leaf 1's eax: base family F and the extended family in bits 20 to 27.
  const auto eax = [](unsigned rodzina) {
    return rodzina < 0xF ? rodzina << 8 : (0xFu << 8) | ((rodzina - 0xF) << 20);
  };
  EXPECT_FALSE(szybkaEkstrakcja(true, eax(0x17)));  // Zen, Zen 2
  EXPECT_FALSE(szybkaEkstrakcja(true, eax(0x18)));  // Hygon Dhyana
  EXPECT_TRUE(szybkaEkstrakcja(true, eax(0x19)));   // Zen 3, Zen 4
  EXPECT_TRUE(szybkaEkstrakcja(true, eax(0x1A)));   // Zen 5
  EXPECT_TRUE(szybkaEkstrakcja(false, eax(0x6)));   // Intel
}

}  // namespace
}  // namespace zgniotek
