#include "app/operacje.hpp"

#include "compress/kody.hpp"
#include "compress/spis.hpp"
#include "compress/zapis.hpp"

namespace zgniotek {

void kompresuj() {
  if (!odczytajPlik()) {
    return;
  }
  utworzSlownik();
  zapiszPliki();
}

}  // namespace zgniotek
