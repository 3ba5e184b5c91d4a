// Reading the dictionary back into the symbol and code tables.
//
// Every piece of the dictionary makes one row, in order. The row's character is the line
// feed when the piece's second byte is the digit 0 or 1 (the line feed's line is a space and
// its code), otherwise the piece's first byte. Its code is every 0 and 1 from the second
// byte on; any other byte is skipped. A piece that starts with NUL makes a row with
// character 0 and an empty code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/kawalki.hpp"
#include "common/tabele.hpp"

namespace zgniotek {

// The character of the dictionary line `tresc` (the bytes of a piece before its NUL);
// its code goes to `kod`.
std::int32_t wierszSlownika(std::string_view tresc, Kod& kod);

// Fills the rows of `t` from the pieces of a dictionary. False, with no row past the
// kMaksZnakow-th stored, when the dictionary has more pieces than the tables have rows.
bool wczytajSlownik(CzytnikKawalkow& czytnik, Tabele& t);

// The line that refuses a dictionary with more than kMaksZnakow pieces.
std::string bladDlugosciSlownika();

// Reads the dictionary file into the tables. On failure it has said why on the console.
bool odczytajSlownik();

}  // namespace zgniotek
