#include "app/operacje.hpp"

#include <string>

#include "common/komunikaty.hpp"
#include "common/nazwy.hpp"
#include "common/pliki_operacji.hpp"
#include "common/podmiana.hpp"
#include "common/system_plikow.hpp"
#include "compress/fazy.hpp"
#include "decompress/fazy.hpp"

namespace zgniotek {

void kompresuj() {
  if (!odczytajPlik()) {
    return;
  }
  utworzSlownik();
  zapiszPliki();
}

namespace {

// Locks the folders of `pliki`; false, with the refusal said, where the files or their lock
// refuse the operation.
bool zablokuj(PlikiOperacji& pliki, PlikiOperacji::Rodzaj rodzaj) {
  return zglosOdmowe(pliki.odmowa()) && zglosOdmowe(pliki.zablokuj(rodzaj, zglosCzekanie));
}

// Where a compression's replacement of the pair was cut short by a crash, its record is
// beside the first output: it is carried out first, under the compression's own lock. False,
// with the refusal said, where it cannot be.
bool dokonczPrzerwanaKompresje() {
  SystemPlikow& system = systemPlikow();
  const ZBledem<std::string> cel = system.sciezkaZapisu(nazwa::plik_po_kompresji);
  if (cel.blad) {
    return true;  // a refused link, refused with its own line when it is opened
  }
  // Where the system cannot tell, the look under the lock says why.
  const ZBledem<bool> jest = system.istnieje(podmiana::dziennik(cel.wartosc).c_str());
  if (!jest.blad && !jest.wartosc) {
    return true;
  }
  PlikiOperacji pliki = PlikiOperacji::zapisuPary();
  return zablokuj(pliki, PlikiOperacji::Rodzaj::wylaczna) &&
         zglosPrzerwana(PlikiOperacji::dokonczPrzerwana(nazwa::plik_po_kompresji));
}

// Locks the folders of the pair, and of the output where there is one, for reading the pair:
// a compression puts its new pair in place there only once this run has read its pair, so it
// is always one pair. A replacement of the pair that a crash cut short is put right first.
// False, with the refusal said, where it cannot.
bool zablokujPare(PlikiOperacji& pliki) {
  return dokonczPrzerwanaKompresje() && zablokuj(pliki, PlikiOperacji::Rodzaj::wspolna);
}

}  // namespace

void dekompresuj() {
  // The output leads to a file of its own.
  PlikiOperacji pliki = PlikiOperacji::dekompresji();
  if (!zablokujPare(pliki) || !odczytajSlownik()) {
    return;
  }
  zapiszPlik();
}

int sprawdz(std::FILE* wyjscie) {
  PlikiOperacji pliki = PlikiOperacji::sprawdzenia();
  if (!zablokujPare(pliki) || !odczytajSlownik()) {
    return kParyNieMoznaOdczytac;
  }
  return sprawdzPlik(wyjscie);
}

}  // namespace zgniotek
