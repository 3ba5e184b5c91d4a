#include "app/klawisz.hpp"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>

#ifdef _WIN32
#include <conio.h>
#include <io.h>
#include <stdio.h>
#else
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace zgniotek {

namespace {

constexpr unsigned char kEscape = 0x1B;

// Bytes a UTF-8 character takes, judged by its first byte; 1 for anything else.
std::size_t dlugoscUtf8(unsigned char pierwszy) {
  if (pierwszy >= 0xC2 && pierwszy <= 0xDF) {
    return 2;
  }
  if (pierwszy >= 0xE0 && pierwszy <= 0xEF) {
    return 3;
  }
  if (pierwszy >= 0xF0 && pierwszy <= 0xF4) {
    return 4;
  }
  return 1;
}

bool znakKompletny(std::string_view bajty) {
  const std::size_t potrzeba = dlugoscUtf8(static_cast<unsigned char>(bajty[0]));
  if (bajty.size() >= potrzeba) {
    return true;
  }
  // A byte that cannot continue the character ends it.
  const auto ostatni = static_cast<unsigned char>(bajty.back());
  return bajty.size() > 1 && (ostatni & 0xC0) != 0x80;
}

}  // namespace

bool klawiszKompletny(std::string_view bajty) {
  if (bajty.empty()) {
    return false;
  }
  if (bajty.size() >= kMaksBajtowKlawisza) {
    return true;
  }
  if (static_cast<unsigned char>(bajty[0]) != kEscape) {
    return znakKompletny(bajty);
  }
  if (bajty.size() == 1) {
    return false;  // Escape alone, or the start of a sequence
  }
  const char drugi = bajty[1];
  if (drugi == '[') {
    // The Linux console's function keys put one more [ before their letter: Escape [ [ A.
    if (bajty.size() >= 3 && bajty[2] == '[') {
      return bajty.size() >= 4;
    }
    // CSI: parameter and intermediate bytes, then one final byte from @ to ~.
    const char ostatni = bajty.back();
    return bajty.size() >= 3 && ostatni >= '@' && ostatni <= '~';
  }
  if (drugi == 'O') {
    return bajty.size() >= 3;  // SS3: one more byte (F1 to F4, keypad keys)
  }
  // Alt with a key: Escape followed by that key's own bytes.
  return klawiszKompletny(bajty.substr(1));
}

#ifdef _WIN32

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

#else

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

#endif

}  // namespace zgniotek
