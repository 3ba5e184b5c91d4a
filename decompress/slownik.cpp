#include "decompress/slownik.hpp"

#include <string>

#include "common/komunikaty.hpp"
#include "common/plik.hpp"
#include "common/pliki.hpp"

namespace zgniotek {

// A piece holds at most kMaksKawalka bytes and its first byte is never code.
static_assert(kMaksKawalka - 1 <= static_cast<std::size_t>(kMaksKodu));

std::int32_t wierszSlownika(std::string_view tresc, Kod& kod) {
  std::size_t dlugosc = 0;
  if (tresc.empty()) {
    kod[0] = '\0';
    return 0;
  }
  for (std::size_t i = 1; i < tresc.size() && dlugosc < static_cast<std::size_t>(kMaksKodu); ++i) {
    if (tresc[i] == '0' || tresc[i] == '1') {
      kod[dlugosc++] = tresc[i];
    }
  }
  kod[dlugosc] = '\0';
  if (tresc.size() >= 2 && (tresc[1] == '0' || tresc[1] == '1')) {
    return '\n';
  }
  return wartoscZnaku(static_cast<unsigned char>(tresc[0]));
}

bool wczytajSlownik(CzytnikKawalkow& czytnik, Tabele& t) {
  Kawalek linia{};
  while (czytnik.nastepny(linia)) {
    if (t.ilosc_znakow == kMaksZnakow) {
      return false;
    }
    const auto k = static_cast<std::size_t>(t.ilosc_znakow++);
    t.znaki[k] = {wierszSlownika(linia.tresc(), t.slownik[k]), 0};
  }
  return true;
}

std::string bladDlugosciSlownika() {
  return std::string("Plik ") + nazwa::slownik + " nie jest slownikiem: ma wiecej niz " +
         std::to_string(kMaksZnakow) + " wierszy (wiersz dluzszy niz " +
         std::to_string(kMaksKawalka) + " bajtow liczy sie jako kilka).";
}

bool odczytajSlownik() {
  PlikDoOdczytu _slownik(nazwa::slownik);
  CzytnikKawalkow czytnik(
      [&](char* dokad, std::size_t ile) { return _slownik.czytaj(dokad, ile); });
  const bool miesci_sie = wczytajSlownik(czytnik, tabele);
  if (_slownik.blad() != 0) {
    return zglosBlad(_slownik);
  }
  if (!miesci_sie) {
    zglos(bladDlugosciSlownika());
    return false;
  }
  return true;
}

}  // namespace zgniotek
