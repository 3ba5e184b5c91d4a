#include "compress/zapis.hpp"

#include <algorithm>
#include <cstring>

#include "common/kawalki.hpp"
#include "common/plik.hpp"
#include "common/pliki.hpp"

namespace zgniotek {

TablicaKodow::TablicaKodow(const Tabele& t) {
  wpisy_.fill({"", 0});
  for (int k = 0; k < t.ilosc_znakow; ++k) {
    const auto w = static_cast<std::size_t>(k);
    const Wpis wpis{t.slownik[w].data(), std::strlen(t.slownik[w].data())};
    wpisy_[bajtZnaku(t.znaki[w].wartosc)] = wpis;
    najdluzszy_ = std::max(najdluzszy_, wpis.dlugosc);
  }
}

char* TablicaKodow::zakoduj(std::string_view tresc, char* wyjscie) const {
  for (const char c : tresc) {
    const Wpis& wpis = wpisy_[static_cast<unsigned char>(c)];
    std::memcpy(wyjscie, wpis.kod, wpis.dlugosc);
    wyjscie += wpis.dlugosc;
  }
  *wyjscie++ = '\n';
  return wyjscie;
}

std::size_t TablicaKodow::najwiecejNaKawalek() const {
  return kMaksKawalka * najdluzszy_ + 1;
}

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

namespace {

// Encodes every piece of the open input file into the compressed file. False on a failed
// read or write, which the files themselves record.
bool zakodujPlik(PlikDoOdczytu& plik_do_kompresji, PlikDoZapisu& plik_po_kompresji) {
  const TablicaKodow kody(tabele);
  BuforZapisu bufor(plik_po_kompresji, kody.najwiecejNaKawalek());
  CzytnikKawalkow czytnik(
      [&](char* dokad, std::size_t ile) { return plik_do_kompresji.czytaj(dokad, ile); });
  Kawalek linia{};
  while (czytnik.nastepny(linia)) {
    if (!bufor.dalej(kody.zakoduj(linia.tresc(), bufor.pisz()))) {
      return false;
    }
  }
  return plik_do_kompresji.blad() == 0 && bufor.dokoncz();
}

bool zapiszSlownik(PlikDoZapisu& _slownik) {
  std::string tresc;
  for (int k = 0; k < tabele.ilosc_znakow; ++k) {
    const auto w = static_cast<std::size_t>(k);
    tresc += liniaSlownika(tabele.znaki[w].wartosc, tabele.slownik[w].data());
  }
  return _slownik.zapisz(tresc);
}

}  // namespace

bool zapiszPliki() {
  PlikDoOdczytu plik_do_kompresji(nazwa::plik_do_kompresji);
  if (!plik_do_kompresji.otwarty()) {
    return zglosBlad(plik_do_kompresji);
  }
  PlikDoZapisu plik_po_kompresji(nazwa::plik_po_kompresji);
  if (!plik_po_kompresji.otwarty()) {
    return zglosBlad(plik_po_kompresji);
  }
  if (!zakodujPlik(plik_do_kompresji, plik_po_kompresji)) {
    return plik_do_kompresji.blad() != 0 ? zglosBlad(plik_do_kompresji)
                                         : zglosBlad(plik_po_kompresji);
  }
  if (!plik_po_kompresji.zamknij()) {
    return zglosBlad(plik_po_kompresji);
  }

  PlikDoZapisu _slownik(nazwa::slownik);
  if (!zapiszSlownik(_slownik) || !_slownik.zamknij()) {
    return zglosBlad(_slownik);
  }
  // Both files are whole on disk before either takes the place of an old one.
  if (!plik_po_kompresji.podmien()) {
    return zglosBlad(plik_po_kompresji);
  }
  if (!_slownik.podmien()) {
    return zglosBlad(_slownik);
  }
  return true;
}

}  // namespace zgniotek
