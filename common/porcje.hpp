// Chunks in order: threads take the chunks of a file one after another, each into a slot of
// its own whose buffers are reused, process them side by side and hand them on in the order
// they were taken, so that the reads of one chunk, the processing of others and the writes of
// another go on at once. The processing of a chunk touches its slot, and what the caller
// shares between chunks only under its own lock (the census, the byte values met so far).
//
// The threads pass two tokens round a ring: the i-th of n threads owns the chunks i, i + n,
// i + 2n, ...; it takes its chunk when the token of taking comes to it, passes that token on,
// processes the chunk, and hands it on when the token of handing on comes to it. A thread
// waiting for a token looks on for a moment, then sleeps until a token moves; after a look
// that came to nothing (or that the system broke off to run another), as on a busy machine,
// its next waits sleep at once: there the thread whose turn it is needs a processor more
// than it does. Every thread
// but the calling one blocks all signals, so a signal handler only ever runs on the calling
// thread, which waits; the file objects keep any error for it to report.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "common/kawalki.hpp"
#include "common/system.hpp"

namespace zgniotek {

// Threads that process chunks at the most (8): more than one file's reads and writes keep
// busy.
constexpr unsigned kMaksWatkow = 8;

// Milliseconds between two calls of the calling thread's "while waiting" (50).
constexpr int kPilnujCoMs = 50;

// Bytes of a file in one chunk (512 KiB): its slot holds it and what it comes to, and the
// slots of all threads stay within a few tens of megabytes.
constexpr std::size_t kBajtowPorcji = std::size_t{512} << 10;

// The share of the time the program has waited for a processor, from its start until it first
// chooses its threads, above which its processors count as busy (0.4). Measured beside busy
// loops on the run's cores: 0 to 0.12 alone, 0.48 to 0.72 beside one loop on each core, 0.60
// to 0.89 beside two. There every hand-on between threads waited milliseconds for a processor:
// beside two loops all threads took up to twice the time of one thread, beside one from 0.75
// to 1.13 of it.
constexpr double kZajetePowyzej = 0.4;

// Threads for a processor that offers `procesory` and on which the program has waited for a
// processor the share `czekanie` of its time: 1 to kMaksWatkow, and 1 where the processors
// are busy.
constexpr unsigned watkiDla(unsigned procesory, double czekanie) {
  return czekanie > kZajetePowyzej ? 1u : std::clamp(procesory, 1u, kMaksWatkow);
}

// Threads for this machine, as watkiDla() chooses them, the share judged once, the first time:
// later the calling thread mostly sleeps, and a thread that often wakes waits a while for its
// processor even on an idle machine.
unsigned watkiMaszyny();

// Threads for a file of `dlugosc` bytes taken in chunks of `porcja`, of the `watki` the machine
// gives: no more than the file has chunks, as a thread without one costs its start, its slot
// and its waits, and gains nothing.
constexpr unsigned watkiNaDlugosc(unsigned watki, std::uint64_t dlugosc, std::size_t porcja) {
  const std::uint64_t porcji = dlugosc / porcja + (dlugosc % porcja != 0 ? 1 : 0);
  return static_cast<unsigned>(std::clamp<std::uint64_t>(porcji, 1, std::max(watki, 1u)));
}

// Threads for the file `plik`, taken in chunks of `porcja`: watkiMaszyny(), no more than the
// chunks of its length where that is known (a file read at any offset).
unsigned watkiNaPlik(const PlikDoOdczytu& plik, std::size_t porcja);

// The two tokens of a run and its end, shared by its threads. A chunk's turn of taking comes
// once the chunk before has been taken, its turn of handing on once the chunk before has been
// handed on; a run that stops (a refused hand-on, an exception) or ends (no chunk left) lets
// every waiting thread go.
class Tury {
 public:
  // Waits for the turn of taking the chunk `numer`; false when the run has stopped or ended
  // before it.
  bool czekajNaWziecie(std::uint64_t numer);
  // The chunk `numer` has been taken: the turn goes to the next.
  void wzieta(std::uint64_t numer);
  // There is no chunk `numer`: the run ends there.
  void bezPorcji(std::uint64_t numer);
  // Waits for the turn of handing on the chunk `numer`; false when the run has stopped.
  bool czekajNaOddanie(std::uint64_t numer);
  // The chunk `numer` has been handed on: the turn goes to the next.
  void oddana(std::uint64_t numer);

  // Stops the run: every thread ends as soon as it looks. With an exception, the first one
  // is kept for the caller.
  void zatrzymaj(std::exception_ptr blad = nullptr);
  bool zatrzymana() const { return stop_.load(std::memory_order_acquire); }
  // Whether the chunk `numer` is past the run's end or its stop.
  bool poKoncu(std::uint64_t numer) const {
    return zatrzymana() || numer >= koniec_.load(std::memory_order_acquire);
  }
  std::exception_ptr blad() const;
  // The run has `ile` threads (1 to kMaksWatkow), the i-th of which takes the chunks i, i + n,
  // ...: a moved token wakes the one thread whose turn it may be. Before they begin.
  void ustawWatki(std::size_t ile);

 private:
  static constexpr std::uint64_t kWszystkie = std::numeric_limits<std::uint64_t>::max();

  void doczekaj(const std::atomic<std::uint64_t>& licznik, std::uint64_t numer);
  void przekaz(std::atomic<std::uint64_t>& licznik, std::uint64_t numer);
  void obudz(std::uint64_t numer);
  void obudzWszystkie();

  std::atomic<std::uint64_t> wziete_{0};           // chunks taken: the number of the next to take
  std::atomic<std::uint64_t> oddane_{0};           // chunks handed on
  std::atomic<std::uint64_t> koniec_{kWszystkie};  // the first chunk that is not there
  std::atomic<bool> stop_{false};
  mutable std::mutex zamek_;
  std::size_t watkow_ = 1;
  bool patrz_ = true;  // whether a wait looks on before it sleeps
  // For each thread: a token it may wait for has moved, or the run has stopped.
  std::array<std::condition_variable, kMaksWatkow> budziki_;
  std::exception_ptr blad_;
};

// How a run starts a thread that runs the given work: through the run's calls of the system
// (watekSystemu()), or a test's, which may fail as the system can (std::system_error,
// std::bad_alloc).
using UruchomWatek = std::function<std::thread(std::function<void()>)>;

// A thread started by the calls of the system in use (systemPlikow().uruchomWatek()).
std::thread watekSystemu(std::function<void()> praca);

// The worker threads of a run, ended on every path: once it is left, the run stops if it has
// not ended and every thread is joined. The threads wait until all are made, so that each
// knows how many there are.
class WatkiPorcji {
 public:
  // The threads are started by `uruchom`.
  WatkiPorcji(Tury& tury, UruchomWatek uruchom) : tury_(tury), uruchom_(std::move(uruchom)) {}
  ~WatkiPorcji();
  WatkiPorcji(const WatkiPorcji&) = delete;
  WatkiPorcji& operator=(const WatkiPorcji&) = delete;

  // Makes one more thread that runs `praca(ktory, ile)` once all are made: it is the ktory-th
  // of ile. False where the system gives no more threads (nor the memory to make one).
  bool dodaj(std::function<void(std::size_t ktory, std::size_t ile)> praca);
  // Lets the threads made begin, and waits until all have ended, calling `czekajac` every
  // kPilnujCoMs milliseconds meanwhile.
  void zacznijICzekaj(const std::function<void()>& czekajac);
  std::size_t ile() const { return watki_.size(); }

 private:
  void pozwol(std::size_t ile);
  void skonczyl();

  Tury& tury_;
  UruchomWatek uruchom_;
  std::vector<std::thread> watki_;
  std::mutex zamek_;
  std::size_t zrobione_ = 0;  // 0 until the threads may begin: how many there are
  std::condition_variable start_;
  std::condition_variable koniec_;
  std::size_t skonczone_ = 0;
  bool zaczete_ = false;
};

// Takes chunks one after another with `wez(porcja)` (false: none is left), processes each with
// `przetworz(porcja)` and hands it to `oddaj(porcja)` in the order taken (false: stop), on
// `watki` threads, each with a slot of its own in `porcje` (as many as there are slots at the
// most). `czytaj(numer, porcja)` runs before the chunk `numer` (0 for the first) is taken, on
// several threads at once. With one thread, or where no thread can be made, all of it runs
// here, one chunk at a time; otherwise this thread calls `czekajac()` every kPilnujCoMs
// milliseconds while it waits. Returns false when `oddaj` stopped it; an exception thrown by
// any of them comes out here once every thread has ended. The threads are started by
// `uruchom`: the system's way, or a test's.
template <typename Porcja, typename Czytaj, typename Wez, typename Przetworz, typename Oddaj>
bool wKolejnosci(unsigned watki, std::vector<Porcja>& porcje, Czytaj&& czytaj, Wez&& wez,
                 Przetworz&& przetworz, Oddaj&& oddaj, const std::function<void()>& czekajac = {},
                 const UruchomWatek& uruchom = watekSystemu) {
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
  const std::size_t chciane = std::min<std::size_t>(watki, porcje.size());
  if (chciane <= 1) {
    return po_kolei();
  }

  Tury tury;
  // The ktory-th of ile threads, with its slot: its chunks in their turns, until the run
  // ends or stops.
  const auto praca = [&](std::size_t ktory, std::size_t ile) {
    Porcja& porcja = porcje[ktory];
    try {
      for (std::uint64_t numer = ktory; !tury.poKoncu(numer); numer += ile) {
        czytaj(numer, porcja);
        if (!tury.czekajNaWziecie(numer)) {
          return;
        }
        if (!wez(porcja)) {
          tury.bezPorcji(numer);
          return;
        }
        tury.wzieta(numer);
        przetworz(porcja);
        if (!tury.czekajNaOddanie(numer)) {
          return;
        }
        if (!oddaj(porcja)) {
          tury.zatrzymaj();
          return;
        }
        tury.oddana(numer);
      }
    } catch (...) {
      tury.zatrzymaj(std::current_exception());
    }
  };
  {
    WatkiPorcji robocze(tury, uruchom);
    while (robocze.ile() < chciane && robocze.dodaj(praca)) {
    }
    if (robocze.ile() == 0) {
      return po_kolei();
    }
    robocze.zacznijICzekaj(czekajac);
  }
  if (tury.blad()) {
    std::rethrow_exception(tury.blad());
  }
  return !tury.zatrzymana();
}

// The runs of whole pieces that `czytnik` reads, each block into a slot of `porcje` (with the
// members `Blok blok` and `std::string_view dane`, the run in it), on as many threads as there
// are slots: the blocks are read side by side, their runs taken in turn, processed with
// `przetworz(porcja)` and handed on in order with `oddaj(porcja)` (false: stop).
template <typename Porcja, typename Przetworz, typename Oddaj>
bool poBlokach(CzytnikKawalkow& czytnik, std::vector<Porcja>& porcje, Przetworz&& przetworz,
               Oddaj&& oddaj, const std::function<void()>& czekajac = {}) {
  return wKolejnosci(
      static_cast<unsigned>(porcje.size()), porcje,
      [&](std::uint64_t numer, Porcja& p) { czytnik.czytajBlok(numer, p.blok); },
      [&](Porcja& p) { return czytnik.wezBlok(p.blok, p.dane); }, przetworz, oddaj, czekajac);
}

}  // namespace zgniotek
