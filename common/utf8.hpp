// UTF-8: what the first byte of a character says of it, which bytes make a whole character,
// and how many columns a terminal gives it.
#pragma once

#include <cstddef>
#include <string_view>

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

// Whether `bajt` is a continuation byte (10xxxxxx), the only kind that follows a lead byte.
constexpr bool dalszyBajtUtf8(unsigned char bajt) {
  return (bajt & 0xC0) == 0x80;
}

// Whether `bajt` may follow the bytes `przed` (1 to 3 of them, from a lead byte on) of a
// character, as UTF-8 allows: no overlong forms, no surrogates, nothing past U+10FFFF.
constexpr bool mozeNastapicUtf8(std::string_view przed, unsigned char bajt) {
  if (!dalszyBajtUtf8(bajt)) {
    return false;
  }
  if (przed.size() != 1) {
    return true;
  }
  const auto pierwszy = static_cast<unsigned char>(przed[0]);
  return !(pierwszy == 0xE0 && bajt < 0xA0) && !(pierwszy == 0xED && bajt > 0x9F) &&
         !(pierwszy == 0xF0 && bajt < 0x90) && !(pierwszy == 0xF4 && bajt > 0x8F);
}

// The code point of the whole, valid UTF-8 character `bajty` (2 to 4 bytes, as
// dlugoscZnakuUtf8() and mozeNastapicUtf8() allow).
constexpr char32_t kodZnakuUtf8(std::string_view bajty) {
  const auto pierwszy = static_cast<unsigned char>(bajty[0]);
  char32_t kod = pierwszy & (0x7F >> bajty.size());
  for (std::size_t i = 1; i < bajty.size(); ++i) {
    kod = (kod << 6) | (static_cast<unsigned char>(bajty[i]) & 0x3F);
  }
  return kod;
}

// Bytes of the whole, valid UTF-8 character that starts `tekst` (2 to 4); 0 where none does:
// ASCII, a byte that leads none, or a character cut short or broken.
constexpr std::size_t calyZnakUtf8(std::string_view tekst) {
  if (tekst.empty()) {
    return 0;
  }
  const std::size_t dlugosc = dlugoscZnakuUtf8(static_cast<unsigned char>(tekst[0]));
  if (dlugosc == 0 || tekst.size() < dlugosc) {
    return 0;
  }
  for (std::size_t mam = 1; mam < dlugosc; ++mam) {
    if (!mozeNastapicUtf8(tekst.substr(0, mam), static_cast<unsigned char>(tekst[mam]))) {
      return 0;
    }
  }
  return dlugosc;
}

// Columns a terminal gives the code point `kod`: 1, 2 for a wide one (most of CJK), 0 for a
// mark that goes over the one before; -1 for one that is no letter, mark, number, punctuation
// or symbol (a control, a format character that turns text around, a separator, one not
// assigned), which is shown by its bytes instead.
int kolumnyZnaku(char32_t kod);

// Columns a terminal gives `tekst`: printable ASCII and the UTF-8 characters in it as
// kolumnyZnaku() says, any other byte one.
std::size_t szerokoscTekstu(std::string_view tekst);

}  // namespace zgniotek
