// What the fuzz targets share: the phases of both operations on bytes in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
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
#include "decompress/slownik.hpp"
#include "pomoc.hpp"
#include "w_pamieci.hpp"

namespace zgniotek::fuzz {

// Stops the run where a property does not hold, so that the fuzzer keeps the input.
inline void wymagaj(bool warunek) {
  if (!warunek) {
    std::abort();
  }
}

// Compresses `plik`, read in blocks of `blok` bytes (at any offset, with `wszedzie`), on
// `watki` threads; the writer finishes and meets no byte without a row.
inline test::PlikiKompresji skompresuj(const std::string& plik, std::size_t blok, unsigned watki,
                                       bool wszedzie) {
  test::PlikiKompresji pliki = test::skompresuj(plik, blok, watki, wszedzie);
  wymagaj(pliki.zapisane);
  wymagaj(pliki.bez_wiersza == 0);
  return pliki;
}

// Threads from the same byte of the input as the block size: 1, 2, 3 or 8, so that every
// count meets every kind of block.
inline unsigned watkiZ(std::uint8_t bajt) {
  constexpr unsigned kWatki[] = {1, 2, 3, 8};
  return kWatki[bajt % 4];
}

// Whether the readers read at any offset, as they read a regular file, or in turn, as they
// read a pipe: from the same byte again, so that both meet every count of threads.
inline bool wszedzieZ(std::uint8_t bajt) {
  return (bajt / 4) % 2 != 0;
}

// A block size for the readers from one byte of the input, so that blocks end anywhere: 1
// to 2287 bytes, or the usual block for 255.
inline std::size_t blokZ(std::uint8_t bajt) {
  return bajt < 255 ? std::size_t{1} + bajt * 9u : kRozmiarBloku;
}

}  // namespace zgniotek::fuzz
