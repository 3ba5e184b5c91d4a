// The signals that end or stop the program, on Linux and other POSIX systems.
#include "app/sygnaly.hpp"

// The system's calls.
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>

#include "app/klawisz.hpp"
#include "common/podmiana.hpp"
#include "common/postep.hpp"
#include "common/system.hpp"

namespace zgniotek {

namespace {

using system::kSygnalyKonca;

std::array<struct sigaction, kSygnalyKonca.size()> poprzednie{};
std::array<bool, kSygnalyKonca.size()> przejete{};

extern "C" void sprzatnijIZakoncz(int sygnal) {
  przerwijZapis();
  Postep::wymazWSygnale();
  przywrocTerminal();
  // Let the signal end the program as it would have, with its usual exit status.
  std::signal(sygnal, SIG_DFL);
  std::raise(sygnal);
}

struct sigaction poprzedni_stop {};
bool przejety_stop = false;

// The text to show again after a stop, and its length; read by the handler at any moment.
struct Ponowienie {
  const char* tekst;
  std::size_t dlugosc;
};
std::atomic<const Ponowienie*> ponowienie{nullptr};
static_assert(std::atomic<const Ponowienie*>::is_always_lock_free, "read in a signal handler");
Ponowienie ostatnie{};

struct sigaction obsluga(void (*funkcja)(int)) {
  struct sigaction nowa {};
  nowa.sa_handler = funkcja;
  nowa.sa_flags = SA_RESTART;
  sigemptyset(&nowa.sa_mask);
  return nowa;
}

// Ctrl+Z: the shell gets the terminal as it was, the program stops, and when it goes on (fg)
// it takes single-key mode again.
extern "C" void zatrzymajSie(int) {
  const int blad = errno;
  przywrocTerminal();
  const struct sigaction domyslna = obsluga(SIG_DFL);
  sigaction(SIGTSTP, &domyslna, nullptr);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
  std::raise(SIGTSTP);  // the program stops here until it is continued
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  const struct sigaction znowu = obsluga(zatrzymajSie);
  sigaction(SIGTSTP, &znowu, nullptr);
  wznowTrybKlawiszy();
  if (const Ponowienie* p = ponowienie.load(); p != nullptr) {
    [[maybe_unused]] const ssize_t zapisane = write(STDOUT_FILENO, p->tekst, p->dlugosc);
  }
  errno = blad;
}

// Takes `sygnal` for `funkcja` unless it is ignored; false when it stays as it was.
bool przejmij(int sygnal, void (*funkcja)(int), struct sigaction& poprzednia) {
  const struct sigaction nowa = obsluga(funkcja);
  return sigaction(sygnal, nullptr, &poprzednia) == 0 && poprzednia.sa_handler != SIG_IGN &&
         sigaction(sygnal, &nowa, nullptr) == 0;
}

}  // namespace

void pokazPoWznowieniu(const char* tekst) noexcept {
  ponowienie.store(nullptr);
  if (tekst != nullptr && isatty(STDOUT_FILENO) != 0) {
    ostatnie = {tekst, std::strlen(tekst)};
    ponowienie.store(&ostatnie);
  }
}

BezZatrzymania::BezZatrzymania() {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigset_t dotad;
  zablokowane_ =
      pthread_sigmask(SIG_BLOCK, &stop, &dotad) == 0 && sigismember(&dotad, SIGTSTP) == 0;
}

BezZatrzymania::~BezZatrzymania() {
  if (zablokowane_) {
    // A Ctrl+Z that came in the meantime stops the program here, with its text kept.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
  }
}

PrzechwytSygnalow::PrzechwytSygnalow() {
  for (std::size_t i = 0; i < kSygnalyKonca.size(); ++i) {
    przejete[i] = przejmij(kSygnalyKonca[i], sprzatnijIZakoncz, poprzednie[i]);
  }
  przejety_stop = przejmij(SIGTSTP, zatrzymajSie, poprzedni_stop);
}

PrzechwytSygnalow::~PrzechwytSygnalow() {
  if (przejety_stop) {
    sigaction(SIGTSTP, &poprzedni_stop, nullptr);
    przejety_stop = false;
  }
  for (std::size_t i = 0; i < kSygnalyKonca.size(); ++i) {
    if (przejete[i]) {
      sigaction(kSygnalyKonca[i], &poprzednie[i], nullptr);
      przejete[i] = false;
    }
  }
}

}  // namespace zgniotek
