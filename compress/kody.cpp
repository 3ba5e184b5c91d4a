#include "compress/kody.hpp"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <utility>

namespace zgniotek {

void reverse_string(char* str) {
  std::size_t lewy = 0;
  std::size_t prawy = std::strlen(str);
  while (prawy > lewy + 1) {
    --prawy;
    std::swap(str[lewy], str[prawy]);
    ++lewy;
  }
}

namespace {

// The lowest-positioned group of smallest weight among groups 0 to `grup` - 1, other than
// `pomin` (pass -1 to skip none).
int najlzejsza(const Tabele& t, int grup, int pomin) {
  int wybor = pomin == 0 ? 1 : 0;
  for (int g = 0; g < grup; ++g) {
    if (g != pomin && t.lznaki_cache[static_cast<std::size_t>(g)] <
                          t.lznaki_cache[static_cast<std::size_t>(wybor)]) {
      wybor = g;
    }
  }
  return wybor;
}

void dopisz(Kod& kod, std::size_t& dlugosc, char bit) {
  kod[dlugosc++] = bit;
  kod[dlugosc] = '\0';
}

}  // namespace

void utworzKody(Tabele& t, const std::function<void(const RundaKodow&)>& po_rundzie) {
  const int wierszy = t.ilosc_znakow;
  // Codes grow by one character a round and there are wierszy - 1 rounds, so none reaches
  // kMaksKodu; their lengths are kept here rather than measured again each round.
  std::array<std::size_t, kMaksZnakow> dlugosc{};
  for (int k = 0; k < wierszy; ++k) {
    const auto w = static_cast<std::size_t>(k);
    t.znaki_cache[w] = {t.znaki[w].wartosc, k};
    t.lznaki_cache[w] = t.znaki[w].ilosc;
    t.slownik[w][0] = '\0';
  }

  int ilosc_znakow2 = wierszy;  // live groups, at positions 0 to ilosc_znakow2 - 1
  for (int runda = 0; runda + 1 < wierszy; ++runda) {
    const int pierwsza = najlzejsza(t, ilosc_znakow2, -1);
    const int druga = najlzejsza(t, ilosc_znakow2, pierwsza);
    // Position alone decides the bit: the lower group gets 0 even when it is heavier.
    t.n1 = std::min(pierwsza, druga);
    t.n2 = std::max(pierwsza, druga);
    if (po_rundzie) {
      RundaKodow r{{}, pierwsza, druga, t.n1, t.n2, {}, {}};
      r.wagi.assign(t.lznaki_cache.begin(), t.lznaki_cache.begin() + ilosc_znakow2);
      for (int k = 0; k < wierszy; ++k) {
        const int grupa = t.znaki_cache[static_cast<std::size_t>(k)].grupa;
        if (grupa == t.n1) {
          r.wiersze_n1.push_back(k);
        } else if (grupa == t.n2) {
          r.wiersze_n2.push_back(k);
        }
      }
      po_rundzie(r);
    }

    for (int k = 0; k < wierszy; ++k) {
      const auto w = static_cast<std::size_t>(k);
      ZnakGrupy& wiersz = t.znaki_cache[w];
      if (wiersz.grupa == t.n1) {
        dopisz(t.slownik[w], dlugosc[w], '0');
      } else if (wiersz.grupa == t.n2) {
        dopisz(t.slownik[w], dlugosc[w], '1');
        wiersz.grupa = t.n1;  // the merged group keeps the lower position
      } else if (wiersz.grupa > t.n2) {
        --wiersz.grupa;  // groups above the gap move down one position
      }
    }
    t.lznaki_cache[static_cast<std::size_t>(t.n1)] +=
        t.lznaki_cache[static_cast<std::size_t>(t.n2)];
    for (int g = t.n2; g + 1 < ilosc_znakow2; ++g) {
      t.lznaki_cache[static_cast<std::size_t>(g)] = t.lznaki_cache[static_cast<std::size_t>(g) + 1];
    }
    --ilosc_znakow2;
    t.n1 = 0;
    t.n2 = 0;
  }

  // Bits were appended from the leaves upwards; the last round's bit comes first.
  for (int k = 0; k < wierszy; ++k) {
    reverse_string(t.slownik[static_cast<std::size_t>(k)].data());
  }
  if (wierszy == 1) {
    std::strcpy(t.slownik[0].data(), "0");
  }
}

std::string liniaKodu(std::int32_t wartosc, const char* kod) {
  return std::to_string(wartosc) + ": " + kod + "\n";
}

}  // namespace zgniotek
