// Zgniotek: a menu of two operations, one key to pick one, one key to end.

#include <cstdio>
#include <new>

#include "app/argumenty.hpp"
#include "app/klawisz.hpp"
#include "app/operacje.hpp"
#include "app/sygnaly.hpp"
#include "common/komunikaty.hpp"

namespace {

constexpr char kMenu[] = "\tZgniotek\n\n1. Kompresuj\n2. Dekompresuj\n\n";
constexpr char kZakonczenie[] = "Wcisnij dowolny klawisz, aby zakonczyc.";

// Shows `tekst` in full before the next key read.
void pokaz(const char* tekst) {
  std::fputs(tekst, stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (!zgniotek::bezArgumentow(argc)) {
    return zgniotek::odpowiedzNaArgumenty(argc, argv, stdout, stderr);
  }
  // Built before the terminal changes and ended after it is back, so that a signal at any
  // moment finds the terminal's saved settings.
  const zgniotek::PrzechwytSygnalow sygnaly;
  const zgniotek::TrybKlawiszy tryb_klawiszy;

  pokaz(kMenu);
  const int klawisz = zgniotek::read_key();
  try {
    if (klawisz == '1') {
      zgniotek::kompresuj();
    } else if (klawisz == '2') {
      zgniotek::dekompresuj();
    }
  } catch (const std::bad_alloc&) {
    zgniotek::zglos("Za malo pamieci: operacja przerwana.");
  }

  pokaz(kZakonczenie);
  zgniotek::read_key();
  return 0;
}
