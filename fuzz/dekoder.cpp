// The dictionary reader and the decoder on any dictionary and any compressed file: no crash,
// nothing past a table or a buffer, what the decoder's rule, applied as it reads, gives, and
// the damage of the compressed file that the rule meets byte by byte.
//
// Input: one byte for the block size of the readers and the threads, two for the dictionary's
// length (low byte first), the dictionary, then the compressed file.

#include <optional>

#include "wspolne.hpp"
#include "wzorzec.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dane, std::size_t ile) {
  using namespace zgniotek;
  if (ile < 3) {
    return 0;
  }
  const std::size_t blok = fuzz::blokZ(dane[0]);
  const std::size_t dlugosc = std::min<std::size_t>(dane[1] | dane[2] << 8, ile - 3);
  const std::string slownik(reinterpret_cast<const char*>(dane) + 3, dlugosc);
  const std::string skompresowany(reinterpret_cast<const char*>(dane) + 3 + dlugosc,
                                  ile - 3 - dlugosc);

  auto t = test::noweTabele();
  CzytnikKawalkow czytnik(test::zrodloZTekstu(slownik), blok);
  MiejscaWierszy miejsca;
  const ZBledem<bool> miesci_sie = wczytajSlownik(czytnik, *t, miejsca);
  fuzz::wymagaj(!miesci_sie.blad && t->ilosc_znakow >= 0 && t->ilosc_znakow <= kMaksZnakow);
  if (!miesci_sie.wartosc) {
    fuzz::wymagaj(t->ilosc_znakow == kMaksZnakow);
    return 0;
  }
  const test::Dekompresja wynik =
      test::zdekoduj(*t, skompresowany, blok, fuzz::watkiZ(dane[0]), fuzz::wszedzieZ(dane[0]));
  fuzz::wymagaj(wynik.koniec != Dekodowanie::blad_zapisu &&
                wynik.koniec != Dekodowanie::blad_odczytu && wynik.dokonczona);
  const std::optional<std::string> wzorzec = test::dekodujWzorcowo(*t, skompresowany);
  fuzz::wymagaj(wynik.koniec == Dekodowanie::gotowe ? wzorzec == wynik.tekst : !wzorzec);
  if (wzorzec) {
    Uszkodzenia slady;
    wynik.slady.dopisz(slady);
    const std::optional<Uszkodzenia> uszkodzenia =
        test::uszkodzeniaPlikuWzorcowo(*t, skompresowany);
    fuzz::wymagaj(slady.obce == uszkodzenia->obce && slady.reszta == uszkodzenia->reszta);
    // The dictionary's damage is found and worded whatever the rows.
    fuzz::wymagaj(zaslaniajace(*t) == test::zaslaniajaceWzorcowo(*t));
    Uszkodzenia u = uszkodzeniaSlownika(*t, miejsca);
    wynik.slady.dopisz(u);
    fuzz::wymagaj(opisUszkodzen(u).empty() == !u.sa());
  }
  return 0;
}
