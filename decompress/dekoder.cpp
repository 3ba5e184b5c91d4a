#include "decompress/dekoder.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "common/kawalki.hpp"
#include "common/komunikaty.hpp"
#include "common/nazwy.hpp"
#include "common/plik.hpp"
#include "decompress/pakowanie.hpp"

namespace zgniotek {

namespace {

constexpr std::int32_t kKorzen = 0;          // the empty accumulator
constexpr std::int32_t kMartwy = 1;          // an accumulator no code starts with: it never matches
constexpr std::int32_t kBrak = -1;           // no row matches
constexpr std::int32_t kPrzepelnienie = -2;  // the accumulator holds kMaksKodu characters

// Bytes of the compressed file packed into bits at once: a whole step.
constexpr std::size_t kZnakowNaRaz = kBajtowNaKrokBitami;
// Streams of a part decoded side by side (4: 2, 3 and 5 measured slower).
constexpr std::size_t kStrumieni = 4;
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
// reach when none ends. One walk down the trie finds the first code of every value; the codes
// after it are the first codes of what is left of the value.
void Dekoder::zbudujSkoki() {
  static_assert(offsetof(Skok, ile) == 6 && offsetof(Skok, bity) == 7, "ileZnakow(), ileBitow()");
  constexpr std::size_t kWartosci = std::size_t{1} << kBityTablicy;
  struct Pierwszy {
    std::int32_t wiersz;  // the row of the first code within the bits, or kBrak
    int dlugosc;          // its length
  };
  std::vector<Pierwszy> pierwsze(kWartosci, {kBrak, 0});
  cele_.assign(kWartosci, kMartwy);

  // Depth first, a node and its path so far as the low bits: a node where a row matches
  // gives it to every value that starts with the path; a node a whole look-up deep is where
  // those values leave the accumulator. Below the dead node nothing ever matches.
  struct Miejsce {
    std::int32_t wezel;
    int glebokosc;
    std::size_t sciezka;
  };
  std::vector<Miejsce> stos{{kKorzen, 0, 0}};
  while (!stos.empty()) {
    const Miejsce m = stos.back();
    stos.pop_back();
    const Wezel& wezel = wezly_[static_cast<std::size_t>(m.wezel)];
    if (m.wezel == kMartwy) {
      continue;
    }
    if (m.glebokosc > 0 && wezel.wiersz != kBrak) {
      for (std::size_t reszta = 0; reszta < kWartosci >> m.glebokosc; ++reszta) {
        pierwsze[m.sciezka | reszta << m.glebokosc] = {wezel.wiersz, m.glebokosc};
      }
      continue;
    }
    if (m.glebokosc == kBityTablicy) {
      cele_[m.sciezka] = m.wezel;
      continue;
    }
    for (std::size_t bit = 0; bit < 2; ++bit) {
      stos.push_back({wezel.dzieci[bit], m.glebokosc + 1, m.sciezka | bit << m.glebokosc});
    }
  }

  skoki_.assign(kWartosci, 0);
  for (std::size_t bity = 0; bity < kWartosci; ++bity) {
    Skok skok{};
    // What is left of the value has zeros above its real bits: a first code that ends
    // within the real bits is the same whatever comes after them.
    std::size_t reszta = bity;
    int zostalo = kBityTablicy;
    while (skok.ile < kZnakowNaSkok) {
      const Pierwszy pierwszy = pierwsze[reszta];
      if (pierwszy.wiersz == kBrak || pierwszy.dlugosc > zostalo) {
        break;
      }
      skok.znaki[skok.ile++] = wyjscia_[static_cast<std::size_t>(pierwszy.wiersz)][0];
      skok.bity = static_cast<std::uint8_t>(skok.bity + pierwszy.dlugosc);
      reszta >>= pierwszy.dlugosc;
      zostalo -= pierwszy.dlugosc;
    }
    if (skok.ile == 0) {
      skok.bity = kBityTablicy;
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

// All streams a round of look-ups at a time while all have the bits for one; a stream inside
// a longer code goes down the trie to its end first. What is left of them, and a full
// accumulator, are for dekodujStrumien().
template <std::size_t N>
void Dekoder::dekodujWiele(std::array<Strumien, N>& s) const {
  for (;;) {
    bool dosc = true;
    bool puste = true;
    for (const Strumien& x : s) {
      dosc = dosc && x.ile - x.poz >= 64;
      puste = puste && x.slowo.dlugosc == 0;
    }
    if (!dosc) {
      return;
    }
    if (!puste) {
      for (Strumien& x : s) {
        if (x.slowo.dlugosc != 0 && !dojdzDoKonca(x)) {
          return;
        }
      }
      continue;
    }
    skoczWiele(s);
  }
}

// Look-ups in all streams in turn, from empty accumulators, while all have 64 bits left and
// none meets a code longer than a look-up: that one's accumulator then holds the bits it
// looked up. The streams are taken into locals, which no write of the output can change, so
// that they stay in registers.
template <std::size_t N>
void Dekoder::skoczWiele(std::array<Strumien, N>& s) const {
  constexpr std::uint64_t kMaska = (std::uint64_t{1} << kBityTablicy) - 1;
  const std::uint64_t* const skoki = skoki_.data();
  std::array<std::size_t, N> poz{};
  std::array<char*, N> wyjscie{};
  for (std::size_t k = 0; k < N; ++k) {
    poz[k] = s[k].poz;
    wyjscie[k] = s[k].wyjscie;
  }
  for (;;) {
    bool dosc = true;
    for (std::size_t k = 0; k < N; ++k) {
      dosc = dosc && poz[k] + 64 <= s[k].ile;
    }
    if (!dosc) {
      break;
    }
    std::array<std::uint64_t, N> bufor{};
    for (std::size_t k = 0; k < N; ++k) {
      bufor[k] = wczytaj64(s[k].bity + (poz[k] >> 3)) >> (poz[k] & 7);
    }
    bool dalej = true;
    for (int i = 0; i < kSkokowNaOdczyt; ++i) {
      std::array<std::uint64_t, N> skok{};
      for (std::size_t k = 0; k < N; ++k) {
        skok[k] = skoki[bufor[k] & kMaska];
        dalej = dalej && ileZnakow(skok[k]) != 0;
      }
      if (!dalej) [[unlikely]] {
        for (std::size_t k = 0; k < N; ++k) {
          if (ileZnakow(skok[k]) == 0) {
            s[k].slowo = {cele_[bufor[k] & kMaska], kBityTablicy};
            poz[k] += kBityTablicy;
          }
        }
        break;
      }
      for (std::size_t k = 0; k < N; ++k) {
        zapisz64(reinterpret_cast<std::uint8_t*>(wyjscie[k]), skok[k]);
        wyjscie[k] += ileZnakow(skok[k]);
        bufor[k] >>= ileBitow(skok[k]);
        poz[k] += ileBitow(skok[k]);
      }
    }
    if (!dalej) {
      break;
    }
  }
  for (std::size_t k = 0; k < N; ++k) {
    s[k].poz = poz[k];
    s[k].wyjscie = wyjscie[k];
  }
}

// A dictionary without empty codes, where every match writes one byte and a byte other than
// 0 and 1 never writes: the accumulator it leaves is either empty, which no code equals, or
// one that matched nothing the byte before. So only the code characters count, and they are
// packed into bits first.
//
// A compression ends every line at the end of a code, so a part is split at line feeds into
// kStrumieni streams of about equal length, and every stream after the first is decoded from
// an empty accumulator alongside the others: several look-ups at a time instead of each
// waiting for the one before. A stream is kept when the one before it does end with an empty
// accumulator, and decoded again after it otherwise.
char* Dekoder::dekodujBity(std::string_view tresc, char* wyjscie) {
  std::array<std::array<std::uint8_t, kZnakowNaRaz / 8 + 1 + kZapasBitow>, kStrumieni> bity;
  // The output of the streams after the first, each from its start in the part on.
  std::array<char, kZnakowNaRaz + kStrumieni * kNadmiarSkoku> na_bok;
  while (!tresc.empty()) {
    const std::string_view czesc = tresc.substr(0, kZnakowNaRaz);
    tresc.remove_prefix(czesc.size());
    std::array<Strumien, kStrumieni> s;
    std::array<char*, kStrumieni> poczatki{};
    std::size_t od = 0;
    for (std::size_t k = 0; k < kStrumieni; ++k) {
      std::size_t do_ = czesc.size();
      if (k + 1 < kStrumieni) {
        const std::size_t lf = czesc.find('\n', std::max(od, czesc.size() * (k + 1) / kStrumieni));
        do_ = lf == std::string_view::npos ? czesc.size() : lf + 1;
      }
      poczatki[k] = k == 0 ? wyjscie : na_bok.data() + od + k * kNadmiarSkoku;
      s[k] = {bity[k].data(),
              spakuj(czesc.substr(od, do_ - od), bity[k].data()),
              0,
              poczatki[k],
              {kKorzen, 0}};
      od = do_;
    }
    s[0].slowo = slowo_;
    dekodujWiele(s);
    if (!dekodujStrumien(s[0])) {
      return nullptr;
    }
    wyjscie = s[0].wyjscie;
    slowo_ = s[0].slowo;
    for (std::size_t k = 1; k < kStrumieni; ++k) {
      if (slowo_.dlugosc == 0 && dekodujStrumien(s[k])) {
        const auto ile = static_cast<std::size_t>(s[k].wyjscie - poczatki[k]);
        std::memcpy(wyjscie, poczatki[k], ile);
        wyjscie += ile;
        slowo_ = s[k].slowo;
        continue;
      }
      Strumien po{s[k].bity, s[k].ile, 0, wyjscie, slowo_};
      if (!dekodujStrumien(po)) {
        return nullptr;
      }
      wyjscie = po.wyjscie;
      slowo_ = po.slowo;
    }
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

namespace {

// The line that refuses a compressed file whose codes the dictionary does not know.
std::string bladDopasowania() {
  return std::string("Plik ") + nazwa::plik_po_kompresji + " nie pasuje do pliku " +
         nazwa::slownik + ": ponad " + std::to_string(kMaksKodu) +
         " znakow 0 i 1 bez zadnego kodu ze slownika.";
}

}  // namespace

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
  BuforZapisu bufor(plik_po_dekompresji, dekoder.najwiecejNaKrok());
  CzytnikKawalkow czytnik(plik_po_kompresji);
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
