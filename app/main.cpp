// Zgniotek: a menu of two operations, one key to pick one, one key to end.

#include <cstdio>
#include <new>

#include "app/argumenty.hpp"
#include "app/klawisz.hpp"
#include "app/operacje.hpp"
#include "app/sygnaly.hpp"
#include "common/komunikaty.hpp"
#include "common/system.hpp"

namespace {

constexpr char kMenu[] = "\tZgniotek\n\n1. Kompresuj\n2. Dekompresuj\n\n";
constexpr char kZakonczenie[] = "Wcisnij dowolny klawisz, aby zakonczyc.";

// Shows `tekst` in full and reads one key press, showing it again if the program is
// stopped and goes on meanwhile.
int zapytaj(const char* tekst) {
  {
    const zgniotek::BezZatrzymania bez_zatrzymania;
    std::fputs(tekst, stdout);
    std::fflush(stdout);
    zgniotek::pokazPoWznowieniu(tekst);
  }
  const int klawisz = zgniotek::read_key();
  zgniotek::pokazPoWznowieniu(nullptr);
  return klawisz;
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

  const int klawisz = zapytaj(kMenu);
  try {
    if (klawisz == '1') {
      zgniotek::kompresuj();
    } else if (klawisz == '2') {
      zgniotek::dekompresuj();
    }
  } catch (const std::bad_alloc&) {
    zgniotek::zglos("Za malo pamieci: operacja przerwana.");
  }

  // Keys pressed while the operation ran do not answer the closing prompt.
  zgniotek::porzucWpisane();
  zapytaj(kZakonczenie);
  // On a terminal the shell's prompt then starts a line of its own; pipes and files get the
  // program's bytes only.
  if (zgniotek::system::wyjscieNaTerminalu()) {
    std::fputs("\n", stdout);
  }
  return 0;
}
