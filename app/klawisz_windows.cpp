// The key read on Windows.
#include "app/klawisz.hpp"

// The console's calls.
#include <conio.h>
#include <io.h>
#include <stdio.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>

namespace zgniotek {

int read_key() {
  if (_isatty(_fileno(stdin)) == 0) {
    unsigned char bajt = 0;
    return _read(_fileno(stdin), &bajt, 1) == 1 ? bajt : kKoniecWejscia;
  }
  // Arrows and function keys come as 0 or 0xE0 followed by the key's own code.
  const int kod = _getch();
  if (kod == 0 || kod == 0xE0) {
    _getch();
  }
  return kod;
}

void porzucWpisane() {
  if (_isatty(_fileno(stdin)) != 0) {
    while (_kbhit() != 0) {
      _getch();
    }
  }
}

TrybKlawiszy::TrybKlawiszy() = default;
TrybKlawiszy::~TrybKlawiszy() = default;
void przywrocTerminal() noexcept {}
void wznowTrybKlawiszy() noexcept {}

}  // namespace zgniotek
