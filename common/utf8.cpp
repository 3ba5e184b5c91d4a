/*
 * Measures text in terminal columns by walking it character by character and looking up each code
 * point's width in a table of runs sorted by start.
 */
#include "common/utf8.hpp"

#include <algorithm>

#include "common/unicode_dane.hpp"

namespace zgniotek {

int kolumnyZnaku(char32_t kod) {
  // The last run that starts at or before it.
  const auto za =
      std::upper_bound(unicode::kOdcinki.begin(), unicode::kOdcinki.end(), kod,
                       [](char32_t k, const unicode::Odcinek& odcinek) { return k < odcinek.od; });
  return za == unicode::kOdcinki.begin() ? -1 : (za - 1)->kolumn;
}

std::size_t szerokoscTekstu(std::string_view tekst) {
  std::size_t kolumn = 0;
  for (std::size_t i = 0; i < tekst.size();) {
    const std::size_t dlugosc = calyZnakUtf8(tekst.substr(i));
    if (dlugosc != 0) {
      // A width of -1 is raised to 0 before the cast, as it would otherwise take a column off the
      // sum.
      kolumn += static_cast<std::size_t>(
          std::max(kolumnyZnaku(kodZnakuUtf8(tekst.substr(i, dlugosc))), 0));
      i += dlugosc;
    } else {
      kolumn += 1;
      ++i;
    }
  }
  return kolumn;
}

}  // namespace zgniotek
