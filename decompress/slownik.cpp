/*
 * Stores each dictionary piece as one table row, its line number and form kept under the same
 * index.
 */
#include "decompress/slownik.hpp"

#include <string>

#include "common/wiersz_slownika.hpp"

namespace zgniotek {

ZBledem<bool> wczytajSlownik(CzytnikKawalkow& czytnik, Tabele& t, MiejscaWierszy& miejsca) {
  Kawalek linia{};
  std::uint32_t numer = 1;  // the line the next piece is in
  while (czytnik.nastepny(linia)) {
    // Tested only after another piece arrives, so exactly kMaksZnakow pieces still succeed.
    if (t.ilosc_znakow == kMaksZnakow) {
      return {false, {}};
    }
    const auto k = static_cast<std::size_t>(t.ilosc_znakow++);
    t.znaki[k] = {wierszSlownika(linia.dane, t.slownik[k]), 0};
    miejsca.linia[k] = numer;
    miejsca.w_postaci[k] = wPostaciZapisu(linia.dane);
    // back() needs a non-empty piece; a first line split in two numbers the rows 1, 1, then 2.
    numer += linia.dane.back() == '\n' ? 1U : 0U;
  }
  return {true, czytnik.blad()};
}

}  // namespace zgniotek
