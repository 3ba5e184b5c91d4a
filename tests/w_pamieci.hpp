// Both operations on bytes in memory, as the program runs them on files: for the tests and
// the fuzz targets, which check what comes out each in their own way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/bufor.hpp"
#include "common/kawalki.hpp"
#include "common/tabele.hpp"
#include "compress/kody.hpp"
#include "compress/spis.hpp"
#include "compress/zapis.hpp"
#include "decompress/dekoder.hpp"
#include "pomoc.hpp"

namespace zgniotek::test {

// The codes of `dane` as the writer puts them from the start of a piece, the pieces that end
// in it ended by line feeds, and one more line feed where the last piece goes on: the lines
// of `dane` as a file of its own. Adds the bytes without a row to `bez_wiersza`.
inline std::string zakodowane(const TablicaKodow& kody, std::string_view dane,
                              std::int64_t& bez_wiersza) {
  std::string wyjscie(kody.najwiecejNa(dane.size()) + 1, '\0');
  std::size_t w_kawalku = 0;
  char* koniec = kody.zakoduj(dane, w_kawalku, wyjscie.data(), bez_wiersza);
  if (w_kawalku != 0) {
    *koniec++ = '\n';
  }
  wyjscie.resize(static_cast<std::size_t>(koniec - wyjscie.data()));
  return wyjscie;
}

inline std::string zakodowane(const TablicaKodow& kody, std::string_view dane) {
  std::int64_t bez_wiersza = 0;
  return zakodowane(kody, dane, bez_wiersza);
}

// The two files of a compression, and its tables.
struct PlikiKompresji {
  std::unique_ptr<Tabele> tabele;
  std::string skompresowany;
  std::string slownik;
  std::int64_t bez_wiersza = 0;  // bytes the writer met without a row
  bool zapisane = false;         // the writer and its buffer finished
  Blad odczyt;                   // the census's failed read
};

// Compresses `plik`, read in blocks of `blok` bytes (at any offset, with `wszedzie`), on
// `watki` threads: census, codes, compressed file and dictionary.
inline PlikiKompresji skompresuj(const std::string& plik, std::size_t blok, unsigned watki,
                                 bool wszedzie = false) {
  PlikiKompresji pliki{noweTabele(), {}, {}, 0, false, {}};
  Spis spis;
  CzytnikKawalkow spisu = czytnikTekstu(plik, blok, wszedzie);
  pliki.odczyt = policzWszystko(spis, spisu, watki);
  spis.zapisz(*pliki.tabele);
  utworzKody(*pliki.tabele);

  const TablicaKodow kody(*pliki.tabele);
  BuforZapisu bufor(
      [&](std::string_view pierwsze, std::string_view drugie) {
        pliki.skompresowany.append(pierwsze).append(drugie);
        return Blad();
      },
      najwiecejNaKrok(kody));
  CzytnikKawalkow zapisu = czytnikTekstu(plik, blok, wszedzie);
  pliki.zapisane =
      zakodujWszystko(zapisu, kody, watki, bufor, pliki.bez_wiersza).koniec == Kodowanie::gotowe &&
      !bufor.dokoncz();
  pliki.slownik = tekstSlownika(*pliki.tabele);
  return pliki;
}

// How a decompression ended, and what it wrote.
struct Dekompresja {
  Dekodowanie koniec;
  bool dokonczona;  // its buffer handed on the rest
  std::string tekst;
  SladyPliku slady;  // what the decoding saw of the file's damage
};

// Decodes `skompresowany` with the rows of `t`, read in blocks of `blok` bytes (at any
// offset, with `wszedzie`), on `watki` threads.
inline Dekompresja zdekoduj(const Tabele& t, const std::string& skompresowany, std::size_t blok,
                            unsigned watki, bool wszedzie = false) {
  const TablicaDekodowania tablica(t);
  Dekompresja wynik{Dekodowanie::gotowe, false, {}, {}};
  BuforZapisu bufor(
      [&](std::string_view pierwsze, std::string_view drugie) {
        wynik.tekst.append(pierwsze).append(drugie);
        return Blad();
      },
      tablica.najwiecejNaKrok());
  CzytnikKawalkow czytnik = czytnikTekstu(skompresowany, blok, wszedzie);
  const WynikDekodowania dekodowanie = dekodujWszystko(czytnik, tablica, watki, bufor);
  wynik.koniec = dekodowanie.koniec;
  wynik.slady = dekodowanie.slady;
  wynik.dokonczona = !bufor.dokoncz();
  return wynik;
}

}  // namespace zgniotek::test
