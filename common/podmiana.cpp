#include "common/podmiana.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "common/system.hpp"

namespace zgniotek {

namespace {

using system::BezPrzerwania;
using system::ostatniBlad;

// The system's calls on names.
class NazwySystemu final : public NazwyPlikow {
 public:
  bool istnieje(const char* nazwa) override { return system::istnieje(nazwa); }
  bool zamien(const char* a, const char* b) noexcept override { return system::zamien(a, b); }
  bool przenies(const char* z, const char* na) noexcept override { return system::przenies(z, na); }
  bool usun(const char* nazwa) noexcept override { return system::usun(nazwa); }
  bool utworzPusty(std::string& wzor) override { return system::utworzPusty(wzor); }
  bool utrwalKatalog(const char* sciezka) override { return system::utrwalKatalog(sciezka); }
};

using podmiana::Cofniecie;
using podmiana::kMaksPlikow;
using podmiana::kMaksSciezki;

// Where the files of an output are, step by step of its replacement. Each step moves one
// state to the next, and each state can be taken back to the target's earlier file.
enum Etap : std::sig_atomic_t {
  wolne = 0,     // no output in this slot
  pisany,        // the new file at `tymczasowy`; the target as it was
  utworzony,     // the new file at `cel`, where there was nothing; nothing at `tymczasowy`
  zamieniony,    // the new file at `cel`, the earlier one at `tymczasowy`
  z_kopia,       // as pisany, and an empty file at `kopia` keeps that name free
  odlozony,      // the new file at `tymczasowy`, the earlier one at `kopia`, nothing at `cel`
  przeniesiony,  // the new file at `cel`, the earlier one at `kopia`
};

// One output, where an ending signal's handler can read it: the signals wait while a slot
// changes (BezPrzerwania), so the handler finds every slot whole.
struct Miejsce {
  std::array<char, kMaksSciezki> tymczasowy;
  std::array<char, kMaksSciezki> cel;
  std::array<char, kMaksSciezki> kopia;
  NazwyPlikow* nazwy;
  volatile std::sig_atomic_t etap;
  volatile std::sig_atomic_t zatwierdzony;  // its replacement has finished: the earlier file goes
};
std::array<Miejsce, kMaksPlikow> miejsca{};

// Every change of a slot's state: what the state says is there before the state says it.
void ustawEtap(Miejsce& m, Etap etap) noexcept {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  m.etap = etap;
}

// Takes the slot's steps back: the target holds its earlier file again, the new one is gone.
// Where a step fails, the slot's `kopia` names the earlier file, wherever it stayed.
Cofniecie cofnij(Miejsce& m) noexcept {
  Cofniecie wynik = Cofniecie::cofniete;
  NazwyPlikow* const n = m.nazwy;
  switch (m.etap) {
    case pisany:
      n->usun(m.tymczasowy.data());
      break;
    case utworzony:
      if (!n->usun(m.cel.data())) {
        wynik = Cofniecie::nowy_bez_wczesniejszego;
      }
      break;
    case zamieniony:
      if (!n->przenies(m.tymczasowy.data(), m.cel.data())) {
        m.kopia = m.tymczasowy;
        wynik = Cofniecie::nowy_zostal;
      }
      break;
    case z_kopia:
      n->usun(m.tymczasowy.data());
      n->usun(m.kopia.data());
      break;
    case odlozony:
      if (!n->przenies(m.kopia.data(), m.cel.data())) {
        wynik = Cofniecie::brak_celu;
      }
      n->usun(m.tymczasowy.data());
      break;
    case przeniesiony:
      if (!n->przenies(m.kopia.data(), m.cel.data())) {
        wynik = Cofniecie::nowy_zostal;
      }
      break;
    default:
      break;
  }
  ustawEtap(m, wolne);
  return wynik;
}

// Removes the earlier file once the new one is in place for good; false, with errno, and
// the earlier file's name in `kopia`, where it cannot.
bool dokoncz(Miejsce& m) noexcept {
  bool usuniety = true;
  if (m.etap == zamieniony) {
    m.kopia = m.tymczasowy;
  }
  if (m.etap == zamieniony || m.etap == przeniesiony) {
    usuniety = m.nazwy->usun(m.kopia.data());
  }
  ustawEtap(m, wolne);
  m.zatwierdzony = 0;
  return usuniety;
}

void zapiszNazwe(std::array<char, kMaksSciezki>& dokad, const std::string& nazwa) noexcept {
  std::memcpy(dokad.data(), nazwa.c_str(), nazwa.size() + 1);
}

// Puts the new file of the slot at its target, one undoable step at a time; the errno of
// the step that failed, 0 when the new file is there.
int umiesc(Miejsce& m) {
  NazwyPlikow& n = *m.nazwy;
  {
    const BezPrzerwania krok;
    errno = 0;
    const bool jest = n.istnieje(m.cel.data());
    if (!jest && errno != 0) {
      return errno;
    }
    if (!jest) {
      if (!n.przenies(m.tymczasowy.data(), m.cel.data())) {
        return ostatniBlad();
      }
      ustawEtap(m, utworzony);
      return 0;
    }
    errno = 0;
    if (n.zamien(m.tymczasowy.data(), m.cel.data())) {
      ustawEtap(m, zamieniony);
      return 0;
    }
    if (errno != ENOSYS && errno != EINVAL) {
      return ostatniBlad();
    }
    // No swap here: the earlier file steps aside under a name of its own first.
    std::string wzor = std::string(m.cel.data()) + ".XXXXXX";
    if (!n.utworzPusty(wzor)) {
      return ostatniBlad();
    }
    zapiszNazwe(m.kopia, wzor);
    ustawEtap(m, z_kopia);
  }
  {
    const BezPrzerwania krok;
    if (!n.przenies(m.cel.data(), m.kopia.data())) {
      return ostatniBlad();
    }
    ustawEtap(m, odlozony);
  }
  const BezPrzerwania krok;
  if (!n.przenies(m.tymczasowy.data(), m.cel.data())) {
    return ostatniBlad();
  }
  ustawEtap(m, przeniesiony);
  return 0;
}

}  // namespace

NazwyPlikow& nazwySystemu() {
  static NazwySystemu nazwy;
  return nazwy;
}

namespace podmiana {

int wolneMiejsce() noexcept {
  const auto wolne_miejsce = std::find_if(miejsca.begin(), miejsca.end(),
                                          [](const Miejsce& m) { return m.etap == wolne; });
  return wolne_miejsce == miejsca.end() ? -1 : static_cast<int>(wolne_miejsce - miejsca.begin());
}

void zajmij(int miejsce, const std::string& tymczasowy, const std::string& cel,
            NazwyPlikow& nazwy) noexcept {
  Miejsce& m = miejsca[static_cast<std::size_t>(miejsce)];
  zapiszNazwe(m.tymczasowy, tymczasowy);
  zapiszNazwe(m.cel, cel);
  m.nazwy = &nazwy;
  ustawEtap(m, pisany);
}

void porzuc(int miejsce) noexcept {
  const BezPrzerwania krok;
  cofnij(miejsca[static_cast<std::size_t>(miejsce)]);
}

Wynik podmienRazem(std::span<const int> numery) {
  Wynik wynik;
  wynik.pliki.resize(numery.size());
  std::vector<Miejsce*> m;
  m.reserve(numery.size());
  for (const int numer : numery) {
    m.push_back(&miejsca[static_cast<std::size_t>(numer)]);
  }
  std::size_t odmowa = numery.size();
  for (std::size_t i = 0; i < m.size() && odmowa == numery.size(); ++i) {
    errno = 0;
    wynik.pliki[i].blad = umiesc(*m[i]);
    if (wynik.pliki[i].blad != 0) {
      odmowa = i;
    }
  }
  // The new names reach the disk before the earlier files go: after a power cut each name
  // holds its earlier file or its new one, never nothing. Each directory once.
  std::vector<std::string> utrwalone;
  for (std::size_t i = 0; i < m.size() && odmowa == numery.size(); ++i) {
    const char* const cel = m[i]->cel.data();
    const std::string katalog = system::katalogZ(cel);
    if (std::find(utrwalone.begin(), utrwalone.end(), katalog) != utrwalone.end()) {
      continue;
    }
    utrwalone.push_back(katalog);
    errno = 0;
    if (!m[i]->nazwy->utrwalKatalog(cel)) {
      wynik.pliki[i].blad = ostatniBlad();
      odmowa = i;
    }
  }
  if (odmowa != numery.size()) {
    wynik.odmowa = odmowa;
    // One refused: every step is taken back, the last file first.
    std::vector<std::string> cele;
    cele.reserve(m.size());
    for (const Miejsce* miejsce : m) {
      cele.emplace_back(miejsce->cel.data());
    }
    {
      const BezPrzerwania krok;
      for (std::size_t i = m.size(); i-- > 0;) {
        wynik.pliki[i].cofniecie = cofnij(*m[i]);
        if (wynik.pliki[i].cofniecie != Cofniecie::cofniete) {
          wynik.pliki[i].pozostalosc = m[i]->kopia.data();
        }
      }
    }
    // What could be put back, as far as it goes; a failure here is not trusted either way.
    for (std::size_t i = 0; i < m.size(); ++i) {
      m[i]->nazwy->utrwalKatalog(cele[i].c_str());
    }
    return wynik;
  }
  {
    // All in place: from here on a signal keeps the new files.
    const BezPrzerwania krok;
    for (Miejsce* miejsce : m) {
      miejsce->zatwierdzony = 1;
    }
  }
  wynik.zrobiona = true;
  for (std::size_t i = 0; i < m.size(); ++i) {
    const BezPrzerwania krok;
    errno = 0;
    if (!dokoncz(*m[i])) {
      wynik.pliki[i].pozostalosc = m[i]->kopia.data();
      wynik.pliki[i].blad_pozostalosci = ostatniBlad();
    }
  }
  return wynik;
}

}  // namespace podmiana

void przerwijZapis() noexcept {
  system::zatrzymajKroki();
  for (Miejsce& m : miejsca) {
    if (m.zatwierdzony != 0) {
      dokoncz(m);
    } else {
      cofnij(m);
    }
  }
}

}  // namespace zgniotek
