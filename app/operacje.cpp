#include "app/operacje.hpp"

#include <string>

#include "common/komunikaty.hpp"
#include "common/nazwy.hpp"
#include "common/pliki_operacji.hpp"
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

// Locks the folders of the pair, and of the output where there is one, for reading the pair:
// a compression puts its new pair in place there only once this run has read its pair, so it
// is always one pair. False, with the refusal said, where it cannot.
bool zablokujPare(PlikiOperacji& pliki) {
  std::string odmowa = pliki.odmowa();
  if (odmowa.empty()) {
    odmowa = pliki.zablokuj(PlikiOperacji::Rodzaj::wspolna);
  }
  if (!odmowa.empty()) {
    zglos(odmowa);
    return false;
  }
  return true;
}

}  // namespace

void dekompresuj() {
  // The output leads to a file of its own.
  PlikiOperacji pliki({nazwa::slownik, nazwa::plik_po_kompresji}, true,
                      {nazwa::plik_po_dekompresji});
  if (!zablokujPare(pliki) || !odczytajSlownik()) {
    return;
  }
  zapiszPlik();
}

int sprawdz(std::FILE* wyjscie) {
  PlikiOperacji pliki({nazwa::slownik, nazwa::plik_po_kompresji}, true, {});
  if (!zablokujPare(pliki) || !odczytajSlownik()) {
    return kParyNieMoznaOdczytac;
  }
  return sprawdzPlik(wyjscie);
}

}  // namespace zgniotek
