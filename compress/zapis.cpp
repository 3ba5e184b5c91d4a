#include "compress/zapis.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "common/kawalki.hpp"
#include "common/porcje.hpp"
#include "common/wiersz_slownika.hpp"
#include "compress/spis.hpp"

namespace zgniotek {

TablicaKodow::TablicaKodow(const Tabele& t) {
  wpisy_.fill({"", 0});
  for (int k = 0; k < t.ilosc_znakow; ++k) {
    const auto w = static_cast<std::size_t>(k);
    const Wpis wpis{t.slownik[w].data(), std::strlen(t.slownik[w].data())};
    wpisy_[bajtZnaku(t.znaki[w].wartosc)] = wpis;
    najdluzszy_ = std::max(najdluzszy_, wpis.dlugosc);
    koniec_bez_wiersza_ = koniec_bez_wiersza_ && t.znaki[w].wartosc != '\n';
  }
  // A line feed always ends its piece: its entry carries the ending too.
  Wpis& koniec = wpisy_['\n'];
  kod_konca_ = std::string(koniec.kod, koniec.dlugosc) + '\n';
  koniec = {kod_konca_.c_str(), kod_konca_.size()};
  static_assert(kMaksKodu + 1 < kBezWiersza, "a length less one fits its entry");
  for (std::size_t bajt = 0; bajt < 256; ++bajt) {
    // The first kKrotkiKod characters, padded with NULs, in the two tables of blocks.
    std::array<char, kKrotkiKod> krotki{};
    std::memcpy(krotki.data(), wpisy_[bajt].kod, std::min(wpisy_[bajt].dlugosc, kKrotkiKod));
    std::memcpy(poczatki_[bajt].data(), krotki.data(), kBlokKodu);
    std::memcpy(dalsze_[bajt].data(), krotki.data() + kBlokKodu, kKrotkiKod - kBlokKodu);
    // An empty code is a byte without a row: the line feed's entry is never empty.
    dlugosci_[bajt] = wpisy_[bajt].dlugosc == 0
                          ? kBezWiersza
                          : static_cast<std::uint16_t>(wpisy_[bajt].dlugosc - 1);
  }
}

// Writes the code at `wyjscie`, which has room for kKrotkiKod bytes past it, and returns its
// end: the first kBlokKodu characters as one block whatever the code's length, the rest
// only for the rarer longer codes, and for bytes without a row, which write nothing and set
// `brak`: one test of the length for all three. The length is read before the copy, which
// could otherwise overwrite it for all the compiler knows.
char* TablicaKodow::kopiuj(unsigned char bajt, char* wyjscie, bool& brak) const {
  const std::size_t bez_jednego = dlugosci_[bajt];
  std::memcpy(wyjscie, poczatki_[bajt].data(), kBlokKodu);
  if (bez_jednego >= kBlokKodu) [[unlikely]] {
    if (bez_jednego == kBezWiersza) {
      brak = true;
      return wyjscie;
    }
    std::memcpy(wyjscie + kBlokKodu, dalsze_[bajt].data(), kKrotkiKod - kBlokKodu);
    if (bez_jednego >= kKrotkiKod) {
      std::memcpy(wyjscie + kKrotkiKod, wpisy_[bajt].kod + kKrotkiKod,
                  bez_jednego + 1 - kKrotkiKod);
    }
  }
  return wyjscie + bez_jednego + 1;
}

// The codes of every byte of `bajty`, nothing between them: eight bytes read at once, and
// each code copied without waiting for the one before it but for its end. The bytes without
// a row are counted only where there are any.
char* TablicaKodow::kopiujKody(std::string_view bajty, char* wyjscie,
                               std::int64_t& bez_wiersza) const {
  bool brak = false;
  const char* p = bajty.data();
  const char* const koniec = p + bajty.size();
  for (; koniec - p >= 8; p += 8) {
    std::uint64_t osiem = 0;
    std::memcpy(&osiem, p, sizeof osiem);
    for (int i = 0; i < 8; ++i) {
      const int przesuniecie = std::endian::native == std::endian::little ? 8 * i : 56 - 8 * i;
      wyjscie = kopiuj(static_cast<unsigned char>(osiem >> przesuniecie), wyjscie, brak);
    }
  }
  for (; p != koniec; ++p) {
    wyjscie = kopiuj(static_cast<unsigned char>(*p), wyjscie, brak);
  }
  if (brak) [[unlikely]] {
    bez_wiersza += policzBezWiersza(bajty);
  } else if (koniec_bez_wiersza_) [[unlikely]] {
    // The line feed's entry always writes the line feed that ends a piece.
    bez_wiersza += std::count(bajty.begin(), bajty.end(), '\n');
  }
  return wyjscie;
}

std::int64_t TablicaKodow::policzBezWiersza(std::string_view bajty) const {
  std::int64_t ile = 0;
  for (const char c : bajty) {
    const auto bajt = static_cast<unsigned char>(c);
    ile += (bajt == '\n' ? koniec_bez_wiersza_ : dlugosci_[bajt] == kBezWiersza) ? 1 : 0;
  }
  return ile;
}

char* TablicaKodow::zakoduj(std::string_view dane, std::size_t& w_kawalku, char* wyjscie,
                            std::int64_t& bez_wiersza) const {
  // Each step looks at the bytes that the piece in progress can take at the most: up to the
  // last line feed among them every piece ends at its line feed, whose entry ends it; with
  // none among them the piece ends after all of them, unless the file's bytes end first.
  while (!dane.empty()) {
    const std::size_t do_konca = kMaksKawalka - w_kawalku;
    std::string_view krok = dane.substr(0, do_konca);
    const std::size_t lf = krok.rfind('\n');
    if (lf != std::string_view::npos) {
      krok = krok.substr(0, lf + 1);
    }
    wyjscie = kopiujKody(krok, wyjscie, bez_wiersza);
    dane.remove_prefix(krok.size());
    if (lf != std::string_view::npos) {
      w_kawalku = 0;
    } else if (krok.size() == do_konca) {
      *wyjscie++ = '\n';
      w_kawalku = 0;
    } else {
      w_kawalku += krok.size();
    }
  }
  return wyjscie;
}

std::size_t TablicaKodow::najwiecejNa(std::size_t ile) const {
  return ile * (najdluzszy_ + 1) + kKrotkiKod;
}

std::size_t najwiecejNaKrok(const TablicaKodow& kody) {
  return kody.najwiecejNa(kBajtowNaKrok);
}

namespace {

// A run of pieces of the input in a slot of its own, encoded apart.
struct PorcjaKodowania {
  Blok blok;                // what the reader read into it
  std::string_view dane;    // the run in it
  WynikiNaPrzemian wyniki;  // the codes; each room grows to the longest run's
  std::size_t zapisane = 0;
  std::int64_t bez_wiersza = 0;
};

// Encodes the slot's run: it starts a piece, and only the file's last run may end inside
// one.
void zakodujPorcje(const TablicaKodow& kody, PorcjaKodowania& p) {
  p.zapisane = 0;
  p.bez_wiersza = 0;
  p.wyniki.nastepne();
  MiejsceWynikow& wynik = p.wyniki.biezace();
  // Room for `ile` more bytes after those written, grown if need be.
  const auto miejsce = [&](std::size_t ile) {
    return wynik.zapewnij(p.zapisane + ile, p.zapisane) + p.zapisane;
  };
  std::size_t w_kawalku = 0;
  for (std::string_view reszta = p.dane; !reszta.empty();) {
    const std::string_view czesc = reszta.substr(0, kBajtowNaKrok);
    reszta.remove_prefix(czesc.size());
    char* const pisz = miejsce(kody.najwiecejNa(czesc.size()));
    p.zapisane +=
        static_cast<std::size_t>(kody.zakoduj(czesc, w_kawalku, pisz, p.bez_wiersza) - pisz);
  }
  if (w_kawalku != 0) {
    // The file's last piece ends without a line feed.
    *miejsce(1) = '\n';
    ++p.zapisane;
  }
}

}  // namespace

std::size_t bajtowPorcjiKodowania(const TablicaKodow& kody) {
  // Every byte takes its code and, at most, a line feed.
  return std::clamp(kWyjsciaPorcjiKodowania / (kody.najdluzszyKod() + 1), kMaksKawalka + 1,
                    kBajtowPorcjiKodowania);
}

WynikKodowania zakodujWszystko(CzytnikKawalkow& czytnik, const TablicaKodow& kody, unsigned watki,
                               BuforZapisu& bufor, std::int64_t& bez_wiersza,
                               const std::function<void()>& czekajac) {
  // A slot for each thread.
  std::vector<PorcjaKodowania> porcje(std::max(watki, 1u));
  Blad zapis;
  const bool zakodowane = poBlokach(
      czytnik, porcje,
      [&](PorcjaKodowania& p) {
        // Out of the turns, so that the one writing need not start the disk's writing.
        bufor.obok();
        zakodujPorcje(kody, p);
      },
      [&](PorcjaKodowania& p) {
        bez_wiersza += p.bez_wiersza;
        zapis = bufor.przekazWyrownane(p.wyniki.biezace().dane(), p.zapisane);
        return !zapis;
      },
      czekajac);
  // The last slot's rest outlives the slots in the buffer.
  bufor.przejmijReszte();
  if (!zakodowane) {
    return {Kodowanie::blad_zapisu, zapis};
  }
  if (czytnik.blad()) {
    return {Kodowanie::blad_odczytu, czytnik.blad()};
  }
  return {Kodowanie::gotowe, {}};
}

std::string tekstSlownika(const Tabele& t) {
  std::string tekst;
  for (int k = 0; k < t.ilosc_znakow; ++k) {
    const auto w = static_cast<std::size_t>(k);
    tekst += liniaSlownika(t.znaki[w].wartosc, t.slownik[w].data());
  }
  return tekst;
}

}  // namespace zgniotek
