#include "compress/strona.hpp"

#include <cstdio>
#include <cstring>

#include "common/nazwy.hpp"
#include "common/utf8.hpp"
#include "compress/strona_zasoby.hpp"

namespace zgniotek {

std::string jsonNapis(std::string_view tekst) {
  std::string wynik = "\"";
  for (std::size_t i = 0; i < tekst.size();) {
    const auto bajt = static_cast<unsigned char>(tekst[i]);
    char kod[8];
    if (bajt < 0x80) {
      if (bajt == '"' || bajt == '\\') {
        wynik += '\\';
        wynik += static_cast<char>(bajt);
      } else if (bajt < 0x20 || bajt == '<' || bajt == '>' || bajt == '&' || bajt == 0x7F) {
        std::snprintf(kod, sizeof kod, "\\u%04x", bajt);
        wynik += kod;
      } else {
        wynik += static_cast<char>(bajt);
      }
      ++i;
      continue;
    }
    // A whole UTF-8 character as it is, but the separators that end a line in a script.
    const std::size_t dlugosc = calyZnakUtf8(tekst.substr(i));
    if (dlugosc == 0) {
      wynik += "\\ufffd";
      ++i;
      continue;
    }
    const char32_t znak = kodZnakuUtf8(tekst.substr(i, dlugosc));
    if (znak == 0x2028 || znak == 0x2029) {
      std::snprintf(kod, sizeof kod, "\\u%04x", static_cast<unsigned>(znak));
      wynik += kod;
    } else {
      wynik.append(tekst.substr(i, dlugosc));
    }
    i += dlugosc;
  }
  return wynik + "\"";
}

std::string base64(std::string_view bajty) {
  constexpr char kZnaki[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string wynik;
  wynik.reserve((bajty.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bajty.size(); i += 3) {
    const std::size_t ile = std::min<std::size_t>(3, bajty.size() - i);
    std::uint32_t trzy = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      trzy = trzy << 8 | (k < ile ? static_cast<unsigned char>(bajty[i + k]) : 0U);
    }
    for (std::size_t k = 0; k < 4; ++k) {
      wynik += k <= ile ? kZnaki[(trzy >> (18 - 6 * k)) & 0x3F] : '=';
    }
  }
  return wynik;
}

namespace {

// `tresc` in place of the first `znacznik` of `szablon` from `od` on; where the next one is
// looked for from: past what was put in, which is never searched for a mark.
std::size_t wstaw(std::string& szablon, std::size_t od, std::string_view znacznik,
                  std::string_view tresc) {
  const std::size_t gdzie = szablon.find(znacznik, od);
  if (gdzie == std::string::npos) {
    return od;
  }
  szablon.replace(gdzie, znacznik.size(), tresc);
  return gdzie + tresc.size();
}

}  // namespace

std::string stronaKodu(const Tabele& t, const ZnakiUtf8& utf8, std::string_view poczatek,
                       std::uint64_t bajtow, std::uint64_t kawalkow) {
  // The data, as JSON: the rows with their counts, labels and the program's codes, and the
  // text's beginning as base64, so that any byte comes through as it is.
  std::string dane =
      "{\"plik\":" + jsonNapis(nazwa::plik_do_kompresji) + ",\"bajtow\":" + std::to_string(bajtow) +
      ",\"kawalkow\":" + std::to_string(kawalkow) +
      ",\"ucieto\":" + (poczatek.size() < bajtow ? "true" : "false") + ",\"wiersze\":[";
  for (int k = 0; k < t.ilosc_znakow; ++k) {
    const auto w = static_cast<std::size_t>(k);
    const unsigned char bajt = bajtZnaku(t.znaki[w].wartosc);
    dane += std::string(k == 0 ? "" : ",") + "{\"b\":" + std::to_string(bajt) +
            ",\"n\":" + std::to_string(t.znaki[w].ilosc) +
            ",\"z\":" + jsonNapis(pokazZnak(bajt, utf8)) +
            ",\"k\":" + jsonNapis(t.slownik[w].data()) + "}";
  }
  dane += "],\"poczatek\":\"" + base64(poczatek) + "\"}";

  // The marks in the order the skeleton has them.
  std::string strona(zasoby::kStronaHtml);
  std::size_t od = wstaw(strona, 0, "@@PLIK@@", nazwa::plik_do_kompresji);
  od = wstaw(strona, od, "@@STYL@@", zasoby::kStronaCss);
  od = wstaw(strona, od, "@@DANE@@", dane);
  od = wstaw(strona, od, "@@D3@@", zasoby::kD3Hierarchy);
  wstaw(strona, od, "@@SKRYPT@@", zasoby::kStronaJs);
  return strona;
}

}  // namespace zgniotek
