#include "compress/spis.hpp"

#include <cinttypes>
#include <cstdio>

#include "common/plik.hpp"
#include "common/pliki.hpp"

namespace zgniotek {

void Spis::policz(const Kawalek& kawalek) {
  za_nul_ += static_cast<std::int64_t>(kawalek.dane.size() - kawalek.dlugosc);
  for (const char c : kawalek.tresc()) {
    const auto bajt = static_cast<unsigned char>(c);
    if (!widziany_[bajt]) {
      widziany_[bajt] = true;
      if (wierszy_ < kMaksZnakow) {
        kolejnosc_[static_cast<std::size_t>(wierszy_++)] = bajt;
      }
    }
    ++ilosc_[bajt];
  }
}

void Spis::zapisz(Tabele& t) const {
  std::int64_t wszystkie = 0;
  for (const std::int64_t ilosc : ilosc_) {
    wszystkie += ilosc;
  }
  std::int64_t w_wierszach = 0;
  for (int k = 0; k < wierszy_; ++k) {
    const unsigned char bajt = kolejnosc_[static_cast<std::size_t>(k)];
    t.znaki[static_cast<std::size_t>(k)] = {wartoscZnaku(bajt), ilosc_[bajt]};
    w_wierszach += ilosc_[bajt];
  }
  t.ilosc_znakow = wierszy_;
  t.pominiete_ponad_limit = wszystkie - w_wierszach;
  t.pominiete_za_nul = za_nul_;
}

std::string liniaSpisu(const Znak& znak) {
  char linia[48];
  std::snprintf(linia, sizeof linia, "%" PRId32 ": %" PRId64 "\n", znak.wartosc, znak.ilosc);
  return linia;
}

bool odczytajPlik() {
  PlikDoOdczytu plik_do_kompresji(nazwa::plik_do_kompresji);
  Spis spis;
  CzytnikKawalkow czytnik(
      [&](char* dokad, std::size_t ile) { return plik_do_kompresji.czytaj(dokad, ile); });
  Kawalek linia{};
  while (czytnik.nastepny(linia)) {
    spis.policz(linia);
  }
  if (plik_do_kompresji.blad() != 0) {
    return zglosBlad(plik_do_kompresji);
  }
  spis.zapisz(tabele);

  for (int k = 0; k < tabele.ilosc_znakow; ++k) {
    std::fputs(liniaSpisu(tabele.znaki[static_cast<std::size_t>(k)]).c_str(), stdout);
  }
  std::fputs("\n", stdout);
  return true;
}

}  // namespace zgniotek
