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

void dekompresuj() {
  // A compression puts its new pair in place in the pair's folders only once this one has
  // read its pair, so it is always one pair. The output leads to a file of its own.
  PlikiOperacji pliki({nazwa::slownik, nazwa::plik_po_kompresji}, true,
                      {nazwa::plik_po_dekompresji});
  std::string odmowa = pliki.odmowa();
  if (odmowa.empty()) {
    odmowa = pliki.zablokuj(PlikiOperacji::Rodzaj::wspolna);
  }
  if (!odmowa.empty()) {
    zglos(odmowa);
    return;
  }
  if (!odczytajSlownik()) {
    return;
  }
  zapiszPlik();
}

}  // namespace zgniotek
