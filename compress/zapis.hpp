// Writing the compressed file and the dictionary.
//
// Compressed file: for each piece of the input, the codes of its characters one after the
// other, then a line feed that only separates pieces. Dictionary: one line per row, in row
// order: the character, a space and its code; the line feed's row is a space and its code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/tabele.hpp"

namespace zgniotek {

// The code of every byte value, looked up directly: bytes without a row have an empty code
// and write nothing. Points into the code table, which must outlive it.
class TablicaKodow {
 public:
  explicit TablicaKodow(const Tabele& t);

  // Writes the codes of the bytes of `tresc` and the line feed that ends the piece at
  // `wyjscie`, which has room for najwiecejNaKawalek() bytes; returns the end.
  char* zakoduj(std::string_view tresc, char* wyjscie) const;

  // Bytes that one piece can take at the most.
  std::size_t najwiecejNaKawalek() const;

 private:
  struct Wpis {
    const char* kod;  // never null: an empty code points to ""
    std::size_t dlugosc;
  };
  std::array<Wpis, 256> wpisy_{};
  std::size_t najdluzszy_ = 0;
};

// The dictionary line of one row.
std::string liniaSlownika(std::int32_t wartosc, const char* kod);

// Writes the compressed file and the dictionary from the input file and the codes. Both
// are complete and in place when it returns true; on failure it says why on the console and
// leaves the earlier files as they were.
bool zapiszPliki();

}  // namespace zgniotek
