// The console's Ctrl+C, Ctrl+Break and closing, on Windows.
#include "app/sygnaly.hpp"

// The system's calls.
#include <windows.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>

#include "app/klawisz.hpp"
#include "common/podmiana.hpp"
#include "common/postep.hpp"
#include "common/system.hpp"

namespace zgniotek {

namespace {

// Ctrl+C, Ctrl+Break, a closed console window, a logoff or a shutdown: the console runs this
// on a thread of its own, then ends the program as it would have.
BOOL WINAPI sprzatnijPrzedKoncem(DWORD zdarzenie) {
  switch (zdarzenie) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      przerwijZapis();
      Postep::wymazWSygnale();
      break;
    default:
      break;
  }
  return FALSE;
}

}  // namespace

PrzechwytSygnalow::PrzechwytSygnalow() {
  SetConsoleCtrlHandler(sprzatnijPrzedKoncem, TRUE);
}

void pokazPoWznowieniu(const char*) noexcept {}

BezZatrzymania::BezZatrzymania() = default;
BezZatrzymania::~BezZatrzymania() = default;

PrzechwytSygnalow::~PrzechwytSygnalow() {
  SetConsoleCtrlHandler(sprzatnijPrzedKoncem, FALSE);
}

}  // namespace zgniotek
