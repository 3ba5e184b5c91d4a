#include "app/operacje.hpp"

#include "common/system.hpp"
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
  // A compression here puts its new pair in place only once both files of this one are
  // open, so they are always one pair.
  const system::BlokadaKatalogu blokada(system::BlokadaKatalogu::Rodzaj::wspolna);
  if (!odczytajSlownik()) {
    return;
  }
  zapiszPlik();
}

}  // namespace zgniotek
