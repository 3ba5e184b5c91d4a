// Chunks in order: threads take the chunks of a file one after another, each into a slot of
// its own whose buffers are reused, process them side by side and hand them on in the order
// they were taken, each thread its own chunk, so that the reads of one chunk, the processing
// of others and the writes of another go on at once. The processing is a pure function of
// its chunk. Every thread but the calling one blocks all signals, so a signal handler only
// ever runs on the calling thread, which waits; the file objects keep any error for it to
// report.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "common/postep.hpp"
#include "common/system.hpp"

namespace zgniotek {

// Threads that process chunks at the most (8): more than one file's reads and writes keep
// busy.
constexpr unsigned kMaksWatkow = 8;

// Milliseconds between two looks of the waiting calling thread at the progress line (50).
constexpr int kPilnujCoMs = 50;

// Times a thread looks at a turn it waits for before it sleeps (4000, about a hundred
// microseconds): a sleeping thread wakes late, and most turns come sooner.
constexpr int kObrotowCzekania = 4000;

// Microseconds before the turn before is due to end at which a thread stops sleeping and
// looks for it (40): about the time a sleeping thread takes to wake.
constexpr int kBudzenieUs = 40;

// Bytes of a file in one chunk (512 KiB): its slot holds it and what it comes to, and the
// slots of all threads stay within a few tens of megabytes.
constexpr std::size_t kBajtowPorcji = std::size_t{512} << 10;

// Threads for this machine: as many as its processor offers, 1 to kMaksWatkow.
unsigned watkiMaszyny();

// One of the turns that the chunks take in order: how many have begun it and how many have
// ended it. Changed under the lock of wKolejnosci(); the thread whose turn is next watches
// the end without it.
struct Kolej {
  std::uint64_t zaczete = 0;
  std::atomic<std::uint64_t> skonczone{0};
  std::chrono::steady_clock::time_point od{};  // when the turn under way began
  std::chrono::steady_clock::duration trwa{};  // how long a turn takes, as the last ones went
};

// Takes chunks one after another with `wez(porcja)` (false: none is left), processes each with
// `przetworz(porcja)` and hands it to `oddaj(porcja)` in the order taken (false: stop), on
// `watki` threads, each with a slot of its own in `porcje` (as many as there are slots at the
// most). A thread takes the next chunk into its slot once the chunk before has been taken,
// processes it while the others take, process and hand on theirs, and hands it on once the
// chunk before has been handed on, then takes another: the reads of a chunk, its processing
// and its writes run on one processor, on data in its own cache. `czytaj(numer, porcja)`
// runs before the chunk `numer` (0 for the first) is taken, on several threads at once.
// With one thread all of it runs here, one chunk at a time; meanwhile the calling thread
// keeps the progress line. Returns false when `oddaj` stopped it; an exception thrown by any
// of them comes out here once every thread has ended.
template <typename Porcja, typename Czytaj, typename Wez, typename Przetworz, typename Oddaj>
bool wKolejnosci(unsigned watki, std::vector<Porcja>& porcje, Czytaj&& czytaj, Wez&& wez,
                 Przetworz&& przetworz, Oddaj&& oddaj) {
  const auto po_kolei = [&] {
    Porcja& porcja = porcje.at(0);
    for (std::uint64_t numer = 0;; ++numer) {
      czytaj(numer, porcja);
      if (!wez(porcja)) {
        return true;
      }
      przetworz(porcja);
      if (!oddaj(porcja)) {
        return false;
      }
    }
  };
  if (watki <= 1 || porcje.size() < 2) {
    return po_kolei();
  }

  // The threads that could be made, the i-th taking the chunks i, i + n, i + 2n, ..., so
  // that the thread of the next chunk is known and woken in time.
  struct Watek {
    std::thread watek{};
    std::condition_variable budzik{};  // its turn has come, or is about to
  };
  std::vector<Watek> watki_(std::min<std::size_t>(watki, porcje.size()));
  std::mutex zamek;
  std::condition_variable skonczyl;   // a thread has ended
  Kolej wziecie;                      // the turns of taking
  Kolej oddanie;                      // the turns of handing on
  std::uint64_t koniec = UINT64_MAX;  // the number of the chunk that found none left
  bool dalej = true;                  // false once `oddaj` has refused, or on an exception
  std::size_t ile = 0;                // threads made
  bool zaczac = false;                // all threads are made: their number is known
  std::size_t pracuje = 0;            // threads that have not ended
  std::exception_ptr blad;

  const auto obudzWszystkie = [&] {
    for (Watek& w : watki_) {
      w.budzik.notify_one();
    }
  };
  // Runs `krok` outside the lock; an exception stops the work and is kept for the caller.
  const auto bezpiecznie = [&](std::unique_lock<std::mutex>& blokada, auto&& krok) {
    blokada.unlock();
    bool dobrze = false;
    try {
      dobrze = krok();
    } catch (...) {
      blokada.lock();
      blad = blad ? blad : std::current_exception();
      dalej = false;
      obudzWszystkie();
      return false;
    }
    blokada.lock();
    return dobrze;
  };
  const auto praca = [&](std::size_t ktory) {
    std::unique_lock<std::mutex> blokada(zamek);
    watki_[ktory].budzik.wait(blokada, [&] { return zaczac; });
    Porcja& porcja = porcje[ktory];
    std::condition_variable& budzik = watki_[ktory].budzik;
    std::condition_variable& nastepny = watki_[(ktory + 1) % ile].budzik;
    // Waits for the turn of the chunk `numer`, holding the lock when it returns: asleep
    // until the chunk before has begun its turn and again until that turn is about to end,
    // then looking on without the lock until it ends, since a thread woken from its sleep
    // takes its turn late. True when the turn has come, false when the chunk is not to be
    // taken or handed on.
    const auto czekaj = [&](Kolej& kolej, std::uint64_t numer) {
      const auto pominieta = [&] { return !dalej || numer >= koniec; };
      budzik.wait(blokada, [&] { return pominieta() || kolej.zaczete >= numer; });
      if (pominieta()) {
        return false;
      }
      const auto doczekana = [&] { return pominieta() || kolej.skonczone == numer; };
      // Asleep again until the turn before is about to end, as the turns before went.
      budzik.wait_until(blokada, kolej.od + kolej.trwa - std::chrono::microseconds(kBudzenieUs),
                        doczekana);
      if (kolej.skonczone.load(std::memory_order_relaxed) != numer) {
        blokada.unlock();
        for (int i = 0;
             i < kObrotowCzekania && kolej.skonczone.load(std::memory_order_acquire) != numer;
             ++i) {
          system::chwila();
        }
        blokada.lock();
        budzik.wait(blokada, doczekana);
      }
      if (pominieta()) {
        return false;
      }
      kolej.zaczete = numer + 1;
      kolej.od = std::chrono::steady_clock::now();
      nastepny.notify_one();
      return true;
    };
    const auto skoncz = [&](Kolej& kolej, std::uint64_t numer) {
      kolej.skonczone.store(numer + 1, std::memory_order_release);
      kolej.trwa = (3 * kolej.trwa + (std::chrono::steady_clock::now() - kolej.od)) / 4;
      nastepny.notify_one();
    };
    for (std::uint64_t numer = ktory; dalej && numer < koniec; numer += ile) {
      bezpiecznie(blokada, [&] {
        czytaj(numer, porcja);
        return true;
      });
      if (!czekaj(wziecie, numer)) {
        continue;
      }
      if (!bezpiecznie(blokada, [&] { return wez(porcja); })) {
        koniec = std::min(koniec, numer);
        obudzWszystkie();
      }
      skoncz(wziecie, numer);
      if (numer >= koniec ||
          !bezpiecznie(blokada,
                       [&] {
                         przetworz(porcja);
                         return true;
                       }) ||
          !czekaj(oddanie, numer)) {
        continue;
      }
      if (!bezpiecznie(blokada, [&] { return oddaj(porcja); })) {
        dalej = false;
        obudzWszystkie();
      }
      skoncz(oddanie, numer);
    }
    --pracuje;
    skonczyl.notify_all();
  };

  {
    const std::lock_guard<std::mutex> blokada(zamek);
    for (; ile < watki_.size(); ++ile) {
      // Where the system gives fewer threads, those it gave do the work, or this one alone.
      try {
        watki_[ile].watek = system::watekBezSygnalow([&praca, ile] { praca(ile); });
      } catch (const std::system_error&) {
        break;
      }
    }
    pracuje = ile;
    zaczac = true;
    obudzWszystkie();
  }
  if (ile == 0) {
    return po_kolei();
  }
  {
    std::unique_lock<std::mutex> blokada(zamek);
    while (pracuje != 0) {
      skonczyl.wait_for(blokada, std::chrono::milliseconds(kPilnujCoMs));
      blokada.unlock();
      Postep::pilnuj();
      blokada.lock();
    }
  }
  for (Watek& w : watki_) {
    if (w.watek.joinable()) {
      w.watek.join();
    }
  }
  if (blad) {
    std::rethrow_exception(blad);
  }
  return dalej;
}

// The same, with nothing to do before a chunk is taken.
template <typename Porcja, typename Wez, typename Przetworz, typename Oddaj>
bool wKolejnosci(unsigned watki, std::vector<Porcja>& porcje, Wez&& wez, Przetworz&& przetworz,
                 Oddaj&& oddaj) {
  return wKolejnosci(
      watki, porcje, [](std::uint64_t, Porcja&) {}, std::forward<Wez>(wez),
      std::forward<Przetworz>(przetworz), std::forward<Oddaj>(oddaj));
}

}  // namespace zgniotek
