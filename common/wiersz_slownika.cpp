/*
 * Turns one code table row into a dictionary line and back, with a lenient reader and a separate
 * strict check of the written form.
 */
#include "common/wiersz_slownika.hpp"

#include "common/kawalki.hpp"

namespace zgniotek {

// A piece holds at most kMaksKawalka bytes and its first byte is never code.
static_assert(kMaksKawalka - 1 <= static_cast<std::size_t>(kMaksKodu));

std::string liniaSlownika(std::int32_t wartosc, const char* kod) {
  std::string linia;
  if (wartosc != '\n') {
    linia += static_cast<char>(bajtZnaku(wartosc));
  }
  linia += ' ';
  linia += kod;
  linia += '\n';
  return linia;
}

std::int32_t wierszSlownika(std::string_view tresc, Kod& kod) {
  std::size_t dlugosc = 0;
  if (tresc.empty()) {
    kod[0] = '\0';
    return 0;
  }
  // Starting at 1 keeps a row's own digit out of its code: "0 10" gives the digit 0 and the code
  // 10.
  for (std::size_t i = 1; i < tresc.size() && dlugosc < static_cast<std::size_t>(kMaksKodu); ++i) {
    if (tresc[i] == '0' || tresc[i] == '1') {
      kod[dlugosc++] = tresc[i];
    }
  }
  kod[dlugosc] = '\0';
  // " 101" is the line feed's row, while "  101" has a space as its second byte and so is the
  // space's.
  if (tresc.size() >= 2 && (tresc[1] == '0' || tresc[1] == '1')) {
    return '\n';
  }
  return wartoscZnaku(static_cast<unsigned char>(tresc[0]));
}

namespace {

bool sameCyfry(std::string_view tresc) {
  return tresc.find_first_not_of("01") == std::string_view::npos;
}

}  // namespace

bool wPostaciZapisu(std::string_view tresc) {
  if (!tresc.empty() && tresc.back() == '\n') {
    tresc.remove_suffix(1);
    if (!tresc.empty() && tresc.back() == '\r') {
      tresc.remove_suffix(1);
    }
  }
  if (tresc.size() < 2) {
    return false;
  }
  if (tresc[1] == '0' || tresc[1] == '1') {
    return tresc[0] == ' ' && sameCyfry(tresc.substr(1));
  }
  // "a " passes too, as an empty rest holds no other byte.
  return tresc[1] == ' ' && sameCyfry(tresc.substr(2));
}

}  // namespace zgniotek
