// The phases of a decompression as the menu runs them: each opens the files it needs by
// their fixed names, drives the core over them and fills the tables of the run.
#include "decompress/fazy.hpp"

#include <string>

#include "common/kawalki.hpp"
#include "common/komunikaty.hpp"
#include "common/nazwy.hpp"
#include "common/plik.hpp"
#include "common/porcje.hpp"
#include "common/postep.hpp"
#include "common/tabele.hpp"
#include "decompress/dekoder.hpp"
#include "decompress/slownik.hpp"

namespace zgniotek {

namespace {

// The line that refuses a dictionary with more than kMaksZnakow pieces.
std::string bladDlugosciSlownika() {
  return std::string("Plik ") + nazwa::slownik + " nie jest slownikiem: ma wiecej niz " +
         std::to_string(kMaksZnakow) + " wierszy (wiersz dluzszy niz " +
         std::to_string(kMaksKawalka) + " bajtow liczy sie jako kilka).";
}

}  // namespace

bool odczytajSlownik() {
  // Every byte is a character of a row, a 0x1A too, so that a pair decodes the same on
  // every system; a carriage return and line feed still end a line as one.
  PlikDoOdczytu _slownik(nazwa::slownik, true);
  CzytnikKawalkow czytnik(_slownik);
  const bool miesci_sie = wczytajSlownik(czytnik, tabele);
  if (_slownik.blad() != 0) {
    return zglosBlad(_slownik);
  }
  if (!miesci_sie) {
    zglos(bladDlugosciSlownika());
    return false;
  }
  return true;
}

namespace {

// The line that refuses a compressed file whose codes the dictionary does not know.
std::string bladDopasowania() {
  return std::string("Plik ") + nazwa::plik_po_kompresji + " nie pasuje do pliku " +
         nazwa::slownik + ": ponad " + std::to_string(kMaksKodu) +
         " znakow 0 i 1 bez zadnego kodu ze slownika.";
}

}  // namespace

bool zapiszPlik() {
  PlikDoOdczytu plik_po_kompresji(nazwa::plik_po_kompresji);
  if (!plik_po_kompresji.otwarty()) {
    return zglosBlad(plik_po_kompresji);
  }
  PlikDoZapisu plik_po_dekompresji(nazwa::plik_po_dekompresji);
  if (!plik_po_dekompresji.otwarty()) {
    return zglosBlad(plik_po_dekompresji);
  }
  const TablicaDekodowania tablica(tabele);
  BuforZapisu bufor(plik_po_dekompresji, tablica.najwiecejNaKrok());
  const unsigned watki = watkiNaPlik(plik_po_kompresji, kBajtowPorcji);
  CzytnikKawalkow czytnik(plik_po_kompresji, tablica.pusteKody() ? kRozmiarBloku : kBajtowPorcji);
  const Postep postep(std::string("Dekodowanie pliku ") + nazwa::plik_po_kompresji,
                      plik_po_kompresji);
  switch (dekodujWszystko(czytnik, tablica, watki, bufor, Postep::pilnuj)) {
    case Dekodowanie::gotowe:
      break;
    case Dekodowanie::nie_pasuje:
      zglos(bladDopasowania());
      return false;
    case Dekodowanie::blad_zapisu:
      return zglosBlad(plik_po_dekompresji);
  }
  if (plik_po_kompresji.blad() != 0) {
    return zglosBlad(plik_po_kompresji);
  }
  if (!bufor.dokoncz() || !plik_po_dekompresji.zamknij()) {
    return zglosBlad(plik_po_dekompresji);
  }
  return zglosPodmiane(plik_po_dekompresji.podmien(), {plik_po_dekompresji.nazwa()});
}

}  // namespace zgniotek
