#include "common/pliki_operacji.hpp"

#include <cerrno>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/nazwy.hpp"

namespace zgniotek {

namespace {

// The refusal of the locked file `plik`, found elsewhere once the lock was taken.
template <typename Blokowany>
OdmowaPlikow odmowaPrzeniesienia(const Blokowany& plik) {
  OdmowaPlikow odmowa;
  odmowa.powod = OdmowaPlikow::Powod::przeniesiony;
  odmowa.nazwa = plik.nazwa;
  odmowa.zapis = plik.wyjscie;
  return odmowa;
}

struct Plik {
  const char* nazwa;
  std::string sciezka;    // where it really is
  std::string tozsamosc;  // empty where it cannot be told (a refused link)
  bool wyjscie;
  bool blokowany;
};

}  // namespace

std::string PlikiOperacji::gdzieZapis(const char* nazwa, bool& znany) const {
  ZBledem<std::string> cel = system_->sciezkaZapisu(nazwa);
  znany = !cel.blad;
  return znany ? std::move(cel.wartosc) : std::string(nazwa);
}

PlikiOperacji::PlikiOperacji(std::initializer_list<const char*> wejscia, bool blokuj_wejscia,
                             std::initializer_list<const char*> wyjscia,
                             PoPrzeniesieniu po_przeniesieniu, SystemPlikow& system)
    : system_(&system), po_przeniesieniu_(po_przeniesieniu) {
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
  for (std::size_t i = 0; i < pliki.size() && !odmowa_; ++i) {
    for (std::size_t j = 0; j < pliki.size() && !odmowa_; ++j) {
      if (i != j && pliki[i].wyjscie && (j < i || !pliki[j].wyjscie) &&
          !pliki[i].tozsamosc.empty() && pliki[i].tozsamosc == pliki[j].tozsamosc) {
        odmowa_.powod = OdmowaPlikow::Powod::ten_sam_plik;
        odmowa_.nazwa = pliki[i].nazwa;
        odmowa_.zapis = true;
        odmowa_.inny = pliki[j].nazwa;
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
  const OdmowaPlikow folder = otworzBlokade(sciezki);
  if (!odmowa_) {
    odmowa_ = folder;
  }
}

PlikiOperacji PlikiOperacji::kompresji(SystemPlikow& system) {
  // Its new files are made where the outputs are now: where they are elsewhere once it has
  // waited for the lock, it is refused.
  return {{nazwa::plik_do_kompresji},
          false,
          {nazwa::plik_po_kompresji, nazwa::slownik},
          PoPrzeniesieniu::odmow,
          system};
}

PlikiOperacji PlikiOperacji::dekompresji(SystemPlikow& system) {
  return {{nazwa::slownik, nazwa::plik_po_kompresji},
          true,
          {nazwa::plik_po_dekompresji},
          PoPrzeniesieniu::idz_za,
          system};
}

PlikiOperacji PlikiOperacji::sprawdzenia(SystemPlikow& system) {
  return {{nazwa::slownik, nazwa::plik_po_kompresji}, true, {}, PoPrzeniesieniu::idz_za, system};
}

PlikiOperacji PlikiOperacji::zapisuPary(SystemPlikow& system) {
  return {{}, false, {nazwa::plik_po_kompresji, nazwa::slownik}, PoPrzeniesieniu::idz_za, system};
}

OdmowaPlikow PlikiOperacji::odmowaFolderu(std::size_t ktory, const Blad& blad) const {
  const Blokowany& plik = blokowane_[ktory];
  OdmowaPlikow odmowa;
  odmowa.powod = OdmowaPlikow::Powod::folder;
  odmowa.nazwa = plik.nazwa;
  odmowa.zapis = plik.wyjscie;
  odmowa.katalog = system::katalogZ(plik.sciezka);
  odmowa.blad = blad;
  return odmowa;
}

OdmowaPlikow PlikiOperacji::otworzBlokade(const std::vector<std::string>& sciezki) {
  blokada_ = std::make_unique<system::BlokadaKatalogow>();
  const Blad blad = system_->otworzBlokade(*blokada_, sciezki);
  // A folder that is not there, or where no file may be made, fails the output's own
  // opening, with its own line, before anything is replaced.
  if (blad && blad.kod() != ENOENT && blad.kod() != ENOTDIR && !blokowane_.empty()) {
    const Blokowany& plik = blokowane_[blokada_->ktory()];
    if (!plik.wyjscie || system::moznaTworzycObok(plik.sciezka)) {
      return odmowaFolderu(blokada_->ktory(), blad);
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

OdmowaPlikow PlikiOperacji::tamGdzieBlokada(const char* nazwa, const std::string& cel) const {
  for (const Blokowany& plik : blokowane_) {
    if (std::string_view(plik.nazwa) == nazwa && plik.sciezka != cel) {
      return odmowaPrzeniesienia(plik);
    }
  }
  return {};
}

OdmowaPlikow PlikiOperacji::zablokuj(
    Rodzaj rodzaj, const std::function<void(const std::string&)>& przed_czekaniem) {
  const auto przed_czekaniem_na = [&](std::size_t ktory) {
    if (przed_czekaniem) {
      przed_czekaniem(system::katalogZ(blokowane_[ktory].sciezka));
    }
  };
  for (int proba = 1;; ++proba) {
    const Blad blad = system_->zablokuj(*blokada_, rodzaj, przed_czekaniem_na);
    if (blad && !blokowane_.empty()) {
      return odmowaFolderu(blokada_->ktory(), blad);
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
    if (przeniesiony == blokowane_.size()) {
      const ZBledem<bool> te_same = system_->teSameKatalogi(*blokada_, teraz);
      if (te_same.blad) {
        blokada_->odblokuj();
        return odmowaFolderu(blokada_->ktory(), te_same.blad);
      }
      if (te_same.wartosc) {
        return {};
      }
    }
    blokada_->odblokuj();
    const Blokowany& plik = blokowane_[przeniesiony == blokowane_.size() ? 0 : przeniesiony];
    if (po_przeniesieniu_ == PoPrzeniesieniu::odmow || proba == kProbBlokady) {
      return odmowaPrzeniesienia(plik);
    }
    for (std::size_t i = 0; i < blokowane_.size(); ++i) {
      blokowane_[i].sciezka = teraz[i];
    }
    OdmowaPlikow odmowa = otworzBlokade(teraz);
    if (odmowa) {
      return odmowa;
    }
  }
}

podmiana::WynikPrzerwanej PlikiOperacji::dokonczPrzerwana(const char* pierwszy,
                                                          SystemPlikow& system) {
  const ZBledem<std::string> cel = system.sciezkaZapisu(pierwszy);
  if (cel.blad) {
    return {};  // a refused link, refused with its own line when it is opened
  }
  return podmiana::dokonczPrzerwana(cel.wartosc, system);
}

}  // namespace zgniotek
