// What went wrong, as a value returned with the result of the call it comes from: the call
// of the system that failed and the system's code for why, or a state of the program's own.
// Nothing is kept aside to be checked later, and no errno has to be reset before a call.
#pragma once

#include <cerrno>
#include <cstdint>

namespace zgniotek {

// The call of the system that failed, or the step of the program's own that refused.
enum class Wywolanie : std::uint8_t {
  zadne,          // nothing failed
  otwarcie,       // a file opened for reading
  tworzenie,      // a new file made
  stan,           // a file's state asked (stat)
  dowiazanie,     // a symbolic link read or followed
  odczyt,         // bytes read
  zapis,          // bytes written
  przydzial,      // disk space claimed ahead of the writes
  uprawnienia,    // permissions given
  utrwalenie,     // a file's bytes flushed to the disk
  zamkniecie,     // a file closed, its last bytes written
  zamiana,        // two names swapped
  przeniesienie,  // a file renamed
  usuniecie,      // a file removed
  katalog,        // a directory flushed, or opened to be
  katalogi,       // the directories opened for their lock
  blokada,        // a directory's lock taken
  watek,          // a thread started
};

// Why the program refused where no call of the system failed.
enum class Odmowa : std::uint8_t {
  zadna,          // a call of the system failed: its code says why
  wiele_plikow,   // every slot for a new file is taken
  niezamkniety,   // a file put in place before it was closed, or after it failed
  nieznany_plik,  // the system says a file is there but not which one
  bez_kodu,       // the system said a call failed and gave no code
};

class [[nodiscard]] Blad {
 public:
  // Nothing failed.
  constexpr Blad() = default;

  // The call `wywolanie` failed with the system's code `kod` (an errno value).
  static constexpr Blad systemu(Wywolanie wywolanie, int kod) noexcept {
    return kod != 0 ? Blad(wywolanie, kod, Odmowa::zadna) : Blad(wywolanie, 0, Odmowa::bez_kodu);
  }

  // The call `wywolanie` has just failed, with the code the system left in errno. Safe in a
  // signal handler.
  static Blad poWywolaniu(Wywolanie wywolanie) noexcept { return systemu(wywolanie, errno); }

  // The program refused `wywolanie` for `odmowa`.
  static constexpr Blad programu(Wywolanie wywolanie, Odmowa odmowa) noexcept {
    return Blad(wywolanie, 0, odmowa);
  }

  // Whether something failed.
  constexpr explicit operator bool() const noexcept { return wywolanie_ != Wywolanie::zadne; }

  constexpr Wywolanie wywolanie() const noexcept { return wywolanie_; }
  // The system's code, an errno value; 0 where the program refused of itself.
  constexpr int kod() const noexcept { return kod_; }
  constexpr Odmowa odmowa() const noexcept { return odmowa_; }

  constexpr bool operator==(const Blad&) const = default;

 private:
  constexpr Blad(Wywolanie wywolanie, int kod, Odmowa odmowa) noexcept
      : wywolanie_(wywolanie), odmowa_(odmowa), kod_(kod) {}

  Wywolanie wywolanie_ = Wywolanie::zadne;
  Odmowa odmowa_ = Odmowa::zadna;
  int kod_ = 0;
};

// A result and what went wrong on the way to it, returned together: `wartosc` is what the
// call says it is where `blad` is empty.
template <typename T>
struct [[nodiscard]] ZBledem {
  T wartosc{};
  Blad blad;
};

}  // namespace zgniotek
