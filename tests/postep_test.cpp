#include "common/postep.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace zgniotek {
namespace {

struct Linia {
  const char* nazwa;
  std::uint64_t zrobione;
  std::uint64_t calosc;
  double sekundy;
  std::string tekst;
};

void PrintTo(const Linia& l, std::ostream* os) {
  *os << l.nazwa;
}

class LiniaPostepu : public testing::TestWithParam<Linia> {};

TEST_P(LiniaPostepu, UdzialIPredkosc) {
  const Linia& l = GetParam();
  const std::string linia = liniaPostepu("Dekodowanie", l.zrobione, l.calosc, l.sekundy);
  EXPECT_EQ(linia, l.tekst);
  EXPECT_LE(linia.size(), kMaksLiniiPostepu);
}

INSTANTIATE_TEST_SUITE_P(
    Przyklady, LiniaPostepu,
    testing::Values(
        Linia{"polowa", 100'000'000, 200'000'000, 0.5, "Dekodowanie: 50% (200 MB/s)"},
        Linia{"prawie_cale", 199, 200, 1.0, "Dekodowanie: 99% (0 MB/s)"},
        Linia{"cale", 3'000'000'000, 3'000'000'000, 2.0, "Dekodowanie: 100% (1500 MB/s)"},
        Linia{"plik_urosl", 500, 200, 1.0, "Dekodowanie: 100% (0 MB/s)"},
        Linia{"ponad_4_gib", std::uint64_t{5} << 32, std::uint64_t{10} << 32, 10.0,
              "Dekodowanie: 50% (2147 MB/s)"},
        Linia{"dlugosc_nieznana", 12'500'000, 0, 0.5, "Dekodowanie: 12 MB (25 MB/s)"},
        Linia{"bez_czasu", 1'000'000, 0, 0.0, "Dekodowanie: 1 MB (0 MB/s)"},
        Linia{"prawie_bez_czasu", 1'000'000'000, 0, 1e-9, "Dekodowanie: 1000 MB (999999 MB/s)"}),
    [](const auto& info) { return std::string(info.param.nazwa); });

// The longest thing the program shows fits one line of an 80-column terminal.
TEST(LiniaPostepu, NajdluzszaMiesciSie) {
  const std::string linia = liniaPostepu("Liczenie znakow w pliku plik_do_kompresji.txt",
                                         UINT64_MAX / 2, UINT64_MAX / 2, 1e-9);
  EXPECT_LE(linia.size(), kMaksLiniiPostepu) << linia;
}

// A line too long for the terminal keeps its numbers and cuts its description short, or
// keeps as much of the numbers as fits; one column is always left.
TEST(DopasowanaLinia, LiczbyZostaja) {
  const std::string linia = "Dekodowanie pliku plik_po_kompresji.txt: 45% (820 MB/s)";
  struct Przypadek {
    std::size_t znakow;
    std::string wynik;
  };
  for (const auto& p : std::vector<Przypadek>{
           {79, linia},
           {linia.size(), linia},
           {39, "Dekodowanie pliku pl...: 45% (820 MB/s)"},
           {20, "D...: 45% (820 MB/s)"},
           {19, "45% (820 MB/s)"},
           {5, "45% ("},
       }) {
    EXPECT_EQ(dopasowanaLinia(linia, p.znakow), p.wynik) << p.znakow;
    EXPECT_LE(dopasowanaLinia(linia, p.znakow).size(), p.znakow);
  }
  EXPECT_EQ(znakowNaLinie(40), 39u);
  EXPECT_EQ(znakowNaLinie(200), kMaksLiniiPostepu);
  EXPECT_EQ(znakowNaLinie(0), kMaksLiniiPostepu) << "a terminal that does not say";
}

// A new line covers the whole of the one before: a shorter one with spaces over its tail.
TEST(NadpisanieLinii, ZakrywaDluzszaPoprzednia) {
  EXPECT_EQ(nadpisanieLinii("Zapis: 5%", 0), "\rZapis: 5%");
  EXPECT_EQ(nadpisanieLinii("Zapis: 5%", 15), "\rZapis: 5%      ");
  EXPECT_EQ(nadpisanieLinii("Zapis: 50% (2 MB/s)", 9), "\rZapis: 50% (2 MB/s)");
  EXPECT_EQ(nadpisanieLinii(std::string(200, 'x'), 0).size(), kMaksLiniiPostepu + 1);
}

// A terminal narrowed while the line is shown, from 80 columns to 30: the line before is
// rubbed out within the new width and the new one cut to it, so no stretch of characters
// between carriage returns is wider than the terminal, which would wrap and leave lines
// behind. Widened, or as it was, the line is drawn over the one before.
TEST(RysunekLinii, PoZwezeniuTerminala) {
  const std::string linia = "Dekodowanie pliku plik_po_kompresji.txt: 45% (820 MB/s)";
  struct Przypadek {
    const char* nazwa;
    std::size_t na_ekranie;
    std::size_t kolumn;
  };
  for (const Przypadek& p : std::vector<Przypadek>{{"zwezony", 54, 30},
                                                   {"ten_sam", 54, 80},
                                                   {"poszerzony", 29, 80},
                                                   {"nie_wiadomo", 54, 0},
                                                   {"bardzo_waski", 54, 2}}) {
    const RysunekLinii r = rysunekLinii(linia, p.na_ekranie, p.kolumn);
    const std::size_t miejsce = znakowNaLinie(p.kolumn);
    std::size_t odcinek = 0;
    for (const char c : r.tekst) {
      odcinek = c == '\r' ? 0 : odcinek + 1;
      ASSERT_LE(odcinek, miejsce) << p.nazwa << ": " << r.tekst;
    }
    EXPECT_EQ(r.znakow, std::min(linia.size(), miejsce)) << p.nazwa;
    // What was shown is covered: by spaces within the width, or by the new line.
    EXPECT_NE(r.tekst.find(dopasowanaLinia(linia, miejsce)), std::string::npos) << p.nazwa;
  }
  EXPECT_EQ(rysunekLinii(linia, 54, 30).tekst.substr(0, 31), "\r" + std::string(29, ' ') + "\r");
  EXPECT_EQ(rysunekLinii(linia, 54, 80).tekst, nadpisanieLinii(linia, 54));
}

// The line is drawn by the thread that made it alone, and only when it is due: half a second
// into the operation, then four times a second.
TEST(LiniaDoNarysowania, TylkoWatekLiniiWeWlasciwymCzasie) {
  using std::chrono::milliseconds;
  const std::thread::id ten = std::this_thread::get_id();
  std::thread::id inny;
  std::thread([&] { inny = std::this_thread::get_id(); }).join();
  const auto start = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  const auto nigdy = std::chrono::steady_clock::time_point{};  // not drawn yet
  struct Przypadek {
    const char* nazwa;
    std::thread::id watek;
    milliseconds od_startu;
    std::chrono::steady_clock::time_point pokazany;
    bool rysuje;
  };
  for (const auto& p : std::vector<Przypadek>{
           {"przed pol sekundy", ten, milliseconds(kPostepPoMs - 1), nigdy, false},
           {"po pol sekundy", ten, milliseconds(kPostepPoMs), nigdy, true},
           {"inny watek, gdy pora", inny, milliseconds(kPostepPoMs), nigdy, false},
           {"zaraz po ostatnim", ten, milliseconds(900), start + milliseconds(700), false},
           {"cwierc sekundy po ostatnim", ten, milliseconds(950), start + milliseconds(700), true},
       }) {
    EXPECT_EQ(liniaDoNarysowania(p.watek, ten, start + p.od_startu, start, p.pokazany), p.rysuje)
        << p.nazwa;
  }
}

}  // namespace
}  // namespace zgniotek
