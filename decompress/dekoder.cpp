#include "decompress/dekoder.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "common/kawalki.hpp"
#include "common/komunikaty.hpp"
#include "common/plik.hpp"
#include "common/pliki.hpp"
#include "decompress/pakowanie.hpp"

namespace zgniotek {

namespace {

constexpr std::int32_t kKorzen = 0;          // the empty accumulator
constexpr std::int32_t kMartwy = 1;          // an accumulator no code starts with: it never matches
constexpr std::int32_t kBrak = -1;           // no row matches
constexpr std::int32_t kPrzepelnienie = -2;  // the accumulator holds kMaksKodu characters

// Bytes of the compressed file packed into bits at once (16 KiB).
constexpr std::size_t kZnakowNaRaz = std::size_t{16} << 10;
// Look-ups after one 8-byte read: it gives at least 57 bits.
constexpr int kSkokowNaOdczyt = 4;
static_assert(kSkokowNaOdczyt * kBityTablicy <= 57, "the look-ups of one read find their bits");

// Eight bytes as a number, the first in the lowest bits, whatever the machine's byte order.
std::uint64_t wczytaj64(const std::uint8_t* p) {
  std::uint64_t wartosc = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&wartosc, p, sizeof wartosc);
  } else {
    for (int i = 0; i < 8; ++i) {
      wartosc |= std::uint64_t{p[i]} << (8 * i);
    }
  }
  return wartosc;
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

// For every value of kBityTablicy bits, the first bit the lowest: the characters of the codes
// that follow one another from an empty accumulator within those bits, or the node they
// reach when none ends.
void Dekoder::zbudujSkoki() {
  skoki_.assign(std::size_t{1} << kBityTablicy, Skok{});
  cele_.assign(skoki_.size(), kKorzen);
  for (std::size_t bity = 0; bity < skoki_.size(); ++bity) {
    Skok& skok = skoki_[bity];
    std::int32_t wezel = kKorzen;
    for (int i = 0; i < kBityTablicy && skok.ile < kZnakowNaSkok; ++i) {
      wezel = wezly_[static_cast<std::size_t>(wezel)].dzieci[(bity >> i) & 1];
      const std::int32_t wiersz = wezly_[static_cast<std::size_t>(wezel)].wiersz;
      if (wiersz != kBrak) {
        skok.znaki[skok.ile++] = wyjscia_[static_cast<std::size_t>(wiersz)][0];
        skok.bity = static_cast<std::uint8_t>(i + 1);
        wezel = kKorzen;
      }
    }
    if (skok.ile == 0) {
      skok.bity = kBityTablicy;
      cele_[bity] = wezel;
    }
  }
}

// Adds one code character to the accumulator. Returns the row it completes, which empties
// the accumulator, kBrak when none, or kPrzepelnienie when the accumulator has no room.
std::int32_t Dekoder::krok(Slowo& slowo, int bit) const {
  if (slowo.dlugosc == kMaksKodu) {
    return kPrzepelnienie;
  }
  slowo.wezel = wezly_[static_cast<std::size_t>(slowo.wezel)].dzieci[static_cast<std::size_t>(bit)];
  ++slowo.dlugosc;
  const std::int32_t wiersz = wezly_[static_cast<std::size_t>(slowo.wezel)].wiersz;
  if (wiersz != kBrak) {
    slowo = {kKorzen, 0};
  }
  return wiersz;
}

char* Dekoder::dekoduj(std::string_view tresc, char* wyjscie) {
  return puste_kody_ ? dekodujBajtami(tresc, wyjscie) : dekodujBity(tresc, wyjscie);
}

// Every byte by the rule itself, for dictionaries with empty codes.
char* Dekoder::dekodujBajtami(std::string_view tresc, char* wyjscie) {
  for (const char c : tresc) {
    const std::string* napis = nullptr;
    if (c == '0' || c == '1') {
      const std::int32_t wiersz = krok(slowo_, c - '0');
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

// A dictionary without empty codes, where every match writes one byte and a byte other than
// 0 and 1 never writes: the accumulator it leaves is either empty, which no code equals, or
// one that matched nothing the byte before. So only the code characters count, and they are
// packed into bits first.
//
// A compression ends every line at the end of a code, so a part is split at the line feed
// nearest its middle, and the second half is decoded from an empty accumulator alongside the
// first: two look-ups at a time instead of one waiting for the other. It is kept when the
// first half does end with an empty accumulator, and decoded again after it otherwise.
char* Dekoder::dekodujBity(std::string_view tresc, char* wyjscie) {
  std::array<std::uint8_t, kZnakowNaRaz / 8 + 1 + kZapasBitow> bity_a;
  std::array<std::uint8_t, kZnakowNaRaz / 8 + 1 + kZapasBitow> bity_b;
  std::array<char, kZnakowNaRaz + kNadmiarSkoku> wyjscie_b;
  while (!tresc.empty()) {
    const std::string_view czesc = tresc.substr(0, kZnakowNaRaz);
    tresc.remove_prefix(czesc.size());
    const std::size_t lf = czesc.find('\n', czesc.size() / 2);
    const std::size_t podzial = lf == std::string_view::npos ? czesc.size() : lf + 1;

    Strumien a{bity_a.data(), spakuj(czesc.substr(0, podzial), bity_a.data()), 0, wyjscie, slowo_};
    Strumien b{bity_b.data(),
               spakuj(czesc.substr(podzial), bity_b.data()),
               0,
               wyjscie_b.data(),
               {kKorzen, 0}};
    dekodujDwa(a, b);
    if (!dekodujStrumien(a)) {
      return nullptr;
    }
    if (a.slowo.dlugosc == 0 && dekodujStrumien(b)) {
      const auto ile = static_cast<std::size_t>(b.wyjscie - wyjscie_b.data());
      std::memcpy(a.wyjscie, wyjscie_b.data(), ile);
      wyjscie = a.wyjscie + ile;
      slowo_ = b.slowo;
      continue;
    }
    Strumien po_a{bity_b.data(), b.ile, 0, a.wyjscie, a.slowo};
    if (!dekodujStrumien(po_a)) {
      return nullptr;
    }
    wyjscie = po_a.wyjscie;
    slowo_ = po_a.slowo;
  }
  return wyjscie;
}

// From an empty accumulator, up to `skokow` look-ups after one read, each decoding the codes
// that end within the next kBityTablicy bits. False when it stops at a code longer than the
// look-up, or at bits that no code starts with: the accumulator then holds them. The stream
// has kSkokowNaOdczyt * kBityTablicy bits left, or kBityTablicy for one look-up.
bool Dekoder::skocz(Strumien& s, int skokow) const {
  constexpr std::uint64_t kMaska = (std::uint64_t{1} << kBityTablicy) - 1;
  const Skok* const skoki = skoki_.data();
  std::size_t poz = s.poz;
  char* wyjscie = s.wyjscie;
  std::uint64_t bufor = wczytaj64(s.bity + (poz >> 3)) >> (poz & 7);
  bool dalej = true;
  for (; skokow > 0; --skokow) {
    const Skok& skok = skoki[bufor & kMaska];
    if (skok.ile == 0) {
      s.slowo = {cele_[bufor & kMaska], kBityTablicy};
      poz += kBityTablicy;
      dalej = false;
      break;
    }
    std::memcpy(wyjscie, &skok, sizeof skok);
    wyjscie += skok.ile;
    bufor >>= skok.bity;
    poz += skok.bity;
  }
  s.poz = poz;
  s.wyjscie = wyjscie;
  return dalej;
}

// Both streams a round of look-ups at a time while both have the bits for one; a stream
// inside a longer code goes down the trie to its end first. What is left of them, and a
// full accumulator, are for dekodujStrumien().
void Dekoder::dekodujDwa(Strumien& a, Strumien& b) const {
  Strumien x = a;
  Strumien y = b;
  while (x.ile - x.poz >= 64 && y.ile - y.poz >= 64) {
    if (x.slowo.dlugosc != 0 || y.slowo.dlugosc != 0) {
      if ((x.slowo.dlugosc != 0 && !dojdzDoKonca(x)) ||
          (y.slowo.dlugosc != 0 && !dojdzDoKonca(y))) {
        break;
      }
      continue;
    }
    skocz(x, kSkokowNaOdczyt);
    skocz(y, kSkokowNaOdczyt);
  }
  a = x;
  b = y;
}

// Down the trie bit by bit, one bit at least (the stream has one), until the code in the
// accumulator ends or the bits run out. False when a code character finds the accumulator
// full.
bool Dekoder::dojdzDoKonca(Strumien& s) const {
  do {
    const std::int32_t wiersz = krok(s.slowo, (s.bity[s.poz >> 3] >> (s.poz & 7)) & 1);
    if (wiersz == kPrzepelnienie) {
      return false;
    }
    ++s.poz;
    if (wiersz != kBrak) {
      *s.wyjscie++ = wyjscia_[static_cast<std::size_t>(wiersz)][0];
    }
  } while (s.slowo.dlugosc != 0 && s.poz < s.ile);
  return true;
}

// Decodes what is left of the stream: by look-ups from an empty accumulator while enough
// bits are left, down the trie bit by bit inside a longer code and at the end. False when a
// code character finds the accumulator full.
bool Dekoder::dekodujStrumien(Strumien& s) const {
  while (s.poz < s.ile) {
    if (s.slowo.dlugosc == 0 && s.ile - s.poz >= kBityTablicy) {
      skocz(s, s.ile - s.poz >= 64 ? kSkokowNaOdczyt : 1);
      continue;
    }
    // Inside a longer code, or fewer bits left than one look-up takes.
    if (!dojdzDoKonca(s)) {
      return false;
    }
  }
  return true;
}

Dekodowanie dekodujWszystko(CzytnikKawalkow& czytnik, Dekoder& dekoder, BuforZapisu& bufor) {
  Dekodowanie wynik = Dekodowanie::gotowe;
  kazdyKrok(czytnik, kBajtowNaKrok, [&](std::string_view dane, bool) {
    char* const koniec = dekoder.dekoduj(dane, bufor.pisz());
    if (koniec == nullptr) {
      wynik = Dekodowanie::nie_pasuje;
    } else if (!bufor.dalej(koniec)) {
      wynik = Dekodowanie::blad_zapisu;
    }
    return wynik == Dekodowanie::gotowe;
  });
  return wynik;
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
  BuforZapisu bufor(
      [&](const char* dane, std::size_t ile) { return plik_po_dekompresji.zapisz(dane, ile); },
      dekoder.najwiecejNa(kBajtowNaKrok));
  CzytnikKawalkow czytnik(
      [&](char* dokad, std::size_t ile) { return plik_po_kompresji.czytaj(dokad, ile); });
  switch (dekodujWszystko(czytnik, dekoder, bufor)) {
    case Dekodowanie::gotowe:
      break;
    case Dekodowanie::nie_pasuje:
      zglos(bladDopasowania());
      return false;
    case Dekodowanie::blad_zapisu:
      return zglosBlad(plik_po_dekompresji);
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
