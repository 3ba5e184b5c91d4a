/*
 * Cleans up before a signal ends the program: the constructor installs one handler for five
 * signals, and the destructor puts the former actions back. Both share file-wide arrays, so only
 * one object may live at a time. On Windows both do nothing.
 */
#include "app/sygnaly.hpp"

#include <array>
#include <csignal>
#include <cstddef>

#include "app/klawisz.hpp"
#include "common/plik.hpp"

namespace zgniotek {

#ifdef _WIN32

PrzechwytSygnalow::PrzechwytSygnalow() = default;
PrzechwytSygnalow::~PrzechwytSygnalow() = default;

#else

namespace {

constexpr std::array<int, 5> kSygnalyKonca{SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE};
std::array<struct sigaction, kSygnalyKonca.size()> poprzednie{};
std::array<bool, kSygnalyKonca.size()> przejete{};

extern "C" void sprzatnijIZakoncz(int sygnal) {
  usunPlikiTymczasowe();
  przywrocTerminal();
  // Let the signal end the program as it would have, with its usual exit status.
  std::signal(sygnal, SIG_DFL);
  // The signal is blocked while its own handler runs, so this one takes effect when the handler
  // returns.
  std::raise(sygnal);
}

}  // namespace

PrzechwytSygnalow::PrzechwytSygnalow() {
  struct sigaction nowa {};
  nowa.sa_handler = sprzatnijIZakoncz;
  sigemptyset(&nowa.sa_mask);
  for (std::size_t i = 0; i < kSygnalyKonca.size(); ++i) {
    // A null new action only reads the current one; a signal ignored at the start, as SIGHUP under
    // nohup, is left alone.
    if (sigaction(kSygnalyKonca[i], nullptr, &poprzednie[i]) == 0 &&
        poprzednie[i].sa_handler != SIG_IGN) {
      przejete[i] = sigaction(kSygnalyKonca[i], &nowa, nullptr) == 0;
    }
  }
}

PrzechwytSygnalow::~PrzechwytSygnalow() {
  for (std::size_t i = 0; i < kSygnalyKonca.size(); ++i) {
    if (przejete[i]) {
      sigaction(kSygnalyKonca[i], &poprzednie[i], nullptr);
      przejete[i] = false;
    }
  }
}

#endif

}  // namespace zgniotek
