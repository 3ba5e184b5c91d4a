// What the first byte of a UTF-8 character says of it.
#pragma once

#include <cstddef>

namespace zgniotek {

// Bytes of the UTF-8 character that `pierwszy` leads (2 to 4); 0 for a byte that leads
// none: ASCII, a continuation byte, or one UTF-8 never uses.
constexpr std::size_t dlugoscZnakuUtf8(unsigned char pierwszy) {
  if (pierwszy >= 0xC2 && pierwszy <= 0xDF) {
    return 2;
  }
  if (pierwszy >= 0xE0 && pierwszy <= 0xEF) {
    return 3;
  }
  if (pierwszy >= 0xF0 && pierwszy <= 0xF4) {
    return 4;
  }
  return 0;
}

}  // namespace zgniotek
