#include "app/operacje.hpp"

#include "compress/kody.hpp"
#include "compress/spis.hpp"
#include "compress/zapis.hpp"
#include "decompress/dekoder.hpp"
#include "decompress/slownik.hpp"

namespace zgniotek {

void kompresuj() {
  if (!odczytajPlik()) {
    return;
  }
  utworzSlownik();
  zapiszPliki();
}

void dekompresuj() {
  if (!odczytajSlownik()) {
    return;
  }
  zapiszPlik();
}

}  // namespace zgniotek
