// What the fuzz targets share: the phases of both operations on bytes in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/bufor.hpp"
#include "common/kawalki.hpp"
#include "common/tabele.hpp"
#include "compress/kody.hpp"
#include "compress/spis.hpp"
#include "compress/zapis.hpp"
#include "decompress/dekoder.hpp"
#include "decompress/slownik.hpp"
#include "pomoc.hpp"

namespace zgniotek::fuzz {

// Stops the run where a property does not hold, so that the fuzzer keeps the input.
inline void wymagaj(bool warunek) {
  if (!warunek) {
    std::abort();
  }
}

// The two files of a compression, and its tables.
struct Para {
  std::string skompresowany;
  std::string slownik;
  std::unique_ptr<Tabele> tabele;
};

// Compresses `plik`, read in blocks of `blok` bytes, on `watki` threads: census, codes,
// compressed file and dictionary.
inline Para skompresuj(const std::string& plik, std::size_t blok, unsigned watki) {
  Para para{{}, {}, test::noweTabele()};
  Spis spis;
  CzytnikKawalkow spisu(test::zrodloZTekstu(plik), blok);
  policzWszystko(spis, spisu, watki);
  spis.zapisz(*para.tabele);
  utworzKody(*para.tabele);

  const TablicaKodow kody(*para.tabele);
  BuforZapisu bufor(
      [&](const char* dane, std::size_t ile) {
        para.skompresowany.append(dane, ile);
        return true;
      },
      najwiecejNaKrok(kody));
  CzytnikKawalkow zapisu(test::zrodloZTekstu(plik), blok);
  std::int64_t bez_wiersza = 0;
  wymagaj(zakodujWszystko(zapisu, kody, watki, bufor, bez_wiersza) && bufor.dokoncz());
  wymagaj(bez_wiersza == para.tabele->pominiete_ponad_limit);
  para.slownik = tekstSlownika(*para.tabele);
  return para;
}

// Decodes `skompresowany` with the rows of `t`, read in blocks of `blok` bytes, on `watki`
// threads; nullopt when it does not belong to them.
inline std::optional<std::string> zdekoduj(const Tabele& t, const std::string& skompresowany,
                                           std::size_t blok, unsigned watki) {
  const TablicaDekodowania tablica(t);
  std::string wynik;
  BuforZapisu bufor(
      [&](const char* dane, std::size_t ile) {
        wynik.append(dane, ile);
        return true;
      },
      tablica.najwiecejNaKrok());
  CzytnikKawalkow czytnik(test::zrodloZTekstu(skompresowany), blok);
  const Dekodowanie koniec = dekodujWszystko(czytnik, tablica, watki, bufor);
  wymagaj(koniec != Dekodowanie::blad_zapisu && bufor.dokoncz());
  if (koniec == Dekodowanie::nie_pasuje) {
    return std::nullopt;
  }
  return wynik;
}

// Threads from the same byte of the input as the block size: 1, 2, 3 or 8, so that every
// count meets every kind of block.
inline unsigned watkiZ(std::uint8_t bajt) {
  constexpr unsigned kWatki[] = {1, 2, 3, 8};
  return kWatki[bajt % 4];
}

// A block size for the readers from one byte of the input, so that blocks end anywhere: 1
// to 2287 bytes, or the usual block for 255.
inline std::size_t blokZ(std::uint8_t bajt) {
  return bajt < 255 ? std::size_t{1} + bajt * 9u : kRozmiarBloku;
}

}  // namespace zgniotek::fuzz
