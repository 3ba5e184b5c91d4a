#include "decompress/dekoder.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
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

// Bytes of the compressed file packed into bits at once: a whole step.
constexpr std::size_t kZnakowNaRaz = kBajtowNaKrokBitami;
// Look-ups after one 8-byte read: it gives at least 57 bits.
constexpr int kSkokowNaOdczyt = 4;
static_assert(kSkokowNaOdczyt * kBityTablicy <= 57, "the look-ups of one read find their bits");

// A look-up's entry as one number, the bytes of Dekoder::Skok from the lowest bits up: its
// characters, how many there are and the bits they take.
unsigned ileZnakow(std::uint64_t skok) {
  return static_cast<unsigned>(skok >> 48) & 0xFF;
}
unsigned ileBitow(std::uint64_t skok) {
  return static_cast<unsigned>(skok >> 56);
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
  static_assert(offsetof(Skok, ile) == 6 && offsetof(Skok, bity) == 7, "ileZnakow(), ileBitow()");
  skoki_.assign(std::size_t{1} << kBityTablicy, 0);
  cele_.assign(skoki_.size(), kKorzen);
  for (std::size_t bity = 0; bity < skoki_.size(); ++bity) {
    Skok skok{};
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
    std::array<std::uint8_t, sizeof skok> bajty{};
    std::memcpy(bajty.data(), &skok, sizeof skok);
    skoki_[bity] = wczytaj64(bajty.data());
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
  const std::uint64_t* const skoki = skoki_.data();
  std::size_t poz = s.poz;
  char* wyjscie = s.wyjscie;
  std::uint64_t bufor = wczytaj64(s.bity + (poz >> 3)) >> (poz & 7);
  bool dalej = true;
  for (; skokow > 0; --skokow) {
    const std::uint64_t skok = skoki[bufor & kMaska];
    if (ileZnakow(skok) == 0) {
      s.slowo = {cele_[bufor & kMaska], kBityTablicy};
      poz += kBityTablicy;
      dalej = false;
      break;
    }
    zapisz64(reinterpret_cast<std::uint8_t*>(wyjscie), skok);
    wyjscie += ileZnakow(skok);
    bufor >>= ileBitow(skok);
    poz += ileBitow(skok);
  }
  s.poz = poz;
  s.wyjscie = wyjscie;
  return dalej;
}

// Both streams a round of look-ups at a time while both have the bits for one; a stream
// inside a longer code goes down the trie to its end first. What is left of them, and a
// full accumulator, are for dekodujStrumien().
void Dekoder::dekodujDwa(Strumien& a, Strumien& b) const {
  while (a.ile - a.poz >= 64 && b.ile - b.poz >= 64) {
    if (a.slowo.dlugosc != 0 || b.slowo.dlugosc != 0) {
      if ((a.slowo.dlugosc != 0 && !dojdzDoKonca(a)) ||
          (b.slowo.dlugosc != 0 && !dojdzDoKonca(b))) {
        break;
      }
      continue;
    }
    skoczDwa(a, b);
  }
}

// Look-ups in both streams in turn, from empty accumulators, while both have 64 bits left
// and neither meets a code longer than a look-up: that one's accumulator then holds the
// bits it looked up. The streams are taken into locals, which no write of the output can
// change, so that they stay in registers.
void Dekoder::skoczDwa(Strumien& a, Strumien& b) const {
  constexpr std::uint64_t kMaska = (std::uint64_t{1} << kBityTablicy) - 1;
  const std::uint64_t* const skoki = skoki_.data();
  const std::uint8_t* const bity_a = a.bity;
  const std::uint8_t* const bity_b = b.bity;
  const std::size_t koniec_a = a.ile - 64;
  const std::size_t koniec_b = b.ile - 64;
  std::size_t poz_a = a.poz;
  std::size_t poz_b = b.poz;
  char* wyjscie_a = a.wyjscie;
  char* wyjscie_b = b.wyjscie;
  bool dalej = true;
  while (dalej && poz_a <= koniec_a && poz_b <= koniec_b) {
    std::uint64_t bufor_a = wczytaj64(bity_a + (poz_a >> 3)) >> (poz_a & 7);
    std::uint64_t bufor_b = wczytaj64(bity_b + (poz_b >> 3)) >> (poz_b & 7);
    for (int i = 0; i < kSkokowNaOdczyt; ++i) {
      const std::uint64_t skok_a = skoki[bufor_a & kMaska];
      const std::uint64_t skok_b = skoki[bufor_b & kMaska];
      if (ileZnakow(skok_a) == 0 || ileZnakow(skok_b) == 0) [[unlikely]] {
        if (ileZnakow(skok_a) == 0) {
          a.slowo = {cele_[bufor_a & kMaska], kBityTablicy};
          poz_a += kBityTablicy;
        }
        if (ileZnakow(skok_b) == 0) {
          b.slowo = {cele_[bufor_b & kMaska], kBityTablicy};
          poz_b += kBityTablicy;
        }
        dalej = false;
        break;
      }
      zapisz64(reinterpret_cast<std::uint8_t*>(wyjscie_a), skok_a);
      zapisz64(reinterpret_cast<std::uint8_t*>(wyjscie_b), skok_b);
      wyjscie_a += ileZnakow(skok_a);
      wyjscie_b += ileZnakow(skok_b);
      bufor_a >>= ileBitow(skok_a);
      bufor_b >>= ileBitow(skok_b);
      poz_a += ileBitow(skok_a);
      poz_b += ileBitow(skok_b);
    }
  }
  a.poz = poz_a;
  b.poz = poz_b;
  a.wyjscie = wyjscie_a;
  b.wyjscie = wyjscie_b;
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
  kazdyKrok(czytnik, dekoder.bajtowNaKrok(), [&](std::string_view dane, bool) {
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
      dekoder.najwiecejNaKrok());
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
