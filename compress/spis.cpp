#include "compress/spis.hpp"

#include <cinttypes>
#include <cstdio>

#include "common/plik.hpp"
#include "common/pliki.hpp"

namespace zgniotek {

void Spis::dodajWiersz(unsigned char bajt) {
  widziany_[bajt] = true;
  if (wierszy_ < kMaksZnakow) {
    kolejnosc_[static_cast<std::size_t>(wierszy_++)] = bajt;
  }
}

void Spis::policz(const Kawalek& kawalek) {
  za_nul_ += static_cast<std::int64_t>(kawalek.dane.size() - kawalek.dlugosc);
  for (const char c : kawalek.tresc()) {
    const auto bajt = static_cast<unsigned char>(c);
    if (!widziany_[bajt]) {
      dodajWiersz(bajt);
    }
    ++ilosc_[bajt];
  }
}

void Spis::policzBezNul(std::string_view dane) {
  // Four tables, so that neighbouring equal bytes do not wait for each other's increment;
  // 32 bits hold the counts of one part of kCzescSpisu bytes.
  constexpr std::size_t kCzescSpisu = std::size_t{1} << 30;
  while (!dane.empty()) {
    const std::string_view czesc = dane.substr(0, kCzescSpisu);
    dane.remove_prefix(czesc.size());
    std::array<std::array<std::uint32_t, 256>, 4> licz{};
    const auto* p = reinterpret_cast<const unsigned char*>(czesc.data());
    const auto* const koniec = p + czesc.size();
    for (; koniec - p >= 4; p += 4) {
      ++licz[0][p[0]];
      ++licz[1][p[1]];
      ++licz[2][p[2]];
      ++licz[3][p[3]];
    }
    for (; p != koniec; ++p) {
      ++licz[0][*p];
    }
    int nowych = 0;
    for (std::size_t b = 0; b < 256; ++b) {
      const std::uint64_t ile = std::uint64_t{licz[0][b]} + licz[1][b] + licz[2][b] + licz[3][b];
      nowych += ile != 0 && !widziany_[b] ? 1 : 0;
      ilosc_[b] += static_cast<std::int64_t>(ile);
    }
    // Characters new in this part take rows in the order they first appear; once all are
    // found the rest of the part need not be looked at.
    for (const char c : czesc) {
      if (nowych == 0) {
        break;
      }
      const auto bajt = static_cast<unsigned char>(c);
      if (!widziany_[bajt]) {
        dodajWiersz(bajt);
        --nowych;
      }
    }
  }
}

void Spis::policz(const Ciag& ciag) {
  if (ciag.bez_nul) {
    policzBezNul(ciag.dane);
    return;
  }
  std::string_view reszta = ciag.dane;
  Kawalek linia{};
  while (odetnijKawalek(reszta, linia)) {
    policz(linia);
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

void Spis::policzWszystko(CzytnikKawalkow& czytnik) {
  Ciag ciag{};
  while (czytnik.nastepnyCiag(ciag)) {
    policz(ciag);
  }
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
  spis.policzWszystko(czytnik);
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
