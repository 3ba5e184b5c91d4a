#include "common/pliki_operacji.hpp"

#include <cerrno>
#include <string>
#include <vector>

#include "common/komunikaty.hpp"

namespace zgniotek {

namespace {

struct Plik {
  const char* nazwa;
  std::string sciezka;    // where it really is
  std::string tozsamosc;  // empty where it cannot be told (a refused link)
  bool wyjscie;
  bool blokowany;
};

}  // namespace

PlikiOperacji::PlikiOperacji(std::initializer_list<const char*> wejscia, bool blokuj_wejscia,
                             std::initializer_list<const char*> wyjscia) {
  std::vector<Plik> pliki;
  for (const char* nazwa : wejscia) {
    const std::string sciezka = system::sciezkaOdczytu(nazwa);
    pliki.push_back({nazwa, sciezka, system::tozsamoscPliku(sciezka, true), false, blokuj_wejscia});
  }
  for (const char* nazwa : wyjscia) {
    std::string cel;
    const bool znany = system::sciezkaZapisu(nazwa, cel) == 0;
    // A refused link is refused with its own line when it is opened.
    pliki.push_back({nazwa, znany ? cel : std::string(nazwa),
                     znany ? system::tozsamoscPliku(cel, false) : std::string(), true, true});
  }
  // An output that leads to the file of another output or of an input would take its place.
  for (std::size_t i = 0; i < pliki.size() && odmowa_.empty(); ++i) {
    for (std::size_t j = 0; j < pliki.size() && odmowa_.empty(); ++j) {
      if (i != j && pliki[i].wyjscie && (j < i || !pliki[j].wyjscie) &&
          !pliki[i].tozsamosc.empty() && pliki[i].tozsamosc == pliki[j].tozsamosc) {
        odmowa_ = bladTegoSamegoPliku(pliki[i].nazwa, pliki[j].nazwa);
      }
    }
  }
  std::vector<std::string> sciezki;
  for (const Plik& plik : pliki) {
    if (plik.blokowany) {
      sciezki.push_back(plik.sciezka);
      blokowane_.push_back({plik.nazwa, plik.sciezka, plik.wyjscie});
    }
  }
  blokada_ = std::make_unique<system::BlokadaKatalogow>(sciezki);
  // A folder that is not there, or where no file may be made, fails the output's own
  // opening, with its own line, before anything is replaced.
  const int kod = blokada_->blad();
  if (odmowa_.empty() && kod != 0 && kod != ENOENT && kod != ENOTDIR) {
    const Blokowany& plik = blokowane_[blokada_->ktory()];
    if (!plik.wyjscie || system::moznaTworzycObok(plik.sciezka)) {
      odmowa_ = bladFolderu(plik.nazwa, plik.wyjscie, system::katalogZ(plik.sciezka), kod);
    }
  }
}

std::string PlikiOperacji::zablokuj(Rodzaj rodzaj) {
  // On a terminal the user learns why nothing happens: another run (perhaps stopped with
  // Ctrl+Z) has the folder, which the line names.
  const auto przed_czekaniem = [this](std::size_t ktory) {
    if (system::bledyNaTerminalu()) {
      zglos(czekanieNaFolder(system::katalogZ(blokowane_[ktory].sciezka)));
    }
  };
  errno = 0;
  if (blokada_->zablokuj(rodzaj, przed_czekaniem) || blokowane_.empty()) {
    return {};
  }
  const int kod = system::ostatniBlad();
  const Blokowany& plik = blokowane_[blokada_->ktory()];
  return bladFolderu(plik.nazwa, plik.wyjscie, system::katalogZ(plik.sciezka), kod);
}

bool PlikiOperacji::dokonczPrzerwana(const char* pierwszy) {
  std::string cel;
  if (system::sciezkaZapisu(pierwszy, cel) != 0) {
    return true;  // a refused link, refused with its own line when it is opened
  }
  return zglosPrzerwana(podmiana::dokonczPrzerwana(cel, nazwySystemu()));
}

}  // namespace zgniotek
