/*
 * Turns dictionary pieces into table rows, appending from the row count already in the tables.
 */
#include "decompress/slownik.hpp"

#include <string>

#include "common/wiersz_slownika.hpp"

namespace zgniotek {

bool wczytajSlownik(CzytnikKawalkow& czytnik, Tabele& t) {
  Kawalek linia{};
  while (czytnik.nastepny(linia)) {
    // Tested only once another piece has been read, so exactly kMaksZnakow pieces still succeed.
    if (t.ilosc_znakow == kMaksZnakow) {
      return false;
    }
    const auto k = static_cast<std::size_t>(t.ilosc_znakow++);
    t.znaki[k] = {wierszSlownika(linia.dane, t.slownik[k]), 0};
  }
  return true;
}

}  // namespace zgniotek
