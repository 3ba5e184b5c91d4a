// The system's calls for the file objects, each of which a test can fail in memory, at any
// step: before every call the test's `awaria` is asked, with the call's kind and its number
// among all the calls made through it (from 1); a failure it gives back is the call's result,
// and the call is not made.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "common/blad.hpp"
#include "common/system_plikow.hpp"

namespace zgniotek::test {

// Passes each file operation through one gate, `przed`, and then on to the real system with its
// arguments unchanged, so code under test does real file work until a chosen call fails. The
// gate's lock covers the numbering and the question to `awaria`, not the real call, so calls from
// several threads can still overlap in the system. A failed call takes a number like any other.
// Set `awaria` before other threads start making calls, because assigning it is not guarded by the
// lock.
class SystemZAwaria : public SystemPlikow {
 public:
  // Called on the thread that makes the call, one call at a time; nothing fails without it.
  std::function<Blad(Wywolanie, int numer)> awaria;

  // Calls made so far.
  int wywolania() const { return wywolania_.load(); }

  ZBledem<bool> istnieje(const char* nazwa) override {
    // The kind `stan` is shared with `tozsamosc` and `stanPliku`, so a test that fails one of them
    // by kind alone also fails the others; the number tells them apart.
    if (const Blad b = przed(Wywolanie::stan)) {
      return {false, b};
    }
    return prawdziwy().istnieje(nazwa);
  }
  Blad zamien(const char* a, const char* b) noexcept override {
    // The result is named `blad` here because `b` is already the second path.
    if (const Blad blad = przed(Wywolanie::zamiana)) {
      return blad;
    }
    return prawdziwy().zamien(a, b);
  }
  Blad przenies(const char* z, const char* na) noexcept override {
    if (const Blad b = przed(Wywolanie::przeniesienie)) {
      return b;
    }
    return prawdziwy().przenies(z, na);
  }
  Blad usun(const char* nazwa) noexcept override {
    if (const Blad b = przed(Wywolanie::usuniecie)) {
      return b;
    }
    return prawdziwy().usun(nazwa);
  }
  Blad utworzPusty(std::string& wzor) override {
    // On a given failure `wzor` keeps the text the caller passed, since the real call that takes
    // it by reference is never reached. `utworzTymczasowy` shares this kind and behaves the same
    // way.
    if (const Blad b = przed(Wywolanie::tworzenie)) {
      return b;
    }
    return prawdziwy().utworzPusty(wzor);
  }
  Blad utrwalKatalog(const char* sciezka) override {
    if (const Blad b = przed(Wywolanie::katalog)) {
      return b;
    }
    return prawdziwy().utrwalKatalog(sciezka);
  }
  ZBledem<std::string> tozsamosc(const char* nazwa) override {
    if (const Blad b = przed(Wywolanie::stan)) {
      return {{}, b};
    }
    return prawdziwy().tozsamosc(nazwa);
  }
  Blad zapiszTrwale(const char* nazwa, std::string_view tresc) override {
    // One number covers the whole of this operation: a test can fail it before it begins, but not
    // at a step inside it.
    if (const Blad b = przed(Wywolanie::zapis)) {
      return b;
    }
    return prawdziwy().zapiszTrwale(nazwa, tresc);
  }
  ZBledem<std::string> odczytaj(const char* nazwa) override {
    if (const Blad b = przed(Wywolanie::odczyt)) {
      return {{}, b};
    }
    return prawdziwy().odczytaj(nazwa);
  }
  ZBledem<std::FILE*> otworzDoOdczytu(const char* nazwa, bool kazdy_bajt) override {
    if (const Blad b = przed(Wywolanie::otwarcie)) {
      return {nullptr, b};
    }
    return prawdziwy().otworzDoOdczytu(nazwa, kazdy_bajt);
  }
  ZBledem<system::StanPliku> stanPliku(std::FILE* plik) override {
    if (const Blad b = przed(Wywolanie::stan)) {
      return {{}, b};
    }
    return prawdziwy().stanPliku(plik);
  }
  ZBledem<std::size_t> czytaj(std::FILE* plik, char* dokad, std::size_t ile) override {
    // A given failure comes with a count of 0 and leaves `dokad` untouched, so the caller has to
    // look at the error and not at the count alone.
    if (const Blad b = przed(Wywolanie::odczyt)) {
      return {0, b};
    }
    return prawdziwy().czytaj(plik, dokad, ile);
  }
  ZBledem<std::size_t> czytajOd(std::FILE* plik, std::uint64_t od, char* dokad,
                                std::size_t ile) override {
    if (const Blad b = przed(Wywolanie::odczyt)) {
      return {0, b};
    }
    return prawdziwy().czytajOd(plik, od, dokad, ile);
  }
  ZBledem<std::string> sciezkaZapisu(const char* nazwa) override {
    if (const Blad b = przed(Wywolanie::dowiazanie)) {
      // Unlike the other failures that carry a string, this one hands back `nazwa` itself, so the
      // caller still has a path beside the error.
      return {nazwa, b};
    }
    return prawdziwy().sciezkaZapisu(nazwa);
  }
  ZBledem<std::FILE*> utworzTymczasowy(std::string& wzor) override {
    if (const Blad b = przed(Wywolanie::tworzenie)) {
      return {nullptr, b};
    }
    return prawdziwy().utworzTymczasowy(wzor);
  }
  Blad zapisz(std::FILE* plik, std::string_view pierwsze, std::string_view drugie) override {
    // Both parts go in a single call, so a given failure writes neither of them; a write cut off
    // between `pierwsze` and `drugie` cannot be produced here.
    if (const Blad b = przed(Wywolanie::zapis)) {
      return b;
    }
    return prawdziwy().zapisz(plik, pierwsze, drugie);
  }
  Blad przydziel(std::FILE* plik, std::uint64_t od, std::uint64_t ile) override {
    if (const Blad b = przed(Wywolanie::przydzial)) {
      return b;
    }
    return prawdziwy().przydziel(plik, od, ile);
  }
  Blad oproznij(std::FILE* plik) override {
    if (const Blad b = przed(Wywolanie::zapis)) {
      return b;
    }
    return prawdziwy().oproznij(plik);
  }
  Blad nadajUprawnienia(std::FILE* plik, unsigned tryb) override {
    if (const Blad b = przed(Wywolanie::uprawnienia)) {
      return b;
    }
    return prawdziwy().nadajUprawnienia(plik, tryb);
  }
  Blad utrwal(std::FILE* plik) override {
    if (const Blad b = przed(Wywolanie::utrwalenie)) {
      return b;
    }
    return prawdziwy().utrwal(plik);
  }
  Blad otworzBlokade(system::BlokadaKatalogow& blokada,
                     const std::vector<std::string>& sciezki) override {
    if (const Blad b = przed(Wywolanie::katalogi)) {
      return b;
    }
    return prawdziwy().otworzBlokade(blokada, sciezki);
  }
  ZBledem<bool> teSameKatalogi(system::BlokadaKatalogow& blokada,
                               const std::vector<std::string>& sciezki) override {
    if (const Blad b = przed(Wywolanie::katalogi)) {
      return {false, b};
    }
    return prawdziwy().teSameKatalogi(blokada, sciezki);
  }
  Blad zablokuj(system::BlokadaKatalogow& blokada, system::BlokadaKatalogow::Rodzaj rodzaj,
                const std::function<void(std::size_t)>& przed_czekaniem) override {
    // With a given failure `przed_czekaniem` is not called by this method and no lock is
    // requested. Otherwise the real call may wait for long, which does not hold up other threads'
    // calls, as `zamek_` is already released.
    if (const Blad b = przed(Wywolanie::blokada)) {
      return b;
    }
    return prawdziwy().zablokuj(blokada, rodzaj, przed_czekaniem);
  }
  // A failure the test gives is thrown as the system's would be.
  std::thread uruchomWatek(std::function<void()> praca) override {
    if (const Blad b = przed(Wywolanie::watek)) {
      // `std::thread` reports a failed start by throwing `std::system_error`, so callers meet the
      // same type here. `praca` has not been moved or run at this point.
      throw std::system_error(b.kod(), std::generic_category(), "watek");
    }
    return prawdziwy().uruchomWatek(std::move(praca));
  }
  // A failed close still closes: the stream is gone either way.
  Blad zamknij(std::FILE* plik) override {
    // The gate is asked first, so the close gets its number before it happens, but the answer is
    // only kept until the stream is closed. A given failure then wins over the real result;
    // without one, the real result is returned.
    const Blad b = przed(Wywolanie::zamkniecie);
    const Blad zamkniecie = prawdziwy().zamknij(plik);
    return b ? b : zamkniecie;
  }

 private:
  // Every object forwards to the same underlying system, while the count and `awaria` belong to
  // each object.
  static SystemPlikow& prawdziwy() { return systemSystemu(); }

  // Because this is `noexcept`, an `awaria` that throws ends the program; it must return its
  // failure instead. It also must not make calls through this same object, since `zamek_` is held
  // while it runs and is not recursive.
  Blad przed(Wywolanie wywolanie) noexcept {
    const std::lock_guard<std::mutex> jedno(zamek_);
    // Numbering under the lock makes `awaria` see 1, 2, 3 in order, even with several threads. If
    // it fails number 3, `wywolania()` then gives 3, and a retry of that operation comes as number
    // 4 or later.
    const int numer = ++wywolania_;
    return awaria ? awaria(wywolanie, numer) : Blad();
  }

  std::mutex zamek_;
  // Atomic so that `wywolania()` can read it without taking `zamek_`, even from inside `awaria`.
  std::atomic<int> wywolania_{0};
};

}  // namespace zgniotek::test
