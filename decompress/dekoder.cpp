#include "decompress/dekoder.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "common/kawalki.hpp"
#include "common/porcje.hpp"
#include "decompress/pakowanie.hpp"

namespace zgniotek {

using Slowo = TablicaDekodowania::Slowo;

namespace {

constexpr std::int32_t kKorzen = TablicaDekodowania::kPuste.wezel;  // the empty accumulator
constexpr std::int32_t kMartwy = 1;  // an accumulator no code starts with: it never matches
constexpr std::int32_t kBrak = TablicaDekodowania::kBrak;
constexpr std::int32_t kPrzepelnienie = TablicaDekodowania::kPrzepelnienie;

// A compression ends every line at the end of a code, so a stretch of the compressed file
// that starts after a line feed is decoded ahead, on the guess that the accumulator before it
// is empty, side by side with the stretch before it. The guessed output stands where the
// accumulator the stretch before left is empty indeed and the guessed decoding found no full
// accumulator (`przeszlo`); otherwise (a line feed inside a code or an overflow, in an edited
// file) the stretch is decoded again from the real accumulator, which costs it its time twice.
bool zgadniecieStoi(const Slowo& przed, bool przeszlo) {
  return przed.dlugosc == 0 && przeszlo;
}

// Bytes of the compressed file packed into bits at once: a whole step.
constexpr std::size_t kZnakowNaRaz = kBajtowNaKrokBitami;
// Streams of a part decoded side by side (4: 2, 3 and 5 measured slower).
constexpr std::size_t kStrumieni = 4;
// Bits that one 8-byte read of a stream covers. A stream with this many bits left serves
// all the look-ups of a read with bits of its own: after a shift of up to 7 the read still
// holds 57 of them, and the look-ups take at most kSkokowNaOdczyt * kBityTablicy.
constexpr std::size_t kBitowOdczytu = 64;
// Look-ups after one 8-byte read.
constexpr int kSkokowNaOdczyt = 4;
static_assert(static_cast<std::size_t>(kSkokowNaOdczyt) * kBityTablicy <= kBitowOdczytu - 7,
              "the look-ups of one read find their bits");

// Packed code bits being decoded, and where their characters go.
//
// A stream writes at most one character for each of its bits, and so for each of the bytes
// they were packed from. A look-up writes its entry whole, up to kNadmiarSkoku bytes past
// the characters it keeps, but it runs only with at least kBityTablicy bits still to come,
// which write at least as many bytes as it writes past them. So nothing a stream writes
// reaches past one byte for each byte of the compressed file it decodes: `koniec`.
struct Strumien {
  const std::uint8_t* bity;
  std::size_t ile;  // bits in all
  std::size_t poz;  // the next bit
  char* wyjscie;
  Slowo slowo;
  const char* koniec;  // the end of its room, which no write reaches past
};

}  // namespace

TablicaDekodowania::TablicaDekodowania(const Tabele& t)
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
  if (puste_kody_) {
    return;
  }
  // For every value of kBityTablicy bits the characters of the codes that follow one another
  // from an empty accumulator within those bits, or the node they reach when none ends.
  // The first codes go in the look-ups' place; each look-up, made from the highest value
  // down, reads the first codes of its value and of values below it (what is left after a
  // code), none of which it has replaced yet.
  pierwszeKody();
  unsigned najwiecej = 0;
  for (std::size_t bity = skoki_.size(); bity-- > 0;) {
    skoki_[bity] = skok(bity);
    najwiecej = std::max(najwiecej, ileZnakow(skoki_[bity]));
  }
  if (najwiecej > kZnakowKrotkiego) {
    return;
  }
  // Every look-up fits four bytes: its characters, how many in two bits, its bits in six.
  static_assert(kBityTablicy < 64 && kZnakowKrotkiego < 4,
                "ileZnakowKrotkiego(), ileBitowKrotkiego()");
  krotkie_skoki_.resize(skoki_.size());
  for (std::size_t bity = 0; bity < skoki_.size(); ++bity) {
    const std::uint64_t s = skoki_[bity];
    krotkie_skoki_[bity] =
        static_cast<std::uint32_t>(s & 0xFFFFFF) | ileZnakow(s) << 24 | ileBitow(s) << 26;
  }
}

// The node where `kod` ends, made if need be; kBrak for a code that holds a character other
// than 0 and 1, which the accumulator can never equal.
std::int32_t TablicaDekodowania::dodajKod(const char* kod) {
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

// The first code of every value of kBityTablicy bits, the first bit the lowest, into skoki_
// (as zapisany()), from one walk down the trie; and into cele_, for the values in which no
// code ends, the node they reach. Depth first, a node and its path so far as the low bits: a
// node where a row matches gives it to every value that starts with the path; a node a whole
// look-up deep is where those values leave the accumulator. Below the dead node nothing ever
// matches.
void TablicaDekodowania::pierwszeKody() {
  constexpr std::size_t kWartosci = std::size_t{1} << kBityTablicy;
  skoki_.assign(kWartosci, zapisany({kBrak, 0}));
  cele_.assign(kWartosci, kMartwy);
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
      const std::uint64_t pierwszy =
          zapisany({static_cast<unsigned char>(wyjscie(wezel.wiersz)[0]), m.glebokosc});
      for (std::size_t reszta = 0; reszta < kWartosci >> m.glebokosc; ++reszta) {
        skoki_[m.sciezka | reszta << m.glebokosc] = pierwszy;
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
}

// The look-up of the value `bity`: its first code, then the first codes of what is left of
// it, while they end within it; skoki_ holds the first codes of `bity` and of every value
// below it.
std::uint64_t TablicaDekodowania::skok(std::size_t bity) const {
  // The entry is made as one number: bytes stored one by one and then read as one number
  // stall the load (building a table of 8-bit codes: 203 us that way, 150 us this).
  std::uint64_t znaki = 0;
  unsigned ile = 0;
  unsigned dlugosc = 0;
  // What is left of the value has zeros above its real bits: a first code that ends within
  // the real bits is the same whatever comes after them.
  std::size_t reszta = bity;
  while (ile < kZnakowNaSkok) {
    const Pierwszy pierwszy = std::bit_cast<Pierwszy>(skoki_[reszta]);
    if (pierwszy.znak == kBrak ||
        dlugosc + static_cast<unsigned>(pierwszy.dlugosc) > unsigned{kBityTablicy}) {
      break;
    }
    znaki |= std::uint64_t{static_cast<unsigned>(pierwszy.znak)} << (8 * ile++);
    dlugosc += static_cast<unsigned>(pierwszy.dlugosc);
    reszta >>= pierwszy.dlugosc;
  }
  return znaki | std::uint64_t{ile} << 48 | std::uint64_t{dlugosc} << 56;
}

namespace {

using Tablica = TablicaDekodowania;

// The look-ups' entries of eight bytes, and those of four where the table has them
// (Tablica::krotkieSkoki()): the decoding below is written once for both.
struct SkokiDlugie {
  using Wpis = std::uint64_t;
  static const Wpis* skoki(const Tablica& t) { return t.skoki(); }
  static unsigned ileZnakow(Wpis s) { return Tablica::ileZnakow(s); }
  static unsigned ileBitow(Wpis s) { return Tablica::ileBitow(s); }
  static void zapisz(char* p, Wpis s) { zapisz64(reinterpret_cast<std::uint8_t*>(p), s); }
};
struct SkokiKrotkie {
  using Wpis = std::uint32_t;
  static const Wpis* skoki(const Tablica& t) { return t.krotkieSkoki(); }
  static unsigned ileZnakow(Wpis s) { return Tablica::ileZnakowKrotkiego(s); }
  static unsigned ileBitow(Wpis s) { return Tablica::ileBitowKrotkiego(s); }
  static void zapisz(char* p, Wpis s) { zapiszLiczbe(reinterpret_cast<std::uint8_t*>(p), s); }
};

// From an empty accumulator, up to `skokow` look-ups after one read, each decoding the codes
// that end within the next kBityTablicy bits, until one meets a code longer than the look-up
// or bits that no code starts with: the accumulator then holds them. The stream has
// kBitowOdczytu bits left, or kBityTablicy for one look-up.
template <typename R>
void skocz(const Tablica& t, Strumien& s, int skokow) {
  assert(s.slowo.dlugosc == 0);
  assert(s.ile - s.poz >= (skokow == 1 ? std::size_t{kBityTablicy} : kBitowOdczytu));
  constexpr std::uint64_t kMaska = (std::uint64_t{1} << kBityTablicy) - 1;
  const typename R::Wpis* const skoki = R::skoki(t);
  std::size_t poz = s.poz;
  char* wyjscie = s.wyjscie;
  std::uint64_t bufor = wczytaj64(s.bity + (poz >> 3)) >> (poz & 7);
  for (; skokow > 0; --skokow) {
    const typename R::Wpis skok = skoki[bufor & kMaska];
    if (R::ileZnakow(skok) == 0) {
      s.slowo = t.cel(bufor & kMaska);
      poz += kBityTablicy;
      break;
    }
    assert(wyjscie + kNadmiarSkoku <= s.koniec);
    R::zapisz(wyjscie, skok);
    wyjscie += R::ileZnakow(skok);
    bufor >>= R::ileBitow(skok);
    poz += R::ileBitow(skok);
  }
  s.poz = poz;
  s.wyjscie = wyjscie;
}

// Down the trie bit by bit, one bit at least (the stream has one), until the code in the
// accumulator ends or the bits run out. False when a code character finds the accumulator
// full.
bool dojdzDoKonca(const Tablica& t, Strumien& s) {
  assert(s.poz < s.ile);
  do {
    const std::int32_t wiersz = t.krok(s.slowo, (s.bity[s.poz >> 3] >> (s.poz & 7)) & 1);
    if (wiersz == kPrzepelnienie) {
      return false;
    }
    ++s.poz;
    if (wiersz != kBrak) {
      assert(s.wyjscie < s.koniec);
      *s.wyjscie++ = t.wyjscie(wiersz)[0];
    }
  } while (s.slowo.dlugosc != 0 && s.poz < s.ile);
  return true;
}

// Decodes what is left of the stream: by look-ups from an empty accumulator while enough
// bits are left, down the trie bit by bit inside a longer code and at the end. False when a
// code character finds the accumulator full.
template <typename R>
bool dekodujStrumien(const Tablica& t, Strumien& s) {
  while (s.poz < s.ile) {
    if (s.slowo.dlugosc == 0 && s.ile - s.poz >= kBityTablicy) {
      skocz<R>(t, s, s.ile - s.poz >= kBitowOdczytu ? kSkokowNaOdczyt : 1);
      continue;
    }
    // Inside a longer code, or fewer bits left than one look-up takes.
    if (!dojdzDoKonca(t, s)) {
      return false;
    }
  }
  return true;
}

// Look-ups in all streams in turn, from empty accumulators, while all have kBitowOdczytu
// bits left and none meets a code longer than a look-up: that one's accumulator then holds
// the bits it looked up. The streams are taken into locals, which no write of the output can
// change, so that they stay in registers.
template <typename R, std::size_t N>
void skoczWiele(const Tablica& t, std::array<Strumien, N>& s) {
  constexpr std::uint64_t kMaska = (std::uint64_t{1} << kBityTablicy) - 1;
  const typename R::Wpis* const skoki = R::skoki(t);
  std::array<std::size_t, N> poz{};
  std::array<char*, N> wyjscie{};
  for (std::size_t k = 0; k < N; ++k) {
    assert(s[k].slowo.dlugosc == 0);
    poz[k] = s[k].poz;
    wyjscie[k] = s[k].wyjscie;
  }
  for (;;) {
    bool dosc = true;
    for (std::size_t k = 0; k < N; ++k) {
      dosc = dosc && poz[k] + kBitowOdczytu <= s[k].ile;
    }
    if (!dosc) {
      break;
    }
    std::array<std::uint64_t, N> bufor{};
    for (std::size_t k = 0; k < N; ++k) {
      bufor[k] = wczytaj64(s[k].bity + (poz[k] >> 3)) >> (poz[k] & 7);
    }
    // A look-up in which no code ends takes no bits and writes nothing, so the ones after
    // it in the round repeat it: only the last one of each stream needs a look.
    std::array<typename R::Wpis, N> skok{};
    for (int i = 0; i < kSkokowNaOdczyt; ++i) {
      for (std::size_t k = 0; k < N; ++k) {
        skok[k] = skoki[bufor[k] & kMaska];
        assert(wyjscie[k] + kNadmiarSkoku <= s[k].koniec);
        R::zapisz(wyjscie[k], skok[k]);
        wyjscie[k] += R::ileZnakow(skok[k]);
        bufor[k] >>= R::ileBitow(skok[k]);
        poz[k] += R::ileBitow(skok[k]);
      }
    }
    bool dalej = true;
    for (std::size_t k = 0; k < N; ++k) {
      if (R::ileZnakow(skok[k]) == 0) [[unlikely]] {
        s[k].slowo = t.cel(bufor[k] & kMaska);
        poz[k] += kBityTablicy;
        dalej = false;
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

// All streams a round of look-ups at a time while all have the bits for one; a stream inside
// a longer code goes down the trie to its end first. What is left of them, and a full
// accumulator, are for dekodujStrumien().
template <typename R, std::size_t N>
void dekodujWiele(const Tablica& t, std::array<Strumien, N>& s) {
  for (;;) {
    bool dosc = true;
    bool puste = true;
    for (const Strumien& x : s) {
      dosc = dosc && x.ile - x.poz >= kBitowOdczytu;
      puste = puste && x.slowo.dlugosc == 0;
    }
    if (!dosc) {
      return;
    }
    if (!puste) {
      for (Strumien& x : s) {
        if (x.slowo.dlugosc != 0 && !dojdzDoKonca(t, x)) {
          return;
        }
      }
      continue;
    }
    skoczWiele<R>(t, s);
  }
}

// A part of the compressed file cut into streams.
struct Podzial {
  std::array<Strumien, kStrumieni> strumienie;
  std::array<char*, kStrumieni> poczatki;  // where each writes its first character
  std::uint64_t cyfr;                      // code characters in the part
  bool inne;                               // a byte other than them and line feeds
};

}  // namespace

// The bitwise decoding's working room, reused from part to part.
struct Dekoder::Zapas {
  // Each stream's code characters as bits, with the bytes a packing writes past them.
  std::array<std::array<std::uint8_t, kZnakowNaRaz / 8 + 1 + kZapasBitow>, kStrumieni> bity;
  // The output of the streams after the first, each from where its bytes start in the part
  // on: what a stream writes stays within as many bytes as it decodes (see Strumien).
  std::array<char, kZnakowNaRaz> na_bok;
};

Dekoder::Dekoder(const TablicaDekodowania& tablica) : tablica_(tablica) {}

Dekoder::~Dekoder() = default;

char* Dekoder::dekoduj(std::string_view tresc, char* wyjscie) {
  cyfr_ = 0;
  inne_ = false;
  char* const koniec =
      tablica_.pusteKody() ? dekodujBajtami(tresc, wyjscie) : dekodujBity(tresc, wyjscie);
  assert(koniec == nullptr || static_cast<std::size_t>(koniec - wyjscie) + kNadmiarSkoku <=
                                  tablica_.najwiecejNa(tresc.size()));
  return koniec;
}

// Every byte by the rule itself, for dictionaries with empty codes.
char* Dekoder::dekodujBajtami(std::string_view tresc, char* wyjscie) {
  for (const char c : tresc) {
    const std::string* napis = nullptr;
    if (c == '0' || c == '1') {
      ++cyfr_;
      const std::int32_t wiersz = tablica_.krok(slowo_, c - '0');
      if (wiersz == kPrzepelnienie) {
        return nullptr;
      }
      if (wiersz != kBrak) {
        napis = &tablica_.wyjscie(wiersz);
      }
    } else {
      inne_ = inne_ || c != '\n';
      if (slowo_.dlugosc == 0) {
        napis = &tablica_.poPustym();
      }
    }
    if (napis != nullptr) {
      // Bytes of the text, not a string: no terminator follows them.
      // NOLINTNEXTLINE(bugprone-not-null-terminated-result)
      std::memcpy(wyjscie, napis->data(), napis->size());
      wyjscie += napis->size();
    }
  }
  return wyjscie;
}

namespace {

// Cuts `czesc` at line feeds into kStrumieni streams of about equal length and packs each.
// The first writes at `wyjscie`, the others into their slots of `na_bok`; all start from an
// empty accumulator.
template <typename Bity>
Podzial podziel(std::string_view czesc, Bity& bity, char* na_bok, char* wyjscie) {
  Podzial p{};
  std::size_t od = 0;
  for (std::size_t k = 0; k < kStrumieni; ++k) {
    std::size_t do_ = czesc.size();
    if (k + 1 < kStrumieni) {
      const std::size_t lf = czesc.find('\n', std::max(od, czesc.size() * (k + 1) / kStrumieni));
      do_ = lf == std::string_view::npos ? czesc.size() : lf + 1;
    }
    p.poczatki[k] = k == 0 ? wyjscie : na_bok + od;
    const Spakowane spakowane = spakuj(czesc.substr(od, do_ - od), bity[k].data());
    p.cyfr += spakowane.bitow;
    p.inne = p.inne || spakowane.inne;
    p.strumienie[k] = {bity[k].data(), spakowane.bitow, 0,
                       p.poczatki[k],  Tablica::kPuste, p.poczatki[k] + (do_ - od)};
    od = do_;
  }
  return p;
}

// Finishes the streams in order and joins their output after the first's. A stream after
// the first was decoded on a guess (zgadniecieStoi()); where it stands, its output is copied
// in, else the stream is decoded again after the one before it.
// Returns the end of the output, nullptr when a code character finds the accumulator full.
template <typename R>
char* zszyj(const Tablica& t, Podzial& p, Slowo& slowo) {
  Strumien& pierwszy = p.strumienie[0];
  if (!dekodujStrumien<R>(t, pierwszy)) {
    return nullptr;
  }
  char* wyjscie = pierwszy.wyjscie;
  slowo = pierwszy.slowo;
  for (std::size_t k = 1; k < kStrumieni; ++k) {
    Strumien& s = p.strumienie[k];
    if (zgadniecieStoi(slowo, dekodujStrumien<R>(t, s))) {
      const auto ile = static_cast<std::size_t>(s.wyjscie - p.poczatki[k]);
      std::memcpy(wyjscie, p.poczatki[k], ile);
      wyjscie += ile;
      slowo = s.slowo;
      continue;
    }
    Strumien po{s.bity, s.ile, 0, wyjscie, slowo, wyjscie + (s.koniec - p.poczatki[k])};
    if (!dekodujStrumien<R>(t, po)) {
      return nullptr;
    }
    wyjscie = po.wyjscie;
    slowo = po.slowo;
  }
  return wyjscie;
}

}  // namespace

// A dictionary without empty codes, where every match writes one byte and a byte other than
// 0 and 1 never writes: the accumulator it leaves is either empty, which no code equals, or
// one that matched nothing the byte before. So only the code characters count, and they are
// packed into bits first.
//
// A compression ends every line at the end of a code, so a part is split at line feeds into
// kStrumieni streams, and every stream after the first is decoded from an empty accumulator
// alongside the others: several look-ups at a time instead of each waiting for the one
// before.
char* Dekoder::dekodujBity(std::string_view tresc, char* wyjscie) {
  if (!zapas_) {
    zapas_ = std::make_unique_for_overwrite<Zapas>();
  }
  const auto czesciami = [&]<typename R>() -> char* {
    while (!tresc.empty()) {
      const std::string_view czesc = tresc.substr(0, kZnakowNaRaz);
      tresc.remove_prefix(czesc.size());
      Podzial p = podziel(czesc, zapas_->bity, zapas_->na_bok.data(), wyjscie);
      cyfr_ += p.cyfr;
      inne_ = inne_ || p.inne;
      p.strumienie[0].slowo = slowo_;
      dekodujWiele<R>(tablica_, p.strumienie);
      wyjscie = zszyj<R>(tablica_, p, slowo_);
      if (wyjscie == nullptr) {
        return nullptr;
      }
    }
    return wyjscie;
  };
  return tablica_.krotkieSkoki() != nullptr ? czesciami.operator()<SkokiKrotkie>()
                                            : czesciami.operator()<SkokiDlugie>();
}

namespace {

// `wynik` as it ends where the reader of the compressed file stopped at a failed read.
WynikDekodowania poOdczycie(const CzytnikKawalkow& czytnik, WynikDekodowania wynik) {
  if (czytnik.blad() && wynik.koniec == Dekodowanie::gotowe) {
    wynik.koniec = Dekodowanie::blad_odczytu;
    wynik.blad = czytnik.blad();
  }
  return wynik;
}

}  // namespace

WynikDekodowania dekodujWszystko(CzytnikKawalkow& czytnik, Dekoder& dekoder, BuforZapisu& bufor) {
  WynikDekodowania wynik{Dekodowanie::gotowe, {}, {}};
  kazdyKrok(czytnik, dekoder.tablica().bajtowNaKrok(), [&](std::string_view dane) {
    char* const koniec = dekoder.dekoduj(dane, bufor.pisz());
    if (koniec == nullptr) {
      wynik.koniec = Dekodowanie::nie_pasuje;
    } else if ((wynik.blad = bufor.dalej(koniec))) {
      wynik.koniec = Dekodowanie::blad_zapisu;
    } else {
      wynik.slady.dodaj(dane, dekoder.cyfr(), !dekoder.inne(),
                        static_cast<std::uint64_t>(dekoder.zebrane()));
    }
    return wynik.koniec == Dekodowanie::gotowe;
  });
  return poOdczycie(czytnik, wynik);
}

namespace {

// A run of pieces of the compressed file, decoded apart from the others in a slot of its
// own; the slot's buffers and decoder serve run after run.
struct PorcjaDekodowania {
  Blok blok;                   // what the reader read into it
  std::string_view dane;       // the run in it
  WynikiNaPrzemian wyniki;     // what it writes
  std::size_t zapisane = 0;    // bytes of it
  bool przepelnienie = false;  // the accumulator overflowed
  Slowo koniec{};              // the accumulator after the run
  std::uint64_t cyfr = 0;      // code characters in the run
  bool inne = false;           // a byte other than them and line feeds
  std::unique_ptr<Dekoder> dekoder;
};

// Decodes the slot's run with its decoder from the accumulator `poczatek`: as
// dekodujWszystko() decodes a run.
void dekodujPorcje(const TablicaDekodowania& tablica, PorcjaDekodowania& p, Slowo poczatek) {
  if (!p.dekoder) {
    p.dekoder = std::make_unique<Dekoder>(tablica);
  }
  p.dekoder->zacznijOd(poczatek);
  // Room for the run's worst case, which takes memory only where it is written.
  char* const od = p.wyniki.biezace().zapewnij(tablica.najwiecejNa(p.dane.size()));
  char* const wyjscie = p.dekoder->dekoduj(p.dane, od);
  p.przepelnienie = wyjscie == nullptr;
  p.zapisane = p.przepelnienie ? 0 : static_cast<std::size_t>(wyjscie - od);
  p.koniec = p.dekoder->stan();
  p.cyfr = p.dekoder->cyfr();
  p.inne = p.dekoder->inne();
}

}  // namespace

WynikDekodowania dekodujWszystko(CzytnikKawalkow& czytnik, const TablicaDekodowania& tablica,
                                 unsigned watki, BuforZapisu& bufor,
                                 const std::function<void()>& czekajac) {
  // Empty codes may write kMaksZnakow bytes for one byte: their runs are decoded step by step
  // into the buffer, on this thread, so that no slot holds a run's worst case.
  if (tablica.pusteKody()) {
    Dekoder dekoder(tablica);
    return dekodujWszystko(czytnik, dekoder, bufor);
  }
  // A slot for each thread.
  std::vector<PorcjaDekodowania> porcje(std::max(watki, 1u));
  Slowo stan = TablicaDekodowania::kPuste;  // the accumulator after the runs handed on
  WynikDekodowania wynik{Dekodowanie::gotowe, {}, {}};
  poBlokach(
      czytnik, porcje,
      [&](PorcjaDekodowania& p) {
        // Out of the turns, so that the one writing need not start the disk's writing.
        bufor.obok();
        p.wyniki.nastepne();
        dekodujPorcje(tablica, p, TablicaDekodowania::kPuste);
      },
      [&](PorcjaDekodowania& p) {
        // Each run was decoded on a guess (zgadniecieStoi()).
        if (!zgadniecieStoi(stan, !p.przepelnienie)) {
          dekodujPorcje(tablica, p, stan);
          if (p.przepelnienie) {
            wynik.koniec = Dekodowanie::nie_pasuje;
            return false;
          }
        }
        stan = p.koniec;
        wynik.slady.dodaj(p.dane, p.cyfr, !p.inne, static_cast<std::uint64_t>(stan.dlugosc));
        wynik.blad = bufor.przekazWyrownane(p.wyniki.biezace().dane(), p.zapisane);
        if (wynik.blad) {
          wynik.koniec = Dekodowanie::blad_zapisu;
          return false;
        }
        return true;
      },
      czekajac);
  // The last slot's rest outlives the slots in the buffer.
  bufor.przejmijReszte();
  return poOdczycie(czytnik, wynik);
}

}  // namespace zgniotek
