#include "decompress/dekoder.hpp"

#include <algorithm>
#include <cstring>

#include "common/kawalki.hpp"
#include "common/komunikaty.hpp"
#include "common/plik.hpp"
#include "common/pliki.hpp"

namespace zgniotek {

namespace {

constexpr std::int32_t kKorzen = 0;          // the empty accumulator
constexpr std::int32_t kMartwy = 1;          // an accumulator no code starts with: it never matches
constexpr std::int32_t kBrak = -1;           // no row matches
constexpr std::int32_t kPrzepelnienie = -2;  // the accumulator holds kMaksKodu characters

// Bytes of the compressed file packed into bits at once (4 KiB).
constexpr std::size_t kZnakowNaRaz = 4096;
// Bytes read past the packed bits by a look-up of kBityTablicy bits.
constexpr std::size_t kZapasOkna = 4;
static_assert(kBityTablicy >= 1 && kBityTablicy + 7 <= 32, "one look-up reads four bytes");

// The bits of eight bytes that are each the character 0 or 1, the first byte in the highest
// bit: every byte's low bit is moved by the multiply to its place in the top byte.
constexpr std::uint8_t zbierzOsiem(std::uint64_t osiem) {
  return static_cast<std::uint8_t>(((osiem & 0x0101010101010101) * 0x8040201008040201) >> 56);
}

// The eight bytes at `p`, the first in the lowest bits, whatever the machine's byte order.
std::uint64_t wczytajOsiem(const char* p) {
  std::uint64_t osiem = 0;
  for (int i = 0; i < 8; ++i) {
    osiem |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
  }
  return osiem;
}

// Packs the characters 0 and 1 of `znaki` into `bity`, the first in the highest bit, and
// skips every other byte. Returns the number of bits; the kZapasOkna bytes after the last
// one written are zeroed.
std::size_t spakujBity(std::string_view znaki, std::uint8_t* bity) {
  std::size_t ile = 0;
  std::uint32_t rejestr = 0;  // bits not yet stored, the latest at the low end
  int w_rejestrze = 0;
  const auto dopisz = [&](std::uint32_t wartosc, int n) {
    rejestr = (rejestr << n) | wartosc;
    w_rejestrze += n;
    ile += static_cast<std::size_t>(n);
    if (w_rejestrze >= 8) {
      w_rejestrze -= 8;
      *bity++ = static_cast<std::uint8_t>(rejestr >> w_rejestrze);
    }
  };
  const char* p = znaki.data();
  const char* const koniec = p + znaki.size();
  while (p != koniec) {
    if (koniec - p >= 8) {
      const std::uint64_t osiem = wczytajOsiem(p);
      // '0' is 0x30 and '1' is 0x31: no other byte is 0x30 without its lowest bit.
      if ((osiem & 0xFEFEFEFEFEFEFEFE) == 0x3030303030303030) {
        dopisz(zbierzOsiem(osiem), 8);
        p += 8;
        continue;
      }
    }
    if (*p == '0' || *p == '1') {
      dopisz(static_cast<std::uint32_t>(*p - '0'), 1);
    }
    ++p;
  }
  if (w_rejestrze > 0) {
    *bity++ = static_cast<std::uint8_t>(rejestr << (8 - w_rejestrze));
  }
  std::memset(bity, 0, kZapasOkna);
  return ile;
}

// The kBityTablicy bits from bit `poz` on.
std::uint32_t okno(const std::uint8_t* bity, std::size_t poz) {
  const std::uint8_t* b = bity + (poz >> 3);
  const std::uint32_t slowo = std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 |
                              std::uint32_t{b[2]} << 8 | std::uint32_t{b[3]};
  return (slowo << (poz & 7)) >> (32 - kBityTablicy);
}

}  // namespace

Dekoder::Dekoder(const Tabele& t)
    : wezly_{{{kMartwy, kMartwy}, kBrak}, {{kMartwy, kMartwy}, kBrak}} {
  const int wierszy = std::clamp(t.ilosc_znakow, 0, kMaksZnakow);
  std::array<bool, kMaksZnakow> pusty{};
  for (int k = 0; k < wierszy; ++k) {
    const auto w = static_cast<std::size_t>(k);
    const char* kod = t.slownik[w].data();
    pusty[w] = kod[0] == '\0';
    puste_kody_ = puste_kody_ || pusty[w];
    const std::int32_t wezel = pusty[w] ? kBrak : dodajKod(kod);
    if (wezel >= 0 && wezly_[static_cast<std::size_t>(wezel)].wiersz == kBrak) {
      wezly_[static_cast<std::size_t>(wezel)].wiersz = k;
    }
  }
  // A match writes its row's character and then those of the empty codes after it.
  for (int k = wierszy - 1; k >= 0; --k) {
    const auto w = static_cast<std::size_t>(k);
    const char znak = static_cast<char>(bajtZnaku(t.znaki[w].wartosc));
    wyjscia_[w] = znak + po_pustym_;
    if (pusty[w]) {
      po_pustym_.insert(po_pustym_.begin(), znak);
    }
    najwiecej_na_bajt_ = std::max(najwiecej_na_bajt_, wyjscia_[w].size());
  }
  najwiecej_na_bajt_ = std::max(najwiecej_na_bajt_, po_pustym_.size());
  if (!puste_kody_) {
    zbudujSkoki();
  }
}

// The node where `kod` ends, made if need be; kBrak for a code that holds a character other
// than 0 and 1, which the accumulator can never equal.
std::int32_t Dekoder::dodajKod(const char* kod) {
  std::int32_t wezel = kKorzen;
  for (int i = 0; i < kMaksKodu && kod[i] != '\0'; ++i) {
    if (kod[i] != '0' && kod[i] != '1') {
      return kBrak;
    }
    const auto bit = static_cast<std::size_t>(kod[i] - '0');
    std::int32_t& dziecko = wezly_[static_cast<std::size_t>(wezel)].dzieci[bit];
    if (dziecko == kMartwy) {
      dziecko = static_cast<std::int32_t>(wezly_.size());
      wezly_.push_back({{kMartwy, kMartwy}, kBrak});
    }
    wezel = wezly_[static_cast<std::size_t>(wezel)].dzieci[bit];
  }
  return wezel;
}

void Dekoder::zbudujSkoki() {
  skoki_.resize(std::size_t{1} << kBityTablicy);
  for (std::size_t bity = 0; bity < skoki_.size(); ++bity) {
    Skok skok{0, kKorzen};
    for (int i = 0; i < kBityTablicy && skok.bity == 0; ++i) {
      const auto bit = (bity >> (kBityTablicy - 1 - i)) & 1;
      skok.cel = wezly_[static_cast<std::size_t>(skok.cel)].dzieci[bit];
      const std::int32_t wiersz = wezly_[static_cast<std::size_t>(skok.cel)].wiersz;
      if (wiersz != kBrak) {
        skok = {i + 1, wiersz};
      }
    }
    skoki_[bity] = skok;
  }
}

// Adds one code character to the accumulator. Returns the row it completes, which empties
// the accumulator, kBrak when none, or kPrzepelnienie when the accumulator has no room.
std::int32_t Dekoder::krok(int bit) {
  if (slowo_.dlugosc == kMaksKodu) {
    return kPrzepelnienie;
  }
  slowo_.wezel =
      wezly_[static_cast<std::size_t>(slowo_.wezel)].dzieci[static_cast<std::size_t>(bit)];
  ++slowo_.dlugosc;
  const std::int32_t wiersz = wezly_[static_cast<std::size_t>(slowo_.wezel)].wiersz;
  if (wiersz != kBrak) {
    slowo_ = {kKorzen, 0};
  }
  return wiersz;
}

char* Dekoder::dekoduj(std::string_view tresc, char* wyjscie) {
  if (puste_kody_) {
    return dekodujBajtami(tresc, wyjscie);
  }
  // With no empty code, a byte other than 0 and 1 never writes: the accumulator it leaves is
  // either empty, which no code equals, or one that matched nothing the byte before.
  std::array<std::uint8_t, kZnakowNaRaz / 8 + 1 + kZapasOkna> bity;
  while (!tresc.empty() && wyjscie != nullptr) {
    const std::string_view czesc = tresc.substr(0, kZnakowNaRaz);
    tresc.remove_prefix(czesc.size());
    wyjscie = dekodujBity(bity.data(), spakujBity(czesc, bity.data()), wyjscie);
  }
  return wyjscie;
}

// Every byte by the rule itself, for dictionaries with empty codes.
char* Dekoder::dekodujBajtami(std::string_view tresc, char* wyjscie) {
  for (const char c : tresc) {
    const std::string* napis = nullptr;
    if (c == '0' || c == '1') {
      const std::int32_t wiersz = krok(c - '0');
      if (wiersz == kPrzepelnienie) {
        return nullptr;
      }
      if (wiersz != kBrak) {
        napis = &wyjscia_[static_cast<std::size_t>(wiersz)];
      }
    } else if (slowo_.dlugosc == 0) {
      napis = &po_pustym_;
    }
    if (napis != nullptr) {
      std::memcpy(wyjscie, napis->data(), napis->size());
      wyjscie += napis->size();
    }
  }
  return wyjscie;
}

// The packed bits of a dictionary without empty codes, where every match writes one byte.
// From an empty accumulator with enough bits left one look-up decodes a code of up to
// kBityTablicy bits, or goes kBityTablicy bits down the trie; the rest goes bit by bit.
char* Dekoder::dekodujBity(const std::uint8_t* bity, std::size_t ile, char* wyjscie) {
  std::size_t poz = 0;
  while (poz < ile) {
    if (slowo_.dlugosc == 0 && ile - poz >= kBityTablicy) {
      const Skok skok = skoki_[okno(bity, poz)];
      if (skok.bity != 0) {
        *wyjscie++ = wyjscia_[static_cast<std::size_t>(skok.cel)][0];
        poz += static_cast<std::size_t>(skok.bity);
      } else {
        slowo_ = {skok.cel, kBityTablicy};
        poz += kBityTablicy;
      }
      continue;
    }
    const int bit = (bity[poz >> 3] >> (7 - (poz & 7))) & 1;
    ++poz;
    const std::int32_t wiersz = krok(bit);
    if (wiersz == kPrzepelnienie) {
      return nullptr;
    }
    if (wiersz != kBrak) {
      *wyjscie++ = wyjscia_[static_cast<std::size_t>(wiersz)][0];
    }
  }
  return wyjscie;
}

std::string bladDopasowania() {
  return std::string("Plik ") + nazwa::plik_po_kompresji + " nie pasuje do pliku " +
         nazwa::slownik + ": ponad " + std::to_string(kMaksKodu) +
         " znakow 0 i 1 bez zadnego kodu ze slownika.";
}

bool zapiszPlik() {
  PlikDoOdczytu plik_po_kompresji(nazwa::plik_po_kompresji);
  if (!plik_po_kompresji.otwarty()) {
    return zglosBlad(plik_po_kompresji);
  }
  PlikDoZapisu plik_po_dekompresji(nazwa::plik_po_dekompresji);
  if (!plik_po_dekompresji.otwarty()) {
    return zglosBlad(plik_po_dekompresji);
  }
  Dekoder dekoder(tabele);
  BuforZapisu bufor(plik_po_dekompresji, kMaksKawalka * dekoder.najwiecejNaBajt());
  CzytnikKawalkow czytnik(
      [&](char* dokad, std::size_t ile) { return plik_po_kompresji.czytaj(dokad, ile); });
  Kawalek linia{};
  while (czytnik.nastepny(linia)) {
    char* const koniec = dekoder.dekoduj(linia.tresc(), bufor.pisz());
    if (koniec == nullptr) {
      zglos(bladDopasowania());
      return false;
    }
    if (!bufor.dalej(koniec)) {
      return zglosBlad(plik_po_dekompresji);
    }
  }
  if (plik_po_kompresji.blad() != 0) {
    return zglosBlad(plik_po_kompresji);
  }
  if (!bufor.dokoncz() || !plik_po_dekompresji.zamknij() || !plik_po_dekompresji.podmien()) {
    return zglosBlad(plik_po_dekompresji);
  }
  return true;
}

}  // namespace zgniotek
