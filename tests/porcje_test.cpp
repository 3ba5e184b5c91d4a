#include "common/porcje.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zgniotek {
namespace {

struct Porcja {
  int numer = -1;
  long long wynik = 0;
};

// Numbers 0 to n - 1 taken in turn, each squared on a thread after a random pause, so
// that they finish out of order.
struct Kwadraty {
  int n;
  int wziete = 0;
  std::vector<long long> oddane{};

  bool operator()(unsigned watki, std::size_t miejsc) {
    std::vector<Porcja> porcje(miejsc);
    return wKolejnosci(
        watki, porcje,
        [&](Porcja& p) {
          if (wziete == n) {
            return false;
          }
          p.numer = wziete++;
          return true;
        },
        [](Porcja& p) {
          std::mt19937 losuj(static_cast<unsigned>(p.numer));
          std::this_thread::sleep_for(std::chrono::microseconds(losuj() % 300));
          p.wynik = static_cast<long long>(p.numer) * p.numer;
        },
        [&](Porcja& p) {
          oddane.push_back(p.wynik);
          return true;
        });
  }
};

std::vector<long long> kwadraty(int n) {
  std::vector<long long> wynik;
  for (int i = 0; i < n; ++i) {
    wynik.push_back(static_cast<long long>(i) * i);
  }
  return wynik;
}

TEST(WKolejnosci, OddajeWKolejnosciWzieciaPrzyKazdejLiczbieWatkow) {
  for (const unsigned watki : {1u, 2u, 3u, 8u}) {
    for (const std::size_t miejsc : {std::size_t{1}, std::size_t{2}, std::size_t{watki + 2}}) {
      Kwadraty k{200};
      EXPECT_TRUE(k(watki, miejsc));
      EXPECT_EQ(k.oddane, kwadraty(200)) << watki << " threads, " << miejsc << " slots";
    }
  }
}

// What comes before the taking runs on several threads at once, for the numbers of the chunks
// in turn, each in the slot that then takes that chunk.
TEST(WKolejnosci, CzytanieDajeNumerKazdejPorcji) {
  for (const unsigned watki : {1u, 2u, 3u, 8u}) {
    std::vector<Porcja> porcje(watki);
    std::atomic<int> naraz{0};
    std::atomic<int> najwiecej_naraz{0};
    int wziete = 0;
    std::vector<long long> oddane;
    EXPECT_TRUE(wKolejnosci(
        watki, porcje,
        [&](std::uint64_t numer, Porcja& p) {
          const int teraz = ++naraz;
          int bylo = najwiecej_naraz.load();
          while (teraz > bylo && !najwiecej_naraz.compare_exchange_weak(bylo, teraz)) {
          }
          std::mt19937 losuj(static_cast<unsigned>(numer));
          std::this_thread::sleep_for(std::chrono::microseconds(losuj() % 300));
          p.numer = static_cast<int>(numer);
          --naraz;
        },
        [&](Porcja& p) {
          EXPECT_EQ(p.numer, wziete) << watki << " threads";
          return wziete++ < 200;
        },
        [](Porcja& p) { p.wynik = static_cast<long long>(p.numer) * p.numer; },
        [&](Porcja& p) {
          oddane.push_back(p.wynik);
          return true;
        }));
    EXPECT_EQ(oddane, kwadraty(200)) << watki << " threads";
    EXPECT_LE(najwiecej_naraz.load(), static_cast<int>(watki));
    if (watki > 2) {
      EXPECT_GT(najwiecej_naraz.load(), 1) << "the reads never ran side by side";
    }
  }
}

TEST(WKolejnosci, NicDoWziecia) {
  for (const unsigned watki : {1u, 4u}) {
    Kwadraty k{0};
    EXPECT_TRUE(k(watki, 6));
    EXPECT_TRUE(k.oddane.empty());
  }
}

// A failed hand-on stops the taking: what was out is waited for, nothing after it is handed
// on, and the result says so.
TEST(WKolejnosci, OdmowaOddaniaKonczy) {
  for (const unsigned watki : {1u, 4u}) {
    std::vector<Porcja> porcje(6);
    int wziete = 0;
    std::vector<int> oddane;
    const bool dobrze = wKolejnosci(
        watki, porcje,
        [&](Porcja& p) {
          p.numer = wziete++;
          return wziete <= 1000;
        },
        [](Porcja&) {},
        [&](Porcja& p) {
          oddane.push_back(p.numer);
          return p.numer < 10;
        });
    EXPECT_FALSE(dobrze);
    EXPECT_EQ(oddane.size(), 11u) << watki << " threads";
    EXPECT_LT(wziete, 10 + 6 + 2) << watki << " threads took on after the refusal";
  }
}

// An exception of the processing ends the run once all threads have ended, and comes out of
// it; an exception of the taking too.
TEST(WKolejnosci, WyjatekWychodzi) {
  for (const unsigned watki : {1u, 4u}) {
    std::vector<Porcja> porcje(6);
    int wziete = 0;
    EXPECT_THROW(wKolejnosci(
                     watki, porcje,
                     [&](Porcja& p) {
                       p.numer = wziete++;
                       return wziete <= 100;
                     },
                     [](Porcja& p) {
                       if (p.numer == 37) {
                         throw std::runtime_error("37");
                       }
                     },
                     [](Porcja& p) { return p.numer < 37; }),
                 std::runtime_error);
    wziete = 0;
    EXPECT_THROW(wKolejnosci(
                     watki, porcje,
                     [&](Porcja& p) {
                       if (wziete == 20) {
                         throw std::runtime_error("20");
                       }
                       p.numer = wziete++;
                       return true;
                     },
                     [](Porcja&) {}, [](Porcja&) { return true; }),
                 std::runtime_error);
  }
}

TEST(WKolejnosci, WatkiMaszyny) {
  EXPECT_GE(watkiMaszyny(), 1u);
  EXPECT_LE(watkiMaszyny(), kMaksWatkow);
}

}  // namespace
}  // namespace zgniotek
