// Chunks in order: the calling thread takes chunks of a file one after another, worker
// threads process them, each in a slot of its own whose buffers are reused, and the calling
// thread hands the processed chunks on in the order it took them. The processing is a pure
// function of its chunk; taking and handing on (the file's reads and writes) stay on the
// calling thread, so signals and errors are met where they are without threads.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "common/system.hpp"

namespace zgniotek {

// Threads that process chunks at the most (8): more than the reads and writes of the one
// calling thread keep busy.
constexpr unsigned kMaksWatkow = 8;

// Bytes of a file in one chunk (512 KiB): its slot holds it and what it comes to, and the
// slots of all threads stay within a few tens of megabytes.
constexpr std::size_t kBajtowPorcji = std::size_t{512} << 10;

// Threads for this machine: as many as its processor offers, 1 to kMaksWatkow.
unsigned watkiMaszyny();

// Takes chunks with `wez(porcja)` into the slots `porcje` (false: none is left), processes
// each with `przetworz(porcja)` on one of `watki` threads, and hands it to `oddaj(porcja)`
// in the order taken (false: stop). With one thread all three run here, one chunk at a
// time. A slot is taken again only once its chunk has been handed on. Returns false when
// `oddaj` stopped it; an exception thrown by `przetworz` comes out here once every thread
// has ended.
template <typename Porcja, typename Wez, typename Przetworz, typename Oddaj>
bool wKolejnosci(unsigned watki, std::vector<Porcja>& porcje, Wez&& wez, Przetworz&& przetworz,
                 Oddaj&& oddaj) {
  const auto po_kolei = [&] {
    Porcja& porcja = porcje.at(0);
    while (wez(porcja)) {
      przetworz(porcja);
      if (!oddaj(porcja)) {
        return false;
      }
    }
    return true;
  };
  if (watki <= 1 || porcje.size() < 2) {
    return po_kolei();
  }

  std::mutex zamek;
  std::condition_variable jest_praca;
  std::condition_variable jest_gotowa;
  std::deque<std::size_t> kolejka;                 // slots taken and not yet processed
  std::vector<char> gotowe(porcje.size(), false);  // slots processed and not yet handed on
  bool koniec = false;
  std::exception_ptr blad;

  // The threads end and are joined on every way out, an exception of `wez` or `oddaj` too.
  struct Pracownicy {
    std::mutex& zamek;
    std::condition_variable& jest_praca;
    bool& koniec;
    std::vector<std::thread> watki{};
    ~Pracownicy() {
      {
        const std::lock_guard<std::mutex> blokada(zamek);
        koniec = true;
        jest_praca.notify_all();
      }
      for (std::thread& watek : watki) {
        watek.join();
      }
    }
  } pracownicy{zamek, jest_praca, koniec};
  pracownicy.watki.reserve(watki);
  for (unsigned i = 0; i < watki; ++i) {
    // Where the system gives fewer threads, those it gave do the work, or this one alone.
    std::thread watek;
    try {
      watek = system::watekBezSygnalow([&] {
        std::unique_lock<std::mutex> blokada(zamek);
        for (;;) {
          jest_praca.wait(blokada, [&] { return koniec || !kolejka.empty(); });
          if (kolejka.empty()) {
            return;
          }
          const std::size_t miejsce = kolejka.front();
          kolejka.pop_front();
          blokada.unlock();
          try {
            przetworz(porcje[miejsce]);
          } catch (...) {
            blokada.lock();
            blad = blad ? blad : std::current_exception();
            blokada.unlock();
          }
          blokada.lock();
          gotowe[miejsce] = true;
          jest_gotowa.notify_one();
        }
      });
    } catch (const std::system_error&) {
      break;
    }
    pracownicy.watki.push_back(std::move(watek));
  }
  if (pracownicy.watki.empty()) {
    return po_kolei();
  }

  std::size_t wziete = 0;
  std::size_t oddane = 0;
  bool dalej = true;
  bool sa_porcje = true;
  while (true) {
    while (dalej && sa_porcje && wziete - oddane < porcje.size()) {
      const std::size_t miejsce = wziete % porcje.size();
      sa_porcje = wez(porcje[miejsce]);
      if (sa_porcje) {
        const std::lock_guard<std::mutex> blokada(zamek);
        kolejka.push_back(miejsce);
        ++wziete;
        jest_praca.notify_one();
      }
    }
    if (oddane == wziete) {
      break;
    }
    const std::size_t miejsce = oddane % porcje.size();
    {
      std::unique_lock<std::mutex> blokada(zamek);
      jest_gotowa.wait(blokada, [&] { return gotowe[miejsce] != 0; });
      gotowe[miejsce] = false;
      dalej = dalej && !blad;
    }
    // After a stop the chunks still out are only waited for.
    dalej = dalej && oddaj(porcje[miejsce]);
    ++oddane;
  }

  if (blad) {
    std::rethrow_exception(blad);
  }
  return dalej;
}

}  // namespace zgniotek
