#include "decompress/uszkodzenia.hpp"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "common/komunikaty.hpp"
#include "common/nazwy.hpp"

namespace zgniotek {

namespace {

bool cyfra(unsigned char c) {
  return (c & 0xFE) == 0x30;  // '0' or '1'
}

// Counts one more place of a kind; the first one is kept by `zapamietaj`, which fills the
// whole kind.
template <typename Rodzaj, typename Zapamietaj>
void dodajMiejsce(Rodzaj& rodzaj, Zapamietaj&& zapamietaj) {
  if (rodzaj.ile == 0) {
    zapamietaj(rodzaj);
  }
  ++rodzaj.ile;
}

}  // namespace

std::array<std::int32_t, kMaksZnakow> zaslaniajace(const Tabele& t) {
  std::array<std::int32_t, kMaksZnakow> zaslania;
  zaslania.fill(kZadenWiersz);
  const int wierszy = std::clamp(t.ilosc_znakow, 0, kMaksZnakow);
  // Each code measured once, not at every comparison of the sort.
  std::array<std::string_view, kMaksZnakow> kody;
  const auto kod = [&](std::int32_t k) { return kody[static_cast<std::size_t>(k)]; };
  std::vector<std::int32_t> kolejnosc;
  for (std::int32_t k = 0; k < wierszy; ++k) {
    kody[static_cast<std::size_t>(k)] = t.slownik[static_cast<std::size_t>(k)].data();
    if (!kod(k).empty()) {
      kolejnosc.push_back(k);
    }
  }
  // Equal codes side by side, the first row first.
  std::sort(kolejnosc.begin(), kolejnosc.end(), [&](std::int32_t a, std::int32_t b) {
    const int porownanie = kod(a).compare(kod(b));
    return porownanie != 0 ? porownanie < 0 : a < b;
  });
  // In sorted order, every code that begins a code comes before it, and begins each code in
  // between: so the rows whose codes begin the current one, the shortest and first of them
  // first, are what is left of the rows seen when those that do not begin it are taken off
  // the end.
  std::vector<std::int32_t> poczatki;
  for (const std::int32_t k : kolejnosc) {
    const std::string_view moj = kod(k);
    while (!poczatki.empty() && !moj.starts_with(kod(poczatki.back()))) {
      poczatki.pop_back();
    }
    if (!poczatki.empty()) {
      zaslania[static_cast<std::size_t>(k)] = poczatki.front();
    }
    poczatki.push_back(k);
  }
  return zaslania;
}

Uszkodzenia uszkodzeniaSlownika(const Tabele& t, const MiejscaWierszy& miejsca) {
  Uszkodzenia u;
  const auto wierszy = static_cast<std::size_t>(std::clamp(t.ilosc_znakow, 0, kMaksZnakow));
  const auto kod = [&](std::size_t k) { return std::string_view(t.slownik[k].data()); };
  const auto znak = [&](std::size_t k) { return t.znaki[k].wartosc; };
  const auto para = [&](std::size_t k, std::size_t inny) {
    return [&, k, inny](Uszkodzenia::Pary& p) {
      p = {0,          miejsca.linia[k],      znak(k), std::string(kod(k)), miejsca.linia[inny],
           znak(inny), std::string(kod(inny))};
    };
  };
  constexpr std::size_t kZaden = kMaksZnakow;
  std::array<std::size_t, 256> pierwszy_ze_znakiem;
  pierwszy_ze_znakiem.fill(kZaden);
  const std::array<std::int32_t, kMaksZnakow> zaslania = zaslaniajace(t);
  for (std::size_t k = 0; k < wierszy; ++k) {
    const std::string_view moj = kod(k);
    if (moj.empty()) {
      if (wierszy > 1) {
        dodajMiejsce(u.bez_kodu, [&](Uszkodzenia::Wiersze& w) {
          w = {0, miejsca.linia[k], znak(k), {}};
        });
      }
    } else if (!miejsca.w_postaci[k]) {
      dodajMiejsce(u.bez_postaci, [&](Uszkodzenia::Wiersze& w) {
        w = {0, miejsca.linia[k], znak(k), std::string(moj)};
      });
    }
    std::size_t& pierwszy = pierwszy_ze_znakiem[bajtZnaku(znak(k))];
    if (pierwszy == kZaden) {
      pierwszy = k;
    } else {
      dodajMiejsce(u.dwa_razy, para(k, pierwszy));
    }
    if (zaslania[k] != kZadenWiersz) {
      dodajMiejsce(u.zasloniete, para(k, static_cast<std::size_t>(zaslania[k])));
    }
  }
  return u;
}

void SladyPliku::dodaj(std::string_view dane, std::uint64_t cyfr, bool tylko_lf,
                       std::uint64_t zebrane) {
  const std::uint64_t wiersz_przed = wiersz_;
  std::uint64_t lf = 0;
  if (tylko_lf) {
    lf = dane.size() - cyfr;
  } else {
    // A count the compiler does a vector at a time, and only where it finds something, a
    // look for the first place.
    std::uint64_t obcych = 0;
    for (const char c : dane) {
      const auto b = static_cast<unsigned char>(c);
      lf += b == '\n' ? 1U : 0U;
      obcych += cyfra(b) || b == '\n' || b == '\r' ? 0U : 1U;
    }
    if (obcych != 0 && obce_.ile == 0) {
      std::uint64_t wiersz = wiersz_;
      std::uint64_t kolumna = kolumna_;
      for (const char c : dane) {
        const auto b = static_cast<unsigned char>(c);
        if (!cyfra(b) && b != '\n' && b != '\r') {
          obce_ = {0, wiersz, kolumna, b};
          break;
        }
        if (b == '\n') {
          ++wiersz;
          kolumna = 1;
        } else {
          ++kolumna;
        }
      }
    }
    obce_.ile += obcych;
  }
  if (lf == 0) {
    kolumna_ += dane.size();
  } else {
    wiersz_ += lf;
    kolumna_ = dane.size() - dane.rfind('\n');
  }
  // The accumulator holds the last `zebrane` digits read. Where it holds no more than this
  // part has, a match in the part emptied it or it was empty before: they start here.
  // Otherwise nothing matched here and they start where they started before.
  if (zebrane == 0) {
    reszta_ = {};
  } else if (zebrane <= cyfr) {
    std::uint64_t zostalo = zebrane;
    std::uint64_t lf_dalej = 0;
    for (std::size_t i = dane.size(); zostalo > 0;) {
      const auto b = static_cast<unsigned char>(dane[--i]);
      zostalo -= cyfra(b) ? 1U : 0U;
      lf_dalej += b == '\n' ? 1U : 0U;
    }
    reszta_ = {zebrane, wiersz_przed + lf - lf_dalej};
  } else {
    reszta_.cyfr = zebrane;
  }
}

void SladyPliku::dopisz(Uszkodzenia& u) const {
  u.obce = obce_;
  u.reszta = reszta_;
}

std::string nazwaZnaku(std::int32_t wartosc) {
  const unsigned char bajt = bajtZnaku(wartosc);
  if (bajt == ' ') {
    return "spacja";
  }
  if (bajt == '\n') {
    return "znak konca wiersza";
  }
  if (bajt > ' ' && bajt < 0x7F) {
    return std::string("znak '") + static_cast<char>(bajt) + "'";
  }
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", bajt);
  return std::string("bajt ") + hex;
}

namespace {

// Codes up to this many characters are shown whole in a line, longer ones cut after as many.
constexpr std::size_t kKodWLinii = 40;

std::string pokazKod(const std::string& kod) {
  return kod.size() <= kKodWLinii ? kod : kod.substr(0, kKodWLinii) + "...";
}

// "; sa jeszcze 3 takie wiersze" for the places after the first; empty where there are none.
std::string jeszcze(std::uint64_t ile, const char* jeden, const char* kilka, const char* wiele) {
  if (ile <= 1) {
    return {};
  }
  return std::string(formaLiczby(ile - 1) == FormaLiczby::kilka ? "; sa" : "; jest") + " jeszcze " +
         liczba(ile - 1, jeden, kilka, wiele);
}

std::string jeszczeWierszy(std::uint64_t ile) {
  return jeszcze(ile, "taki wiersz", "takie wiersze", "takich wierszy");
}

std::string wierszSlownika(std::uint32_t linia, std::int32_t znak) {
  return "wiersz " + std::to_string(linia) + " pliku " + nazwa::slownik + " (" + nazwaZnaku(znak) +
         ")";
}

}  // namespace

std::vector<std::string> opisUszkodzen(const Uszkodzenia& u) {
  std::vector<std::string> linie;
  if (u.bez_postaci.ile != 0) {
    const auto& w = u.bez_postaci;
    linie.push_back("Uwaga: wiersz " + std::to_string(w.linia) + " pliku " + nazwa::slownik +
                    " nie ma postaci: znak, spacja i kod z 0 i 1; czytany jest jako " +
                    nazwaZnaku(w.znak) + " z kodem " + pokazKod(w.kod) + jeszczeWierszy(w.ile) +
                    ".");
  }
  if (u.bez_kodu.ile != 0) {
    const auto& w = u.bez_kodu;
    linie.push_back("Uwaga: " + wierszSlownika(w.linia, w.znak) +
                    " nie ma kodu, wiec jego znak trafia do tekstu po kazdym bajcie, po ktorym "
                    "nic nie jest zebrane" +
                    jeszczeWierszy(w.ile) + ".");
  }
  if (u.dwa_razy.ile != 0) {
    const auto& p = u.dwa_razy;
    linie.push_back("Uwaga: " + nazwaZnaku(p.znak) + " jest w wierszach " +
                    std::to_string(p.linia_innego) + " i " + std::to_string(p.linia) + " pliku " +
                    nazwa::slownik + jeszczeWierszy(p.ile) + ".");
  }
  if (u.zasloniete.ile != 0) {
    const auto& p = u.zasloniete;
    const std::string inny =
        std::to_string(p.linia_innego) + " (" + nazwaZnaku(p.znak_innego) + ")";
    linie.push_back("Uwaga: wiersz " + std::to_string(p.linia) + " pliku " + nazwa::slownik + " (" +
                    nazwaZnaku(p.znak) + ", kod " + pokazKod(p.kod) + ") nigdy nie pasuje: " +
                    (p.kod == p.kod_innego ? "ten sam kod ma wczesniejszy wiersz " + inny
                                           : "jego kod zaczyna sie kodem " +
                                                 pokazKod(p.kod_innego) + " wiersza " + inny) +
                    jeszczeWierszy(p.ile) + ".");
  }
  if (u.obce.ile != 0) {
    const auto& o = u.obce;
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", o.bajt);
    const std::string jaki = o.bajt == ' ' ? " (spacja)"
                             : o.bajt > ' ' && o.bajt < 0x7F
                                 ? std::string(" ('") + static_cast<char>(o.bajt) + "')"
                                 : std::string();
    linie.push_back("Uwaga: w wierszu " + std::to_string(o.wiersz) + ", kolumnie " +
                    std::to_string(o.kolumna) + " pliku " + nazwa::plik_po_kompresji +
                    " jest bajt " + hex + jaki + ", inny niz 0, 1 i koniec wiersza; pominieto go" +
                    jeszcze(o.ile, "taki bajt", "takie bajty", "takich bajtow") + ".");
  }
  if (u.reszta.cyfr != 0) {
    linie.push_back(std::string("Uwaga: z konca pliku ") + nazwa::plik_po_kompresji +
                    ", od wiersza " + std::to_string(u.reszta.wiersz) + ", pominieto " +
                    liczba(u.reszta.cyfr, "cyfre", "cyfry", "cyfr") +
                    " bez pasujacego kodu ze slownika.");
  }
  return linie;
}

}  // namespace zgniotek
