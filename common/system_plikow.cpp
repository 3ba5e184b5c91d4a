// The system's calls behind the file objects' interface.
#include "common/system_plikow.hpp"

#include <array>
#include <atomic>
#include <string>
#include <utility>

namespace zgniotek {

namespace {

// The system's calls.
class SystemSystemu final : public SystemPlikow {
 public:
  ZBledem<bool> istnieje(const char* nazwa) override { return system::istnieje(nazwa); }
  Blad zamien(const char* a, const char* b) noexcept override { return system::zamien(a, b); }
  Blad przenies(const char* z, const char* na) noexcept override { return system::przenies(z, na); }
  Blad usun(const char* nazwa) noexcept override { return system::usun(nazwa); }
  Blad utworzPusty(std::string& wzor) override { return system::utworzPusty(wzor); }
  Blad utrwalKatalog(const char* sciezka) override { return system::utrwalKatalog(sciezka); }
  ZBledem<std::string> tozsamosc(const char* nazwa) override {
    const ZBledem<bool> jest = system::istnieje(nazwa);
    if (!jest.wartosc) {
      return {{}, jest.blad};
    }
    std::string wynik = system::tozsamoscPliku(nazwa, false);
    if (!wynik.starts_with("plik ")) {
      return {{}, Blad::programu(Wywolanie::stan, Odmowa::nieznany_plik)};
    }
    return {std::move(wynik), {}};
  }
  Blad zapiszTrwale(const char* nazwa, std::string_view tresc) override {
    std::string wzor = std::string(nazwa) + ".XXXXXX";
    const ZBledem<std::FILE*> plik = system::utworzTymczasowy(wzor);
    if (plik.blad) {
      return plik.blad;
    }
    Blad blad = system::zapisz(plik.wartosc, tresc, {});
    if (!blad) {
      blad = system::utrwal(plik.wartosc);
    }
    const Blad zamkniecie = system::zamknij(plik.wartosc);
    if (!blad) {
      blad = zamkniecie;
    }
    if (!blad) {
      blad = system::przenies(wzor.c_str(), nazwa);
    }
    if (blad) {
      static_cast<void>(system::usun(wzor.c_str()));
      return blad;
    }
    // In place but perhaps not on the disk: it is not there for the caller either.
    blad = system::utrwalKatalog(nazwa);
    if (blad) {
      static_cast<void>(system::usun(nazwa));
    }
    return blad;
  }
  ZBledem<std::string> odczytaj(const char* nazwa) override {
    ZBledem<std::string> wynik;
    const ZBledem<std::FILE*> plik = system::otworzDoOdczytu(nazwa, false);
    if (plik.blad) {
      wynik.blad = plik.blad;
      return wynik;
    }
    std::array<char, 4096> blok{};
    for (;;) {
      const ZBledem<std::size_t> odczyt = system::czytaj(plik.wartosc, blok.data(), blok.size());
      wynik.wartosc.append(blok.data(), odczyt.wartosc);
      if (odczyt.blad || odczyt.wartosc == 0) {
        wynik.blad = odczyt.blad;
        break;
      }
    }
    static_cast<void>(system::zamknij(plik.wartosc));
    return wynik;
  }
  ZBledem<std::FILE*> otworzDoOdczytu(const char* nazwa, bool kazdy_bajt) override {
    return system::otworzDoOdczytu(nazwa, kazdy_bajt);
  }
  ZBledem<system::StanPliku> stanPliku(std::FILE* plik) override { return system::stanPliku(plik); }
  ZBledem<std::size_t> czytaj(std::FILE* plik, char* dokad, std::size_t ile) override {
    return system::czytaj(plik, dokad, ile);
  }
  ZBledem<std::size_t> czytajOd(std::FILE* plik, std::uint64_t od, char* dokad,
                                std::size_t ile) override {
    return system::czytajOd(plik, od, dokad, ile);
  }
  ZBledem<std::string> sciezkaZapisu(const char* nazwa) override {
    return system::sciezkaZapisu(nazwa);
  }
  ZBledem<std::FILE*> utworzTymczasowy(std::string& wzor) override {
    return system::utworzTymczasowy(wzor);
  }
  Blad zapisz(std::FILE* plik, std::string_view pierwsze, std::string_view drugie) override {
    return system::zapisz(plik, pierwsze, drugie);
  }
  Blad przydziel(std::FILE* plik, std::uint64_t od, std::uint64_t ile) override {
    return system::przydziel(plik, od, ile);
  }
  Blad oproznij(std::FILE* plik) override { return system::oproznij(plik); }
  Blad nadajUprawnienia(std::FILE* plik, unsigned tryb) override {
    return system::nadajUprawnienia(plik, tryb);
  }
  Blad utrwal(std::FILE* plik) override { return system::utrwal(plik); }
  Blad zamknij(std::FILE* plik) override { return system::zamknij(plik); }
  Blad otworzBlokade(system::BlokadaKatalogow& blokada,
                     const std::vector<std::string>& sciezki) override {
    return blokada.otworz(sciezki);
  }
  ZBledem<bool> teSameKatalogi(system::BlokadaKatalogow& blokada,
                               const std::vector<std::string>& sciezki) override {
    return blokada.teSame(sciezki);
  }
  Blad zablokuj(system::BlokadaKatalogow& blokada, system::BlokadaKatalogow::Rodzaj rodzaj,
                const std::function<void(std::size_t)>& przed_czekaniem) override {
    return blokada.zablokuj(rodzaj, przed_czekaniem);
  }
  std::thread uruchomWatek(std::function<void()> praca) override {
    return system::watekBezSygnalow(std::move(praca));
  }
};

SystemSystemu system_systemu;

// The calls in use: the system's, or a UzyjSystemu's.
std::atomic<SystemPlikow*> w_uzyciu{&system_systemu};

}  // namespace

SystemPlikow& systemSystemu() {
  return system_systemu;
}

SystemPlikow& systemPlikow() {
  return *w_uzyciu.load(std::memory_order_acquire);
}

UzyjSystemu::UzyjSystemu(SystemPlikow& system) {
  w_uzyciu.store(&system, std::memory_order_release);
}

UzyjSystemu::~UzyjSystemu() {
  w_uzyciu.store(&system_systemu, std::memory_order_release);
}

}  // namespace zgniotek
