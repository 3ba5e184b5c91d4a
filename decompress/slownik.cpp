#include "decompress/slownik.hpp"

#include <string>

#include "common/komunikaty.hpp"
#include "common/nazwy.hpp"
#include "common/plik.hpp"
#include "common/wiersz_slownika.hpp"

namespace zgniotek {

bool wczytajSlownik(CzytnikKawalkow& czytnik, Tabele& t) {
  Kawalek linia{};
  while (czytnik.nastepny(linia)) {
    if (t.ilosc_znakow == kMaksZnakow) {
      return false;
    }
    const auto k = static_cast<std::size_t>(t.ilosc_znakow++);
    t.znaki[k] = {wierszSlownika(linia.dane, t.slownik[k]), 0};
  }
  return true;
}

namespace {

// The line that refuses a dictionary with more than kMaksZnakow pieces.
std::string bladDlugosciSlownika() {
  return std::string("Plik ") + nazwa::slownik + " nie jest slownikiem: ma wiecej niz " +
         std::to_string(kMaksZnakow) + " wierszy (wiersz dluzszy niz " +
         std::to_string(kMaksKawalka) + " bajtow liczy sie jako kilka).";
}

}  // namespace

bool odczytajSlownik() {
  PlikDoOdczytu _slownik(nazwa::slownik);
  CzytnikKawalkow czytnik(_slownik);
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
