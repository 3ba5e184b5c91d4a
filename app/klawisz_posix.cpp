// The key read on Linux and other POSIX systems.
#include "app/klawisz.hpp"

// The terminal's calls.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>

namespace zgniotek {

namespace {

// One byte of standard input; false at its end or on an error.
bool czytajBajt(unsigned char& bajt) {
  for (;;) {
    const ssize_t wynik = read(STDIN_FILENO, &bajt, 1);
    if (wynik == 1) {
      return true;
    }
    if (wynik < 0 && errno == EINTR) {
      continue;
    }
    return false;
  }
}

// True when a byte arrives on standard input within `ms` milliseconds.
bool czekajNaBajt(int ms) {
  pollfd oczekiwanie{STDIN_FILENO, POLLIN, 0};
  for (;;) {
    const int wynik = poll(&oczekiwanie, 1, ms);
    if (wynik < 0 && errno == EINTR) {
      continue;
    }
    return wynik > 0;
  }
}

// The terminal's settings as they were before the program changed them; marked valid only
// once whole, since a signal handler may read them at any moment.
termios zapisane{};
termios surowe{};  // the settings of single-key mode
volatile std::sig_atomic_t zapisane_wazne = 0;

}  // namespace

int read_key() {
  unsigned char bajt = 0;
  if (!czytajBajt(bajt)) {
    return kKoniecWejscia;
  }
  if (isatty(STDIN_FILENO) == 0) {
    return bajt;
  }
  // The rest of the key press follows at once; take all of it, so that nothing is left for
  // the next read or for the shell.
  std::array<char, kMaksBajtowKlawisza> klawisz{};
  klawisz[0] = static_cast<char>(bajt);
  std::size_t dlugosc = 1;
  while (!klawiszKompletny(std::string_view(klawisz.data(), dlugosc)) &&
         czekajNaBajt(kCzekanieNaDalszeBajty)) {
    unsigned char nastepny = 0;
    if (!czytajBajt(nastepny)) {
      break;
    }
    klawisz[dlugosc++] = static_cast<char>(nastepny);
  }
  return bajt;
}

void porzucWpisane() {
  if (isatty(STDIN_FILENO) != 0) {
    tcflush(STDIN_FILENO, TCIFLUSH);
  }
}

TrybKlawiszy::TrybKlawiszy() {
  if (isatty(STDIN_FILENO) == 0 || tcgetattr(STDIN_FILENO, &zapisane) != 0) {
    return;
  }
  surowe = zapisane;
  // Input: Ctrl+S and Ctrl+Q are keys, not flow control.
  surowe.c_iflag &= ~static_cast<tcflag_t>(IXON);
  // Local: no echo, no line editing (each byte is ready at once), no Ctrl+V quoting. ISIG
  // stays, so Ctrl+C still interrupts the program.
  surowe.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);
  // A read returns as soon as one byte is there, and waits for it as long as it takes.
  surowe.c_cc[VMIN] = 1;
  surowe.c_cc[VTIME] = 0;
  // Output processing stays on, so a line feed still starts a new line.
  zapisane_wazne = 1;
  tcsetattr(STDIN_FILENO, TCSANOW, &surowe);
}

TrybKlawiszy::~TrybKlawiszy() {
  przywrocTerminal();
  zapisane_wazne = 0;
}

void przywrocTerminal() noexcept {
  if (zapisane_wazne != 0) {
    // Keys pressed beyond the ones read are dropped rather than handed to the shell.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &zapisane);
  }
}

void wznowTrybKlawiszy() noexcept {
  if (zapisane_wazne != 0) {
    tcsetattr(STDIN_FILENO, TCSANOW, &surowe);
  }
}

}  // namespace zgniotek
