// Chunks in order: the calling thread takes chunks of a file one after another, worker
// threads process them, each in a slot of its own whose buffers are reused, and one more
// thread hands the processed chunks on in the order they were taken, so that the reads of
// one chunk and the writes of another go on at once. The processing is a pure function of
// its chunk. Every thread but the calling one blocks all signals, so a signal handler only
// ever runs on the calling thread; the file objects keep any error for it to report.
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
// in the order taken (false: stop) on one more thread. With one thread all three run here,
// one chunk at a time. A slot is taken again only once its chunk has been handed on. Returns false
// when `oddaj` stopped it; an exception thrown by `przetworz` comes out here once every thread has
// ended.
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
  std::condition_variable jest_praca;    // a chunk waits for a thread, or the end has come
  std::condition_variable jest_gotowa;   // a chunk is processed, or all are taken
  std::condition_variable jest_miejsce;  // a slot is free again, or the work stops
  std::deque<std::size_t> kolejka;       // slots taken and not yet processed
  std::vector<char> gotowe(porcje.size(), false);  // slots processed and not yet handed on
  std::size_t wziete = 0;
  std::size_t oddane = 0;
  bool wszystkie_wziete = false;
  bool dalej = true;  // false once `oddaj` has refused
  bool koniec = false;
  std::exception_ptr blad;

  // The threads end and are joined on every way out, an exception of `wez` too: then the
  // chunks still out are only waited for.
  struct Watki {
    std::mutex& zamek;
    std::condition_variable& jest_praca;
    std::condition_variable& jest_gotowa;
    bool& wszystkie_wziete;
    bool& dalej;
    bool& koniec;
    std::thread oddajacy{};
    std::vector<std::thread> pracownicy{};
    void zakoncz(bool przerwij) {
      {
        const std::lock_guard<std::mutex> blokada(zamek);
        wszystkie_wziete = true;
        dalej = dalej && !przerwij;
        jest_gotowa.notify_all();
      }
      if (oddajacy.joinable()) {
        oddajacy.join();
      }
    }
    ~Watki() {
      zakoncz(true);
      {
        const std::lock_guard<std::mutex> blokada(zamek);
        koniec = true;
        jest_praca.notify_all();
      }
      for (std::thread& watek : pracownicy) {
        watek.join();
      }
    }
  } watki_{zamek, jest_praca, jest_gotowa, wszystkie_wziete, dalej, koniec};
  watki_.pracownicy.reserve(watki);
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
          jest_gotowa.notify_all();
        }
      });
    } catch (const std::system_error&) {
      break;
    }
    watki_.pracownicy.push_back(std::move(watek));
  }
  // The chunks are handed on by a thread of their own, so that the writes of one chunk and
  // the reads of the next go on at once.
  if (!watki_.pracownicy.empty()) {
    try {
      watki_.oddajacy = system::watekBezSygnalow([&] {
        std::unique_lock<std::mutex> blokada(zamek);
        for (;;) {
          jest_gotowa.wait(blokada, [&] {
            return (oddane < wziete && gotowe[oddane % porcje.size()] != 0) ||
                   (wszystkie_wziete && oddane == wziete);
          });
          if (oddane == wziete) {
            return;
          }
          const std::size_t miejsce = oddane % porcje.size();
          gotowe[miejsce] = false;
          bool dobrze = dalej && !blad;
          blokada.unlock();
          if (dobrze) {
            try {
              dobrze = oddaj(porcje[miejsce]);
            } catch (...) {
              blokada.lock();
              blad = blad ? blad : std::current_exception();
              blokada.unlock();
              dobrze = false;
            }
          }
          blokada.lock();
          dalej = dalej && dobrze;
          ++oddane;
          jest_miejsce.notify_one();
        }
      });
    } catch (const std::system_error&) {
    }
  }
  if (!watki_.oddajacy.joinable()) {
    watki_.zakoncz(false);
    return po_kolei();
  }

  for (;;) {
    std::size_t miejsce = 0;
    {
      std::unique_lock<std::mutex> blokada(zamek);
      jest_miejsce.wait(blokada, [&] { return !dalej || blad || wziete - oddane < porcje.size(); });
      if (!dalej || blad) {
        break;
      }
      miejsce = wziete % porcje.size();
    }
    if (!wez(porcje[miejsce])) {
      break;
    }
    const std::lock_guard<std::mutex> blokada(zamek);
    kolejka.push_back(miejsce);
    ++wziete;
    jest_praca.notify_one();
  }
  watki_.zakoncz(false);
  if (blad) {
    std::rethrow_exception(blad);
  }
  return dalej;
}

}  // namespace zgniotek
