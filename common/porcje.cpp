#include "common/porcje.hpp"

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

#include "common/plik.hpp"
#include "common/system.hpp"
#include "common/system_plikow.hpp"

namespace zgniotek {

namespace {

// How long a thread looks on for its turn before it sleeps (1 ms): a thread woken from its
// sleep takes its turn late, and on the word list a look of 1 ms made a compression a quarter
// and a decompression a third faster than one of 50 us; 2 ms gained little more.
constexpr std::chrono::microseconds kPatrzenie{1000};
// A gap in a look at least this long (50 us, many times 64 pauses) means the system gave
// the thread's processor to another meanwhile.
constexpr std::chrono::microseconds kPrzerwa{50};
// Waits that sleep at once after a look that came to nothing (64): on a busy machine, where
// most would. With one busy loop on each of 2 or 4 cores, runs that looked on each time took
// 4 to 6 times as long as those that slept, and these as long as a run on one thread; on an
// idle machine they are as fast as those that look on each time.
constexpr int kBezPatrzenia = 64;

// Looks on until `licznik` has reached `numer`, for up to kPatrzenie: most turns come sooner
// than a sleeping thread wakes. Whether it has.
bool wypatruj(const std::atomic<std::uint64_t>& licznik, std::uint64_t numer) {
  if (licznik.load(std::memory_order_acquire) >= numer) {
    return true;
  }
  // The waits of this thread still to sleep at once, after a look that failed.
  thread_local int bez_patrzenia = 0;
  if (bez_patrzenia > 0) {
    --bez_patrzenia;
    return false;
  }
  auto ostatnio = std::chrono::steady_clock::now();
  const auto do_kiedy = ostatnio + kPatrzenie;
  for (int i = 1;; ++i) {
    system::chwila();
    if (licznik.load(std::memory_order_acquire) >= numer) {
      return true;
    }
    if (i % 64 == 0) {
      // A look that the system broke off, giving the processor to another, shows a busy
      // machine: there the thread whose turn it is needs the processor more, and a thread
      // that sleeps is woken sooner than one that looked on.
      const auto teraz = std::chrono::steady_clock::now();
      if (teraz >= do_kiedy || teraz - ostatnio >= kPrzerwa) {
        bez_patrzenia = kBezPatrzenia;
        return false;
      }
      ostatnio = teraz;
    }
  }
}

}  // namespace

std::thread watekSystemu(std::function<void()> praca) {
  return systemPlikow().uruchomWatek(std::move(praca));
}

unsigned watkiMaszyny() {
  static const double czekanie = system::czekanieNaProcesor();
  return watkiDla(system::procesory(), czekanie);
}

unsigned watkiNaPlik(const PlikDoOdczytu& plik, std::size_t porcja) {
  return plik.czytaWszedzie() ? watkiNaDlugosc(watkiMaszyny(), plik.dlugosc(), porcja)
                              : watkiMaszyny();
}

// A look pays only while the thread waited for runs on a processor of its own: with more
// threads than the run's processors it would take that thread's processor, until the system
// broke it off. Fuzzing on one core, with up to 8 threads, spent 38% of its time in looks.
void Tury::ustawWatki(std::size_t ile) {
  watkow_ = ile;
  const unsigned procesorow = system::procesory();  // 0 where the system cannot tell
  patrz_ = procesorow == 0 || ile <= procesorow;
}

// Waits until `licznik` has reached `numer`: looking on a moment, then asleep.
void Tury::doczekaj(const std::atomic<std::uint64_t>& licznik, std::uint64_t numer) {
  if (patrz_ ? wypatruj(licznik, numer) : licznik.load(std::memory_order_acquire) >= numer) {
    return;
  }
  std::unique_lock<std::mutex> blokada(zamek_);
  budziki_[numer % watkow_].wait(blokada,
                                 [&] { return licznik.load(std::memory_order_acquire) >= numer; });
}

// Moves `licznik` from `numer` on to the next and wakes who waits; a run that has ended or
// stopped keeps its counters where they let everyone go.
void Tury::przekaz(std::atomic<std::uint64_t>& licznik, std::uint64_t numer) {
  std::uint64_t oczekiwany = numer;
  licznik.compare_exchange_strong(oczekiwany, numer + 1, std::memory_order_acq_rel);
  obudz(numer + 1);
}

// Wakes the thread of the chunk `numer`, which may be waiting for the token just moved. The
// lock, taken and let go, orders the move before the look of a thread about to sleep.
void Tury::obudz(std::uint64_t numer) {
  { const std::lock_guard<std::mutex> blokada(zamek_); }
  budziki_[numer % watkow_].notify_all();
}

void Tury::obudzWszystkie() {
  { const std::lock_guard<std::mutex> blokada(zamek_); }
  for (std::condition_variable& budzik : budziki_) {
    budzik.notify_all();
  }
}

bool Tury::czekajNaWziecie(std::uint64_t numer) {
  doczekaj(wziete_, numer);
  return !poKoncu(numer);
}

void Tury::wzieta(std::uint64_t numer) {
  przekaz(wziete_, numer);
}

void Tury::bezPorcji(std::uint64_t numer) {
  std::uint64_t koniec = koniec_.load(std::memory_order_acquire);
  while (numer < koniec && !koniec_.compare_exchange_weak(koniec, numer)) {
  }
  wziete_.store(kWszystkie, std::memory_order_release);
  obudzWszystkie();
}

bool Tury::czekajNaOddanie(std::uint64_t numer) {
  doczekaj(oddane_, numer);
  return !zatrzymana();
}

void Tury::oddana(std::uint64_t numer) {
  przekaz(oddane_, numer);
}

void Tury::zatrzymaj(std::exception_ptr blad) {
  {
    const std::lock_guard<std::mutex> blokada(zamek_);
    if (blad && !blad_) {
      blad_ = std::move(blad);
    }
    stop_.store(true, std::memory_order_release);
    wziete_.store(kWszystkie, std::memory_order_release);
    oddane_.store(kWszystkie, std::memory_order_release);
  }
  obudzWszystkie();
}

std::exception_ptr Tury::blad() const {
  const std::lock_guard<std::mutex> blokada(zamek_);
  return blad_;
}

WatkiPorcji::~WatkiPorcji() {
  if (!zaczete_) {
    // Made but never let begin (an exception on the way): they find the run stopped.
    tury_.zatrzymaj();
    pozwol(watki_.size());
  }
  for (std::thread& watek : watki_) {
    watek.join();
  }
}

bool WatkiPorcji::dodaj(std::function<void(std::size_t, std::size_t)> praca) {
  const std::size_t ktory = watki_.size();
  try {
    watki_.reserve(ktory + 1);
    watki_.push_back(uruchom_([this, ktory, praca = std::move(praca)] {
      std::size_t ile = 0;
      {
        std::unique_lock<std::mutex> blokada(zamek_);
        start_.wait(blokada, [this] { return zrobione_ != 0; });
        ile = zrobione_;
      }
      praca(ktory, ile);
      skonczyl();
    }));
  } catch (const std::system_error&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void WatkiPorcji::pozwol(std::size_t ile) {
  tury_.ustawWatki(ile);
  {
    const std::lock_guard<std::mutex> blokada(zamek_);
    zrobione_ = ile;
  }
  start_.notify_all();
}

void WatkiPorcji::zacznijICzekaj(const std::function<void()>& czekajac) {
  zaczete_ = true;
  pozwol(watki_.size());
  std::unique_lock<std::mutex> blokada(zamek_);
  while (!koniec_.wait_for(blokada, std::chrono::milliseconds(kPilnujCoMs),
                           [this] { return skonczone_ == watki_.size(); })) {
    if (czekajac) {
      blokada.unlock();
      czekajac();
      blokada.lock();
    }
  }
}

void WatkiPorcji::skonczyl() {
  const std::lock_guard<std::mutex> blokada(zamek_);
  ++skonczone_;
  koniec_.notify_one();
}

}  // namespace zgniotek
