#include "common/pliki_operacji.hpp"

#include <cerrno>
#include <string>
#include <string_view>
#include <utility>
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

// Where a file the operation writes really is: where opening it for writing would write, or
// its name where that is refused (a refused link, refused with its own line when it is opened).
std::string gdzieZapis(const char* nazwa, bool& znany) {
  ZBledem<std::string> cel = system::sciezkaZapisu(nazwa);
  znany = !cel.blad;
  return znany ? std::move(cel.wartosc) : std::string(nazwa);
}

}  // namespace

PlikiOperacji::PlikiOperacji(std::initializer_list<const char*> wejscia, bool blokuj_wejscia,
                             std::initializer_list<const char*> wyjscia,
                             PoPrzeniesieniu po_przeniesieniu)
    : po_przeniesieniu_(po_przeniesieniu) {
  std::vector<Plik> pliki;
  for (const char* nazwa : wejscia) {
    const std::string sciezka = system::sciezkaOdczytu(nazwa);
    pliki.push_back({nazwa, sciezka, system::tozsamoscPliku(sciezka, true), false, blokuj_wejscia});
  }
  for (const char* nazwa : wyjscia) {
    bool znany = false;
    const std::string cel = gdzieZapis(nazwa, znany);
    pliki.push_back(
        {nazwa, cel, znany ? system::tozsamoscPliku(cel, false) : std::string(), true, true});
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
  if (odmowa_.empty()) {
    odmowa_ = bladBlokady();
  }
}

std::string PlikiOperacji::bladBlokady() const {
  // A folder that is not there, or where no file may be made, fails the output's own
  // opening, with its own line, before anything is replaced.
  const Blad& blad = blokada_->blad();
  if (blad && blad.kod() != ENOENT && blad.kod() != ENOTDIR) {
    const Blokowany& plik = blokowane_[blokada_->ktory()];
    if (!plik.wyjscie || system::moznaTworzycObok(plik.sciezka)) {
      return bladFolderu(plik.nazwa, plik.wyjscie, system::katalogZ(plik.sciezka), blad);
    }
  }
  return {};
}

std::vector<std::string> PlikiOperacji::sciezkiTeraz() const {
  std::vector<std::string> sciezki;
  for (const Blokowany& plik : blokowane_) {
    bool znany = false;
    sciezki.push_back(plik.wyjscie ? gdzieZapis(plik.nazwa, znany)
                                   : system::sciezkaOdczytu(plik.nazwa));
  }
  return sciezki;
}

std::string PlikiOperacji::gdzie(const char* nazwa) const {
  for (const Blokowany& plik : blokowane_) {
    if (std::string_view(plik.nazwa) == nazwa) {
      return plik.sciezka;
    }
  }
  return {};
}

std::string PlikiOperacji::zablokuj(Rodzaj rodzaj) {
  // On a terminal the user learns why nothing happens: another run (perhaps stopped with
  // Ctrl+Z) has the folder, which the line names.
  const auto przed_czekaniem = [this](std::size_t ktory) {
    if (system::bledyNaTerminalu()) {
      zglos(czekanieNaFolder(system::katalogZ(blokowane_[ktory].sciezka)));
    }
  };
  for (int proba = 1;; ++proba) {
    const Blad blad = blokada_->zablokuj(rodzaj, przed_czekaniem);
    if (blad && !blokowane_.empty()) {
      const Blokowany& plik = blokowane_[blokada_->ktory()];
      return bladFolderu(plik.nazwa, plik.wyjscie, system::katalogZ(plik.sciezka), blad);
    }
    // While it waited, a link may have been pointed elsewhere or a folder renamed: what the
    // operation opens after this must be where it holds the lock.
    const std::vector<std::string> teraz = sciezkiTeraz();
    std::size_t przeniesiony = blokowane_.size();
    for (std::size_t i = 0; i < blokowane_.size() && przeniesiony == blokowane_.size(); ++i) {
      if (teraz[i] != blokowane_[i].sciezka) {
        przeniesiony = i;
      }
    }
    if (przeniesiony == blokowane_.size() && blokada_->teSame(teraz)) {
      return {};
    }
    blokada_->odblokuj();
    const Blokowany& plik = blokowane_[przeniesiony == blokowane_.size() ? 0 : przeniesiony];
    if (po_przeniesieniu_ == PoPrzeniesieniu::odmow || proba == kProbBlokady) {
      return bladPrzeniesienia(plik.nazwa, plik.wyjscie);
    }
    for (std::size_t i = 0; i < blokowane_.size(); ++i) {
      blokowane_[i].sciezka = teraz[i];
    }
    blokada_ = std::make_unique<system::BlokadaKatalogow>(teraz);
    std::string odmowa = bladBlokady();
    if (!odmowa.empty()) {
      return odmowa;
    }
  }
}

bool PlikiOperacji::dokonczPrzerwana(const char* pierwszy) {
  const ZBledem<std::string> cel = system::sciezkaZapisu(pierwszy);
  if (cel.blad) {
    return true;  // a refused link, refused with its own line when it is opened
  }
  return zglosPrzerwana(podmiana::dokonczPrzerwana(cel.wartosc, nazwySystemu()));
}

}  // namespace zgniotek
