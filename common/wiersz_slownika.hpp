// One line of the dictionary, written by a compression and read back by a decompression.
//
// A row's line is its character, a space and its code, then a line feed; the line feed's
// own row is a space and its code. Read back, a line's character is the line feed when its
// second byte is the digit 0 or 1, otherwise its first byte; its code is every 0 and 1 from
// the second byte on, and any other byte is skipped. So every row a compression writes reads
// back as it was, the characters 0, 1, the space and NUL included: a line that starts with
// NUL is the NUL character with the code that follows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/tabele.hpp"

namespace zgniotek {

// The line of the row with character `wartosc` and code `kod`.
std::string liniaSlownika(std::int32_t wartosc, const char* kod);

// The character of the line `tresc` (the bytes of a piece); its code goes to `kod`.
std::int32_t wierszSlownika(std::string_view tresc, Kod& kod);

// Whether the line `tresc` has the form a compression writes: a character, a space and only
// 0s and 1s, or for the line feed's row a space and only 0s and 1s; a line feed may end it,
// after a carriage return too. A line of any other form still reads as wierszSlownika() says,
// but it was edited.
bool wPostaciZapisu(std::string_view tresc);

}  // namespace zgniotek
