#include "common/kawalki.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "common/plik.hpp"

namespace zgniotek {

namespace {

// Length of the piece that starts `dane`, which holds at least kMaksKawalka bytes, or all
// that is left of the file.
std::size_t dlugoscKawalka(std::string_view dane) {
  const std::size_t zasieg = std::min(dane.size(), kMaksKawalka);
  const void* lf = std::memchr(dane.data(), '\n', zasieg);
  if (lf == nullptr) {
    return zasieg;
  }
  return static_cast<std::size_t>(static_cast<const char*>(lf) - dane.data()) + 1;
}

}  // namespace

Kawalek nastepnyKawalek(std::string_view dane) {
  const std::string_view kawalek = dane.substr(0, dlugoscKawalka(dane));
  const void* nul = std::memchr(kawalek.data(), '\0', kawalek.size());
  const std::size_t dlugosc =
      nul == nullptr ? kawalek.size()
                     : static_cast<std::size_t>(static_cast<const char*>(nul) - kawalek.data());
  return {kawalek, dlugosc};
}

bool odetnijKawalek(std::string_view& ciag, Kawalek& linia) {
  if (ciag.empty()) {
    return false;
  }
  linia = nastepnyKawalek(ciag);
  ciag.remove_prefix(linia.dane.size());
  return true;
}

CzytnikKawalkow::CzytnikKawalkow(Zrodlo zrodlo, std::size_t rozmiar_bloku)
    : zrodlo_(std::move(zrodlo)), bufor_(std::max<std::size_t>(rozmiar_bloku, 1) + kMaksKawalka) {}

CzytnikKawalkow::CzytnikKawalkow(PlikDoOdczytu& plik)
    : CzytnikKawalkow([&plik](char* dokad, std::size_t ile) { return plik.czytaj(dokad, ile); }) {}

bool CzytnikKawalkow::nastepny(Kawalek& linia) {
  if (koniec_ - poczatek_ < kMaksKawalka && !koniec_pliku_) {
    dopelnij();
  }
  if (poczatek_ == koniec_) {
    return false;
  }
  linia = nastepnyKawalek(std::string_view(bufor_.data() + poczatek_, koniec_ - poczatek_));
  poczatek_ += linia.dane.size();
  return true;
}

bool CzytnikKawalkow::nastepnyCiag(Ciag& ciag) {
  if (!koniec_pliku_) {
    dopelnij();
  }
  if (poczatek_ == koniec_) {
    return false;
  }
  std::string_view dane(bufor_.data() + poczatek_, koniec_ - poczatek_);
  if (!koniec_pliku_) {
    // A piece ends after every line feed, then after each kMaksKawalka bytes of the line;
    // the rest of the last line waits for the next run. The buffer holds more than a
    // piece, so the run is never empty.
    const std::size_t lf = dane.rfind('\n');
    const std::size_t do_lf = lf == std::string_view::npos ? 0 : lf + 1;
    dane = dane.substr(0, do_lf + (dane.size() - do_lf) / kMaksKawalka * kMaksKawalka);
  }
  poczatek_ += dane.size();
  ciag = {dane, std::memchr(dane.data(), '\0', dane.size()) == nullptr};
  return true;
}

// Moves the unread rest to the front and reads until the buffer is full or the file ends,
// so that a whole piece is always in the buffer.
void CzytnikKawalkow::dopelnij() {
  const std::size_t reszta = koniec_ - poczatek_;
  std::memmove(bufor_.data(), bufor_.data() + poczatek_, reszta);
  poczatek_ = 0;
  koniec_ = reszta;
  while (koniec_ < bufor_.size()) {
    const std::size_t przeczytane = zrodlo_(bufor_.data() + koniec_, bufor_.size() - koniec_);
    if (przeczytane == 0) {
      koniec_pliku_ = true;
      return;
    }
    koniec_ += przeczytane;
  }
}

}  // namespace zgniotek
