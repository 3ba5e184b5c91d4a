// The process-wide working tables through which every phase of a compression or a
// decompression communicates. They are zero-filled at start and live until the end of the
// run; a run performs at most one operation, so they are never cleared.
#pragma once

#include <array>
#include <cstdint>

namespace zgniotek {

// Rows of the symbol, group and code tables: distinct characters of one run (0 to 256). One
// for each byte value, as there are no more, so every character of a text gets a row.
constexpr int kMaksZnakow = 256;
// Characters of one code, terminator not counted (1 to 999).
constexpr int kMaksKodu = 999;

// One row of the symbol table.
struct Znak {
  std::int32_t wartosc;  // byte of the file as a signed 8-bit value (NUL is 0)
  std::int64_t ilosc;    // occurrences found by the census; 0 for rows read from a dictionary
};

// One row of the group table used while the codes are built.
struct ZnakGrupy {
  std::int32_t wartosc;  // the row's character
  std::int32_t grupa;    // position of the live group that holds the row
};

// A code: the characters 0 and 1 as text, terminated.
using Kod = std::array<char, kMaksKodu + 1>;

struct Tabele {
  std::array<Znak, kMaksZnakow> znaki{};                 // symbol table
  std::int32_t ilosc_znakow = 0;                         // rows in use, 0 to kMaksZnakow
  std::array<ZnakGrupy, kMaksZnakow> znaki_cache{};      // group of each row
  std::array<std::int64_t, kMaksZnakow> lznaki_cache{};  // weight of each live group
  std::int32_t n1 = 0;                                   // lower group of a merge round
  std::int32_t n2 = 0;                                   // higher group of a merge round
  std::array<Kod, kMaksZnakow> slownik{};                // code table
};

// The tables of this run.
extern Tabele tabele;

// Widens a byte of a file to a character value: bytes 128 to 255 become -128 to -1.
constexpr std::int32_t wartoscZnaku(unsigned char bajt) {
  return static_cast<std::int32_t>(static_cast<signed char>(bajt));
}

// The byte that a character value stands for: its low 8 bits.
constexpr unsigned char bajtZnaku(std::int32_t wartosc) {
  return static_cast<unsigned char>(wartosc & 0xFF);
}

}  // namespace zgniotek
