// A round trip on any bytes: the census, the codes, the compressed file and the dictionary,
// read back and decoded, give the input again, byte for byte, and no damage is found.
//
// Input: one byte for the block size of the readers and the threads, then the file.

#include "wspolne.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dane, std::size_t ile) {
  using namespace zgniotek;
  if (ile < 1) {
    return 0;
  }
  const std::size_t blok = fuzz::blokZ(dane[0]);
  const std::string plik(reinterpret_cast<const char*>(dane) + 1, ile - 1);
  const unsigned watki = fuzz::watkiZ(dane[0]);
  const bool wszedzie = fuzz::wszedzieZ(dane[0]);
  const test::PlikiKompresji para = fuzz::skompresuj(plik, blok, watki, wszedzie);

  auto t = test::noweTabele();
  CzytnikKawalkow czytnik(test::zrodloZTekstu(para.slownik), blok);
  MiejscaWierszy miejsca;
  const ZBledem<bool> miesci_sie = wczytajSlownik(czytnik, *t, miejsca);
  fuzz::wymagaj(!miesci_sie.blad && miesci_sie.wartosc);
  fuzz::wymagaj(t->ilosc_znakow == para.tabele->ilosc_znakow);
  const test::Dekompresja wynik = test::zdekoduj(*t, para.skompresowany, blok, watki, wszedzie);
  fuzz::wymagaj(wynik.koniec == Dekodowanie::gotowe && wynik.dokonczona && wynik.tekst == plik);
  // A pair as a compression writes it has no damage.
  Uszkodzenia u = uszkodzeniaSlownika(*t, miejsca);
  wynik.slady.dopisz(u);
  fuzz::wymagaj(!u.sa());
  return 0;
}
