#include "common/porcje.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace zgniotek {
namespace {

struct Porcja {
  int numer = -1;
  long long wynik = 0;
};

// A run with nothing to do before a chunk is taken.
template <typename Wez, typename Przetworz, typename Oddaj>
bool bezCzytania(unsigned watki, std::vector<Porcja>& porcje, Wez&& wez, Przetworz&& przetworz,
                 Oddaj&& oddaj, const UruchomWatek& uruchom = system::watekBezSygnalow) {
  return wKolejnosci(
      watki, porcje, [](std::uint64_t, Porcja&) {}, wez, przetworz, oddaj, {}, uruchom);
}

// Numbers 0 to n - 1 taken in turn, each squared on a thread after a random pause, so
// that they finish out of order.
struct Kwadraty {
  int n;
  int wziete = 0;
  std::vector<long long> oddane{};

  bool operator()(unsigned watki, std::size_t miejsc,
                  const UruchomWatek& uruchom = system::watekBezSygnalow) {
    std::vector<Porcja> porcje(miejsc);
    return bezCzytania(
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
        },
        uruchom);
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
    std::atomic<bool> inny_zaczal{false};  // a read of another chunk has begun
    std::atomic<bool> inny_obok{false};    // and the first read saw it while it went on
    int wziete = 0;
    std::vector<long long> oddane;
    EXPECT_TRUE(wKolejnosci(
        watki, porcje,
        [&](std::uint64_t numer, Porcja& p) {
          const int teraz = ++naraz;
          int bylo = najwiecej_naraz.load();
          while (teraz > bylo && !najwiecej_naraz.compare_exchange_weak(bylo, teraz)) {
          }
          if (numer != 0) {
            inny_zaczal = true;
          } else if (watki > 1) {
            // The first read waits for another to begin beside it: a run that reads one
            // chunk at a time never lets one, and the wait ends with nothing seen.
            for (int i = 0; i < 10'000 && !inny_zaczal; ++i) {
              std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            inny_obok = inny_zaczal.load();
          }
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
    if (watki > 1) {
      EXPECT_TRUE(inny_obok.load()) << "the reads never ran side by side, " << watki << " threads";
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
    const bool dobrze = bezCzytania(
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
    EXPECT_THROW(bezCzytania(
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
    EXPECT_THROW(bezCzytania(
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

// The system gives fewer threads than asked, from the k-th on, by std::system_error or
// std::bad_alloc: the threads made do the work, or the calling thread alone, and the chunks
// come out as one thread gives them.
TEST(WKolejnosci, WatekKtoregoNieMoznaZrobic) {
  Kwadraty jeden{300};
  ASSERT_TRUE(jeden(1, 1));
  for (const bool brak_pamieci : {false, true}) {
    for (int k = 1; k <= 5; ++k) {
      int proby = 0;
      const UruchomWatek zawodny = [&](std::function<void()> praca) {
        if (++proby == k) {
          if (brak_pamieci) {
            throw std::bad_alloc();
          }
          throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        }
        return system::watekBezSygnalow(std::move(praca));
      };
      Kwadraty k_watkow{300};
      EXPECT_TRUE(k_watkow(4, 4, zawodny));
      EXPECT_EQ(k_watkow.oddane, jeden.oddane)
          << "thread " << k << (brak_pamieci ? ", no memory" : ", no thread");
    }
  }
}

// An exception of any of the four steps, at any chunk, ends the run and comes out once every
// thread has ended.
TEST(WKolejnosci, WyjatekKazdegoKroku) {
  for (const unsigned watki : {1u, 3u}) {
    for (int krok = 0; krok < 4; ++krok) {
      for (const int przy : {0, 1, 7}) {
        std::vector<Porcja> porcje(watki);
        int wziete = 0;
        const auto rzuc = [&](int ktory, int numer) {
          if (ktory == krok && numer == przy) {
            throw std::runtime_error("krok");
          }
        };
        EXPECT_THROW(wKolejnosci(
                         watki, porcje,
                         [&](std::uint64_t numer, Porcja&) { rzuc(0, static_cast<int>(numer)); },
                         [&](Porcja& p) {
                           p.numer = wziete++;
                           rzuc(1, p.numer);
                           return p.numer < 20;
                         },
                         [&](Porcja& p) { rzuc(2, p.numer); },
                         [&](Porcja& p) {
                           rzuc(3, p.numer);
                           return true;
                         }),
                     std::runtime_error)
            << watki << " threads, step " << krok << ", chunk " << przy;
      }
    }
  }
}

// The workers run with every signal blocked, so that handlers run on the calling thread; and
// only the calling thread waits and calls "while waiting".
TEST(WKolejnosci, SygnalyICzekanieTylkoNaWatkuWolajacym) {
  const std::thread::id wolajacy = std::this_thread::get_id();
  std::vector<Porcja> porcje(4);
  int wziete = 0;
  std::atomic<int> z_sygnalami{0};
  std::atomic<int> czekania_obce{0};
  std::atomic<int> czekania{0};
  EXPECT_TRUE(wKolejnosci(
      4, porcje, [](std::uint64_t, Porcja&) {},
      [&](Porcja& p) {
        p.numer = wziete++;
        return p.numer < 80;
      },
      [&](Porcja&) {
        sigset_t maska;
        pthread_sigmask(SIG_BLOCK, nullptr, &maska);
        for (const int sygnal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGTSTP, SIGCONT}) {
          if (sigismember(&maska, sygnal) != 1) {
            ++z_sygnalami;
          }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      },
      [](Porcja&) { return true; },
      [&] {
        ++czekania;
        if (std::this_thread::get_id() != wolajacy) {
          ++czekania_obce;
        }
      }));
  EXPECT_EQ(z_sygnalami.load(), 0);
  EXPECT_EQ(czekania_obce.load(), 0);
  EXPECT_GT(czekania.load(), 0) << "80 chunks of 5 ms on 4 threads take more than 50 ms";
}

// The scheduler's state of the thread `watek` of this process as the system shows it: 'R'
// running or ready to run, 'S' asleep, ...; '?' where it cannot be read.
char stanWatku(pid_t watek) {
  std::FILE* plik = std::fopen(("/proc/self/task/" + std::to_string(watek) + "/stat").c_str(), "r");
  if (plik == nullptr) {
    return '?';
  }
  char tekst[512] = {};
  const std::size_t ile = std::fread(tekst, 1, sizeof tekst - 1, plik);
  std::fclose(plik);
  // "tid (name) S ...": the name may hold anything, the state follows its last ')'.
  const std::string_view stan(tekst, ile);
  const std::size_t nawias = stan.rfind(')');
  return nawias == std::string_view::npos || nawias + 2 >= stan.size() ? '?' : stan[nawias + 2];
}

// A thread whose turn it is takes long (it lost its processor, or waits for the disk): the
// threads that wait for it fall asleep, rather than look on. The hand-on of chunk 20 waits
// until the system shows each other thread of the run asleep, all at once; were they to look
// on, it would wait to the end of its time.
TEST(WKolejnosci, CzekajacyZasypiaja) {
  std::mutex zamek;
  std::vector<pid_t> watki_runu;
  const UruchomWatek liczone = [&](std::function<void()> praca) {
    return system::watekBezSygnalow([&, praca = std::move(praca)] {
      {
        const std::lock_guard<std::mutex> blokada(zamek);
        watki_runu.push_back(gettid());
      }
      praca();
    });
  };
  std::vector<Porcja> porcje(4);
  int wziete = 0;
  std::vector<int> oddane;
  bool uspione = false;
  EXPECT_TRUE(bezCzytania(
      4, porcje,
      [&](Porcja& p) {
        p.numer = wziete++;
        return p.numer < 40;
      },
      [](Porcja&) {},
      [&](Porcja& p) {
        if (p.numer == 20) {
          const auto do_kiedy = std::chrono::steady_clock::now() + std::chrono::seconds(60);
          while (!uspione && std::chrono::steady_clock::now() < do_kiedy) {
            const std::lock_guard<std::mutex> blokada(zamek);
            uspione = watki_runu.size() == 4;
            for (const pid_t watek : watki_runu) {
              uspione = uspione && (watek == gettid() || stanWatku(watek) == 'S');
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
        }
        oddane.push_back(p.numer);
        return true;
      },
      liczone));
  EXPECT_TRUE(uspione) << "the threads waiting for chunk 20's hand-on never all slept";
  std::vector<int> po_kolei(40);
  for (int i = 0; i < 40; ++i) {
    po_kolei[static_cast<std::size_t>(i)] = i;
  }
  EXPECT_EQ(oddane, po_kolei);
}

// The hand-on of chunk 20 sleeps, long enough for the threads that wait for it to fall asleep,
// then stops the run, by refusing or by an exception: the sleepers are woken, the run ends,
// and nothing after chunk 20 is handed on.
TEST(WKolejnosci, StopBudziSpiacych) {
  for (const bool wyjatek : {false, true}) {
    std::vector<Porcja> porcje(4);
    int wziete = 0;
    std::vector<int> oddane;
    const auto uruchom = [&] {
      return bezCzytania(
          4, porcje,
          [&](Porcja& p) {
            p.numer = wziete++;
            return p.numer < 1000;
          },
          [](Porcja&) {},
          [&](Porcja& p) {
            oddane.push_back(p.numer);
            if (p.numer != 20) {
              return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (wyjatek) {
              throw std::runtime_error("20");
            }
            return false;
          });
    };
    if (wyjatek) {
      EXPECT_THROW(uruchom(), std::runtime_error);
    } else {
      EXPECT_FALSE(uruchom());
    }
    EXPECT_EQ(oddane.size(), 21u) << (wyjatek ? "an exception" : "a refusal");
    EXPECT_EQ(oddane.back(), 20) << (wyjatek ? "an exception" : "a refusal");
  }
}

// As many threads as the processors offer, up to kMaksWatkow, and one where the program has
// waited for a processor more than kZajetePowyzej of its time, or where the share is unknown
// as many as offered.
TEST(WatkiDla, JedenNaZajetychProcesorach) {
  struct Przypadek {
    const char* nazwa;
    unsigned procesory;
    double czekanie;
    unsigned watki;
  };
  for (const Przypadek& p : std::vector<Przypadek>{
           {"wolne", 4, 0.05, 4},
           {"nie_wiadomo", 4, -1, 4},
           {"na_granicy", 4, kZajetePowyzej, 4},
           {"zajete", 4, kZajetePowyzej + 0.01, 1},
           {"pelne", 15, 0.9, 1},
           {"ponad_najwiecej", 32, 0, kMaksWatkow},
           {"nie_wiadomo_ile_procesorow", 0, 0, 1},
       }) {
    EXPECT_EQ(watkiDla(p.procesory, p.czekanie), p.watki) << p.nazwa;
  }
}

// The share that the choice of threads reads, from Linux's text: the time waited for a
// processor over the time run and waited, not the other way round; none where the text has
// no such numbers.
TEST(UdzialCzekania, ZTekstuSchedstat) {
  struct Przypadek {
    const char* nazwa;
    const char* tekst;
    double udzial;
  };
  for (const Przypadek& p : std::vector<Przypadek>{
           {"bezczynny", "1000000 0 1\n", 0.0},
           {"czekal_trzy_czwarte", "1000 3000 7\n", 0.75},
           {"czekal_cwierc", "3000 1000 7\n", 0.25},
           {"duze_liczby", "18446744073 18446744073 9\n", 0.5},
           {"pusty", "", -1.0},
           {"jedna_liczba", "1000\n", -1.0},
           {"bez_czasu", "0 0 0\n", -1.0},
           {"nie_liczby", "abc def\n", -1.0},
       }) {
    EXPECT_DOUBLE_EQ(system::udzialCzekania(p.tekst), p.udzial) << p.nazwa;
  }
}

// A file gets no more threads than it has chunks: the others would only start and wait.
TEST(WatkiNaDlugosc, NieWiecejNizPorcji) {
  constexpr std::size_t kPorcja = 512;
  struct Przypadek {
    const char* nazwa;
    unsigned watki;
    std::uint64_t dlugosc;
    unsigned wynik;
  };
  for (const Przypadek& p : std::vector<Przypadek>{
           {"pusty", 8, 0, 1},
           {"bajt", 8, 1, 1},
           {"jedna_porcja", 8, kPorcja, 1},
           {"bajt_drugiej", 8, kPorcja + 1, 2},
           {"trzy_porcje", 8, 3 * kPorcja, 3},
           {"wiecej_porcji_niz_watkow", 4, 100 * kPorcja, 4},
           {"ponad_4_GiB", 8, std::uint64_t{5} << 32, 8},
           {"jeden_watek", 1, 100 * kPorcja, 1},
           {"zero_watkow", 0, 100 * kPorcja, 1},
       }) {
    EXPECT_EQ(watkiNaDlugosc(p.watki, p.dlugosc, kPorcja), p.wynik) << p.nazwa;
  }
}

// Linux says the share: a fraction of the time.
TEST(WatkiDla, CzekanieJestUdzialem) {
#ifdef __linux__
  const double czekanie = system::czekanieNaProcesor();
  EXPECT_GE(czekanie, 0.0);
  EXPECT_LE(czekanie, 1.0);
#else
  GTEST_SKIP() << "only Linux says how long a thread waited for a processor";
#endif
}

}  // namespace
}  // namespace zgniotek
