// The rules as they read, with no trie, no table and no runs: the models that the real code
// is compared with.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/kawalki.hpp"
#include "common/tabele.hpp"

namespace zgniotek::test {

// The bytes that count of each piece of `plik`: a piece ends after a line feed or after
// kMaksKawalka bytes, and its bytes from a NUL on are not looked at.
inline std::vector<std::string_view> kawalkiWzorcowo(std::string_view plik) {
  std::vector<std::string_view> tresci;
  std::size_t poczatek = 0;
  while (poczatek < plik.size()) {
    std::size_t koniec = std::min(plik.size(), poczatek + kMaksKawalka);
    const std::size_t lf = plik.find('\n', poczatek);
    if (lf != std::string_view::npos && lf < koniec) {
      koniec = lf + 1;
    }
    const std::string_view kawalek = plik.substr(poczatek, koniec - poczatek);
    tresci.push_back(kawalek.substr(0, std::min(kawalek.find('\0'), kawalek.size())));
    poczatek = koniec;
  }
  return tresci;
}

// Every code character of the compressed file goes into the accumulator; after every byte
// the accumulator is compared with the code of each row in row order, and a row that equals
// it writes its character and empties it. nullopt when a code character finds kMaksKodu
// characters already gathered.
inline std::optional<std::string> dekodujWzorcowo(const Tabele& t, std::string_view skompresowany) {
  std::vector<std::string> kody;
  for (int k = 0; k < t.ilosc_znakow; ++k) {
    kody.emplace_back(t.slownik[static_cast<std::size_t>(k)].data());
  }
  std::string wynik;
  std::string slowo;
  for (const std::string_view tresc : kawalkiWzorcowo(skompresowany)) {
    for (const char c : tresc) {
      if (c == '0' || c == '1') {
        if (slowo.size() == static_cast<std::size_t>(kMaksKodu)) {
          return std::nullopt;
        }
        slowo += c;
      }
      for (std::size_t k = 0; k < kody.size(); ++k) {
        if (slowo == kody[k]) {
          wynik += static_cast<char>(bajtZnaku(t.znaki[k].wartosc));
          slowo.clear();
        }
      }
    }
  }
  return wynik;
}

// What a compression and a decompression give back of `plik`: the bytes that count, less
// those whose character came after the kMaksZnakow-th distinct one.
inline std::string powrotWzorcowo(std::string_view plik) {
  std::vector<char> znaki;
  std::string wynik;
  for (const std::string_view tresc : kawalkiWzorcowo(plik)) {
    for (const char c : tresc) {
      if (std::find(znaki.begin(), znaki.end(), c) == znaki.end() &&
          znaki.size() < static_cast<std::size_t>(kMaksZnakow)) {
        znaki.push_back(c);
      }
      if (std::find(znaki.begin(), znaki.end(), c) != znaki.end()) {
        wynik += c;
      }
    }
  }
  return wynik;
}

}  // namespace zgniotek::test
