// The decoder's rule exactly as it reads, with no trie and no table: the model that the real
// decoder is compared with.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "common/kawalki.hpp"
#include "common/tabele.hpp"

namespace zgniotek::test {

// Every code character of the compressed file goes into the accumulator; after every byte
// the accumulator is compared with the code of each row in row order, and a row that equals
// it writes its character and empties it. nullopt when a code character finds kMaksKodu
// characters already gathered.
inline std::optional<std::string> dekodujWzorcowo(const Tabele& t, std::string_view skompresowany) {
  std::string wynik;
  std::string slowo;
  std::size_t poczatek = 0;
  while (poczatek < skompresowany.size()) {
    // A piece ends after a line feed or after kMaksKawalka bytes; its bytes from a NUL on
    // are not looked at.
    std::size_t koniec = std::min(skompresowany.size(), poczatek + kMaksKawalka);
    const std::size_t lf = skompresowany.find('\n', poczatek);
    if (lf != std::string_view::npos && lf < koniec) {
      koniec = lf + 1;
    }
    for (std::size_t p = poczatek; p < koniec && skompresowany[p] != '\0'; ++p) {
      if (skompresowany[p] == '0' || skompresowany[p] == '1') {
        if (slowo.size() == static_cast<std::size_t>(kMaksKodu)) {
          return std::nullopt;
        }
        slowo += skompresowany[p];
      }
      for (int k = 0; k < t.ilosc_znakow; ++k) {
        const auto w = static_cast<std::size_t>(k);
        if (slowo == t.slownik[w].data()) {
          wynik += static_cast<char>(bajtZnaku(t.znaki[w].wartosc));
          slowo.clear();
        }
      }
    }
    poczatek = koniec;
  }
  return wynik;
}

}  // namespace zgniotek::test
