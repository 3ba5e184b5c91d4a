// The calls of the system that a run makes, as one interface: the calls on names that a
// replacement makes (NazwyPlikow), those on open files, the folders' lock and the start of
// a thread.
// systemPlikow() makes them of the system (common/system.hpp); a test puts one of its own in
// their place, for an object or for a whole run (UzyjSystemu), to fail any of them at any
// step, in memory, as SQLite's fault-injecting VFS does. Calls that cannot fail in
// a way the program would say (starting a write to the disk, a cut past the end, a buffer
// taken away) are the system's alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/blad.hpp"
#include "common/podmiana.hpp"
#include "common/system.hpp"

namespace zgniotek {

// Each call as the system layer's of the same name.
class SystemPlikow : public NazwyPlikow {
 public:
  virtual ZBledem<std::FILE*> otworzDoOdczytu(const char* nazwa, bool kazdy_bajt) = 0;
  virtual ZBledem<system::StanPliku> stanPliku(std::FILE* plik) = 0;
  virtual ZBledem<std::size_t> czytaj(std::FILE* plik, char* dokad, std::size_t ile) = 0;
  // Called on several threads at once.
  virtual ZBledem<std::size_t> czytajOd(std::FILE* plik, std::uint64_t od, char* dokad,
                                        std::size_t ile) = 0;
  virtual ZBledem<std::string> sciezkaZapisu(const char* nazwa) = 0;
  virtual ZBledem<std::FILE*> utworzTymczasowy(std::string& wzor) = 0;
  virtual Blad zapisz(std::FILE* plik, std::string_view pierwsze, std::string_view drugie) = 0;
  virtual Blad przydziel(std::FILE* plik, std::uint64_t od, std::uint64_t ile) = 0;
  virtual Blad oproznij(std::FILE* plik) = 0;
  virtual Blad nadajUprawnienia(std::FILE* plik, unsigned tryb) = 0;
  virtual Blad utrwal(std::FILE* plik) = 0;
  virtual Blad zamknij(std::FILE* plik) = 0;
  // Opens the folders of the files at `sciezki` for the lock `blokada`
  // (system::BlokadaKatalogow::otworz()).
  virtual Blad otworzBlokade(system::BlokadaKatalogow& blokada,
                             const std::vector<std::string>& sciezki) = 0;
  // Whether the folders of the files at `sciezki` are those `blokada` opened
  // (system::BlokadaKatalogow::teSame()).
  virtual ZBledem<bool> teSameKatalogi(system::BlokadaKatalogow& blokada,
                                       const std::vector<std::string>& sciezki) = 0;
  // Takes the folders' lock `blokada` (system::BlokadaKatalogow::zablokuj()).
  virtual Blad zablokuj(system::BlokadaKatalogow& blokada, system::BlokadaKatalogow::Rodzaj rodzaj,
                        const std::function<void(std::size_t)>& przed_czekaniem) = 0;
  // Starts a thread that runs `praca` (system::watekBezSygnalow()); throws as the system
  // does where it gives none (std::system_error, std::bad_alloc).
  virtual std::thread uruchomWatek(std::function<void()> praca) = 0;

 protected:
  SystemPlikow() = default;
  ~SystemPlikow() = default;
  SystemPlikow(const SystemPlikow&) = default;
  SystemPlikow& operator=(const SystemPlikow&) = default;
};

// The system's own calls.
SystemPlikow& systemSystemu();

// The calls the file objects make where they are given none of their own: the system's, or
// those a UzyjSystemu alive puts in their place.
SystemPlikow& systemPlikow();

// For its lifetime, systemPlikow() gives `system`: a whole run, phases and drivers, makes its
// calls there. Made before the run starts its threads, and not nested.
class UzyjSystemu {
 public:
  explicit UzyjSystemu(SystemPlikow& system);
  ~UzyjSystemu();
  UzyjSystemu(const UzyjSystemu&) = delete;
  UzyjSystemu& operator=(const UzyjSystemu&) = delete;
};

}  // namespace zgniotek
