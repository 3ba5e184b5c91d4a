#include "common/postep.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

#include "common/plik.hpp"
#include "common/system.hpp"

namespace zgniotek {

namespace {

using Zegar = std::chrono::steady_clock;

// The highest speed the line shows, in MB/s (about a terabyte a second).
constexpr double kMaksMbNaS = 999999;

struct Stan {
  std::string co;
  const PlikDoOdczytu* plik;
  std::uint64_t calosc;
  std::uint64_t na_poczatku;  // bytes the file had given before
  Zegar::time_point poczatek;
  Zegar::time_point pokazany;  // when the line was last drawn
  std::thread::id watek;       // the thread that keeps the line: the one that made it
};

std::optional<Stan> stan;
// The thread that keeps the line, none where there is no line: every other thread that asks
// to draw it learns so from this alone, without touching `stan`.
std::atomic<std::thread::id> wlasciciel_linii{};
// When the first line of the run was due to start counting: the operation's start.
std::optional<Zegar::time_point> poczatek_operacji;
// Characters of the line on the screen, and the most a line of the terminal held when it was
// drawn; read by a signal handler.
volatile std::sig_atomic_t na_ekranie = 0;
volatile std::sig_atomic_t na_linie = kMaksLiniiPostepu;

constexpr std::array<char, kMaksLiniiPostepu> kSpacje = [] {
  std::array<char, kMaksLiniiPostepu> spacje{};
  spacje.fill(' ');
  return spacje;
}();

// A carriage return, `ile` spaces over what is there and a carriage return: the line gone.
// Never more spaces than a line of the terminal holds, which would wrap to the next.
void wymazZnaki(std::size_t ile, std::size_t najwiecej) noexcept {
  system::piszBledy("\r", 1);
  system::piszBledy(kSpacje.data(), doWymazania(ile, najwiecej));
  system::piszBledy("\r", 1);
}

void pokaz(const std::string& linia) {
  const std::size_t kolumn = system::kolumnyBledow();
  const RysunekLinii rysunek = rysunekLinii(linia, static_cast<std::size_t>(na_ekranie), kolumn);
  std::fflush(stdout);
  system::piszBledy(rysunek.tekst.data(), rysunek.tekst.size());
  na_ekranie = static_cast<std::sig_atomic_t>(rysunek.znakow);
  na_linie = static_cast<std::sig_atomic_t>(znakowNaLinie(kolumn));
}

}  // namespace

std::string dopasowanaLinia(const std::string& linia, std::size_t znakow) {
  if (linia.size() <= znakow) {
    return linia;
  }
  constexpr std::string_view kWielokropek = "...";
  const std::size_t liczby = linia.rfind(": ");
  if (liczby != std::string::npos && linia.size() - liczby + kWielokropek.size() < znakow) {
    return linia.substr(0, znakow - (linia.size() - liczby) - kWielokropek.size()) +
           std::string(kWielokropek) + linia.substr(liczby);
  }
  const std::string_view same_liczby = liczby == std::string::npos
                                           ? std::string_view(linia)
                                           : std::string_view(linia).substr(liczby + 2);
  return std::string(same_liczby.substr(0, znakow));
}

std::size_t znakowNaLinie(std::size_t kolumn) {
  return kolumn == 0 ? kMaksLiniiPostepu : std::min(kolumn - 1, kMaksLiniiPostepu);
}

std::string nadpisanieLinii(const std::string& linia, std::size_t poprzednia) {
  const std::size_t dlugosc = std::min(linia.size(), kMaksLiniiPostepu);
  std::string tekst(1, '\r');
  tekst.append(linia, 0, dlugosc);
  // Spaces over the rest of a longer line before it.
  tekst.append(std::max(poprzednia, dlugosc) - dlugosc, ' ');
  return tekst;
}

RysunekLinii rysunekLinii(const std::string& linia, std::size_t poprzednia, std::size_t kolumn) {
  // A terminal made narrower since the last line may have less room than that line took.
  const std::size_t miejsce = znakowNaLinie(kolumn);
  const std::string krotsza = dopasowanaLinia(linia, miejsce);
  std::string tekst;
  if (poprzednia > miejsce) {
    tekst.push_back('\r');
    tekst.append(doWymazania(poprzednia, miejsce), ' ');
    tekst.push_back('\r');
    poprzednia = 0;
  }
  tekst += nadpisanieLinii(krotsza, poprzednia);
  return {tekst, krotsza.size()};
}

std::string liniaPostepu(const char* co, std::uint64_t zrobione, std::uint64_t calosc,
                         double sekundy) {
  std::array<char, 2 * kMaksLiniiPostepu> linia{};
  // Megabytes a second, at most kMaksMbNaS: a first update may come after almost no time.
  const auto mb_na_s = static_cast<unsigned long long>(
      std::min(kMaksMbNaS, sekundy > 0 ? static_cast<double>(zrobione) / 1e6 / sekundy : 0.0));
  if (calosc > 0) {
    // A file that grew since it was opened stops at 100.
    const auto procent = static_cast<unsigned>(
        std::min(100.0, 100.0 * static_cast<double>(zrobione) / static_cast<double>(calosc)));
    std::snprintf(linia.data(), linia.size(), "%s: %u%% (%llu MB/s)", co, procent, mb_na_s);
  } else {
    std::snprintf(linia.data(), linia.size(), "%s: %llu MB (%llu MB/s)", co,
                  static_cast<unsigned long long>(zrobione / 1000000), mb_na_s);
  }
  return linia.data();
}

Postep::Postep(std::string co, const PlikDoOdczytu& plik) {
  if (!system::bledyNaTerminalu()) {
    return;
  }
  const Zegar::time_point teraz = Zegar::now();
  if (!poczatek_operacji) {
    poczatek_operacji = teraz;
  }
  stan = Stan{std::move(co),
              &plik,
              plik.dlugosc(),
              plik.przeczytane(),
              teraz,
              Zegar::time_point{},
              std::this_thread::get_id()};
  wlasciciel_linii.store(std::this_thread::get_id(), std::memory_order_release);
}

Postep::~Postep() {
  wlasciciel_linii.store(std::thread::id{}, std::memory_order_release);
  wymaz();
  stan.reset();
}

void Postep::poOdczycie(const PlikDoOdczytu& plik) {
  if (wlasciciel_linii.load(std::memory_order_acquire) == std::this_thread::get_id() &&
      stan->plik == &plik) {
    pilnuj();
  }
}

bool liniaDoNarysowania(std::thread::id watek, std::thread::id wlasciciel, Zegar::time_point teraz,
                        Zegar::time_point poczatek, Zegar::time_point pokazany) {
  return watek == wlasciciel && teraz - poczatek >= std::chrono::milliseconds(kPostepPoMs) &&
         teraz - pokazany >= std::chrono::milliseconds(kPostepCoMs);
}

void Postep::pilnuj() {
  // The thread first: only the one that keeps the line reads or changes its state.
  if (wlasciciel_linii.load(std::memory_order_acquire) != std::this_thread::get_id()) {
    return;
  }
  const Zegar::time_point teraz = Zegar::now();
  if (!liniaDoNarysowania(std::this_thread::get_id(), stan->watek, teraz, *poczatek_operacji,
                          stan->pokazany)) {
    return;
  }
  stan->pokazany = teraz;
  const std::chrono::duration<double> sekundy = teraz - stan->poczatek;
  pokaz(liniaPostepu(stan->co.c_str(), stan->plik->przeczytane() - stan->na_poczatku, stan->calosc,
                     sekundy.count()));
}

void Postep::wymaz() {
  if (na_ekranie != 0) {
    wymazZnaki(static_cast<std::size_t>(na_ekranie), znakowNaLinie(system::kolumnyBledow()));
    na_ekranie = 0;
  }
}

void Postep::wymazWSygnale() noexcept {
  if (na_ekranie != 0) {
    wymazZnaki(static_cast<std::size_t>(na_ekranie), static_cast<std::size_t>(na_linie));
    na_ekranie = 0;
  }
}

}  // namespace zgniotek
