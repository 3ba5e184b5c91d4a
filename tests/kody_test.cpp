#include "compress/kody.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "compress/fazy.hpp"
#include "pomoc.hpp"

namespace zgniotek {
namespace {

std::unique_ptr<Tabele> tabeleZIlosci(const std::vector<std::int64_t>& ilosci) {
  auto t = test::noweTabele();
  for (std::size_t k = 0; k < ilosci.size(); ++k) {
    t->znaki[k] = {static_cast<std::int32_t>('A' + k), ilosci[k]};
  }
  t->ilosc_znakow = static_cast<std::int32_t>(ilosci.size());
  return t;
}

struct Przypadek {
  const char* nazwa;
  std::vector<std::int64_t> ilosci;
  std::vector<std::string> kody;
};

// Tables of cases show each by its name.
void PrintTo(const Przypadek& p, std::ostream* os) {
  *os << p.nazwa;
}

class BudowaKodow : public testing::TestWithParam<Przypadek> {};

TEST_P(BudowaKodow, KodyWedlugPozycjiGrup) {
  const auto t = tabeleZIlosci(GetParam().ilosci);
  utworzKody(*t);
  EXPECT_EQ(test::kody(*t), GetParam().kody);
  EXPECT_EQ(t->n1, 0);
  EXPECT_EQ(t->n2, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Przypadki, BudowaKodow,
    testing::Values(
        // abracadabra and a line feed: a b r c d and the line feed.
        Przypadek{"abracadabra", {5, 2, 2, 1, 1, 1}, {"0", "100", "110", "1110", "1111", "101"}},
        // 0110 10 and a line feed: the heavier group at position 0 still gets 0.
        Przypadek{"pozycja_a_nie_waga", {3, 3, 1, 1}, {"00", "1", "010", "011"}},
        Przypadek{"remisy_dla_nizszej_pozycji", {2, 2, 2}, {"00", "01", "1"}},
        // ala ma kota and a line feed: a l space m k o t and the line feed.
        Przypadek{"ala_ma_kota",
                  {4, 1, 2, 1, 1, 1, 1, 1},
                  {"00", "0100", "011", "0101", "100", "101", "110", "111"}},
        Przypadek{"dwa_znaki", {1, 7}, {"0", "1"}}, Przypadek{"jeden_znak_dostaje_0", {4}, {"0"}},
        Przypadek{"brak_znakow", {}, {}},
        // Weights above 2^31 compare as the numbers they are.
        Przypadek{"wagi_ponad_32_bity", {3'000'000'000, 3'000'000'000, 1}, {"00", "1", "01"}}),
    [](const auto& info) { return std::string(info.param.nazwa); });

// The cost of an optimal prefix code for `ilosci`, by the textbook heap construction.
std::int64_t kosztOptymalny(const std::vector<std::int64_t>& ilosci) {
  std::priority_queue<std::int64_t, std::vector<std::int64_t>, std::greater<>> kopiec(
      ilosci.begin(), ilosci.end());
  std::int64_t koszt = 0;
  while (kopiec.size() > 1) {
    const std::int64_t a = kopiec.top();
    kopiec.pop();
    const std::int64_t b = kopiec.top();
    kopiec.pop();
    koszt += a + b;
    kopiec.push(a + b);
  }
  return koszt;
}

// Random counts, ties and huge counts among them: the codes are prefix-free, no longer than
// rows - 1, and as short in total as the best code can be.
TEST(BudowaKodow, KodyOptymalneIBezprzedrostkowe) {
  std::mt19937_64 losuj(20261222);
  for (int proba = 0; proba < 300; ++proba) {
    const int wierszy = std::uniform_int_distribution<int>(2, kMaksZnakow)(losuj);
    const std::int64_t zakres =
        proba % 3 == 0 ? 4 : (proba % 3 == 1 ? 1000 : std::int64_t{1} << 40);
    std::vector<std::int64_t> ilosci;
    for (int k = 0; k < wierszy; ++k) {
      ilosci.push_back(std::uniform_int_distribution<std::int64_t>(1, zakres)(losuj));
    }
    const auto t = tabeleZIlosci(ilosci);
    utworzKody(*t);
    const std::vector<std::string> kody = test::kody(*t);

    std::int64_t koszt = 0;
    for (int k = 0; k < wierszy; ++k) {
      const std::string& kod = kody[static_cast<std::size_t>(k)];
      ASSERT_FALSE(kod.empty());
      ASSERT_LE(kod.size(), static_cast<std::size_t>(wierszy - 1));
      ASSERT_EQ(kod.find_first_not_of("01"), std::string::npos);
      koszt += ilosci[static_cast<std::size_t>(k)] * static_cast<std::int64_t>(kod.size());
      for (int j = 0; j < wierszy; ++j) {
        if (j != k) {
          ASSERT_NE(kody[static_cast<std::size_t>(j)].rfind(kod, 0), 0u)
              << kod << " is a prefix of " << kody[static_cast<std::size_t>(j)];
        }
      }
    }
    EXPECT_EQ(koszt, kosztOptymalny(ilosci)) << "proba " << proba;
  }
}

TEST(ReverseString, OdwracaWMiejscu) {
  for (const auto& [przed, po] : std::vector<std::pair<std::string, std::string>>{
           {"", ""}, {"0", "0"}, {"01", "10"}, {"011", "110"}, {"0001", "1000"}}) {
    std::string bufor = przed;
    reverse_string(bufor.data());
    EXPECT_EQ(bufor, po) << przed;
  }
}

TEST(LiniaKodu, WartoscZeZnakiemIKod) {
  EXPECT_EQ(liniaKodu('b', "100"), "98: 100\n");
  EXPECT_EQ(liniaKodu(-23, "0"), "-23: 0\n");
}

// Only a text read that ended early (Windows' 0x1A) leaves bytes of the input out.
TEST(Ostrzezenie, MowiIleBajtowNieOdczytano) {
  struct Przypadek {
    std::uint64_t nieprzeczytane;
    std::string tekst;
  };
  for (const auto& p : std::vector<Przypadek>{
           {0, ""},
           {1,
            "Uwaga: nie odczytano 1 bajt pliku plik_do_kompresji.txt: Windows konczy odczyt "
            "tekstu na bajcie 0x1A."},
           {22,
            "Uwaga: nie odczytano 22 bajty pliku plik_do_kompresji.txt: Windows konczy odczyt "
            "tekstu na bajcie 0x1A."},
       }) {
    EXPECT_EQ(ostrzezenieONieprzeczytanych(p.nieprzeczytane), p.tekst);
  }
}

}  // namespace
}  // namespace zgniotek
