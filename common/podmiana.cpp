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
#include "common/system_plikow.hpp"

namespace zgniotek {

namespace {

using system::BezPrzerwania;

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

// The record of the replacement under way, where an ending signal's handler finds it: its
// path, and whether it is on the disk.
struct Dziennik {
  std::array<char, kMaksSciezki> sciezka;
  NazwyPlikow* nazwy;
  volatile std::sig_atomic_t jest;
};
Dziennik dziennik_w_toku{};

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
      static_cast<void>(n->usun(m.tymczasowy.data()));
      break;
    case utworzony:
      if (n->usun(m.cel.data())) {
        wynik = Cofniecie::nowy_bez_wczesniejszego;
      }
      break;
    case zamieniony:
      if (n->przenies(m.tymczasowy.data(), m.cel.data())) {
        m.kopia = m.tymczasowy;
        wynik = Cofniecie::nowy_zostal;
      }
      break;
    case z_kopia:
      static_cast<void>(n->usun(m.tymczasowy.data()));
      static_cast<void>(n->usun(m.kopia.data()));
      break;
    case odlozony:
      if (n->przenies(m.kopia.data(), m.cel.data())) {
        wynik = Cofniecie::brak_celu;
      }
      static_cast<void>(n->usun(m.tymczasowy.data()));
      break;
    case przeniesiony:
      if (n->przenies(m.kopia.data(), m.cel.data())) {
        wynik = Cofniecie::nowy_zostal;
      }
      break;
    default:
      break;
  }
  ustawEtap(m, wolne);
  return wynik;
}

// Removes the earlier file once the new one is in place for good; what failed, with the
// earlier file's name in `kopia`, where it cannot.
Blad dokoncz(Miejsce& m) noexcept {
  Blad blad;
  if (m.etap == zamieniony) {
    m.kopia = m.tymczasowy;
  }
  if (m.etap == zamieniony || m.etap == przeniesiony) {
    blad = m.nazwy->usun(m.kopia.data());
  }
  ustawEtap(m, wolne);
  m.zatwierdzony = 0;
  return blad;
}

void zapiszNazwe(std::array<char, kMaksSciezki>& dokad, const std::string& nazwa) noexcept {
  std::memcpy(dokad.data(), nazwa.c_str(), nazwa.size() + 1);
}

// Puts the new file of the slot at its target, one undoable step at a time; what failed,
// nothing when the new file is there.
Blad umiesc(Miejsce& m) {
  NazwyPlikow& n = *m.nazwy;
  {
    const BezPrzerwania krok;
    const ZBledem<bool> jest = n.istnieje(m.cel.data());
    if (jest.blad) {
      return jest.blad;
    }
    if (!jest.wartosc) {
      if (const Blad blad = n.przenies(m.tymczasowy.data(), m.cel.data())) {
        return blad;
      }
      ustawEtap(m, utworzony);
      return {};
    }
    const Blad zamiana = n.zamien(m.tymczasowy.data(), m.cel.data());
    if (!zamiana) {
      ustawEtap(m, zamieniony);
      return {};
    }
    if (!system::bezZamiany(zamiana)) {
      return zamiana;
    }
    // No swap here: the earlier file steps aside under a name of its own first.
    std::string wzor = std::string(m.cel.data()) + ".XXXXXX";
    if (const Blad blad = n.utworzPusty(wzor)) {
      return blad;
    }
    zapiszNazwe(m.kopia, wzor);
    ustawEtap(m, z_kopia);
  }
  {
    const BezPrzerwania krok;
    if (const Blad blad = n.przenies(m.cel.data(), m.kopia.data())) {
      return blad;
    }
    ustawEtap(m, odlozony);
  }
  const BezPrzerwania krok;
  if (const Blad blad = n.przenies(m.tymczasowy.data(), m.cel.data())) {
    return blad;
  }
  ustawEtap(m, przeniesiony);
  return {};
}

// One file of a record: its target, its new file's temporary name, and what tells that
// new file from every other.
struct WpisDziennika {
  std::string cel;
  std::string tymczasowy;
  std::string nowy;
};

constexpr std::string_view kNaglowekDziennika = "zgniotek: podmiana w toku\n";
constexpr std::string_view kKoniecDziennika = "koniec\n";

// The record's text: its heading, the number of files, each of the three texts of each file
// as its length, a space, the text and a line feed, and the closing line. Paths may hold any
// byte but NUL, a line feed too.
std::string tekstDziennika(const std::vector<WpisDziennika>& wpisy) {
  std::string tekst(kNaglowekDziennika);
  tekst += std::to_string(wpisy.size()) + "\n";
  for (const WpisDziennika& w : wpisy) {
    for (const std::string* pole : {&w.cel, &w.tymczasowy, &w.nowy}) {
      tekst += std::to_string(pole->size()) + " " + *pole + "\n";
    }
  }
  tekst += kKoniecDziennika;
  return tekst;
}

// The files of a record's text; false for any text tekstDziennika() does not write.
bool czytajDziennik(std::string_view tekst, std::vector<WpisDziennika>& wpisy) {
  const auto liczba = [&](char po, std::size_t& wynik) {
    const std::size_t koniec = tekst.find(po);
    if (koniec == 0 || koniec == std::string_view::npos || koniec > 9 ||
        tekst.substr(0, koniec).find_first_not_of("0123456789") != std::string_view::npos) {
      return false;
    }
    wynik = std::stoul(std::string(tekst.substr(0, koniec)));
    tekst.remove_prefix(koniec + 1);
    return true;
  };
  std::size_t ile = 0;
  if (!tekst.starts_with(kNaglowekDziennika)) {
    return false;
  }
  tekst.remove_prefix(kNaglowekDziennika.size());
  if (!liczba('\n', ile) || ile == 0 || ile > kMaksPlikow) {
    return false;
  }
  wpisy.assign(ile, {});
  for (WpisDziennika& w : wpisy) {
    for (std::string* pole : {&w.cel, &w.tymczasowy, &w.nowy}) {
      std::size_t dlugosc = 0;
      if (!liczba(' ', dlugosc) || tekst.size() <= dlugosc || tekst[dlugosc] != '\n' ||
          dlugosc == 0 || dlugosc >= kMaksSciezki) {
        return false;
      }
      *pole = std::string(tekst.substr(0, dlugosc));
      tekst.remove_prefix(dlugosc + 1);
    }
  }
  return tekst == kKoniecDziennika;
}

// Takes the record away once it is no longer needed; what failed where it stays.
Blad usunDziennik() noexcept {
  if (dziennik_w_toku.jest == 0) {
    return {};
  }
  dziennik_w_toku.jest = 0;
  return dziennik_w_toku.nazwy->usun(dziennik_w_toku.sciezka.data());
}

}  // namespace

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
  // Nothing of the slot's last file: a name left in it would read as this file's.
  m.kopia[0] = '\0';
  m.nazwy = &nazwy;
  ustawEtap(m, pisany);
}

void porzuc(int miejsce) noexcept {
  const BezPrzerwania krok;
  cofnij(miejsca[static_cast<std::size_t>(miejsce)]);
}

std::string dziennik(const std::string& cel) {
  return cel + ".podmiana";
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
  // Several names: first the record of which new file takes which name, on the disk.
  if (m.size() > 1) {
    std::vector<WpisDziennika> wpisy;
    for (std::size_t i = 0; i < m.size() && odmowa == numery.size(); ++i) {
      ZBledem<std::string> nowy = m[i]->nazwy->tozsamosc(m[i]->tymczasowy.data());
      if (nowy.wartosc.empty()) {
        // Not there, or not told from another: either way no record can name it.
        wynik.pliki[i].blad = nowy.blad ? nowy.blad : Blad::systemu(Wywolanie::stan, ENOENT);
        odmowa = i;
      }
      wpisy.push_back({m[i]->cel.data(), m[i]->tymczasowy.data(), std::move(nowy.wartosc)});
    }
    const std::string sciezka = dziennik(m[0]->cel.data());
    if (sciezka.size() >= kMaksSciezki && odmowa == numery.size()) {
      wynik.pliki[0].blad = Blad::systemu(Wywolanie::tworzenie, ENAMETOOLONG);
      odmowa = 0;
    }
    if (odmowa == numery.size()) {
      const BezPrzerwania krok;
      wynik.pliki[0].blad = m[0]->nazwy->zapiszTrwale(sciezka.c_str(), tekstDziennika(wpisy));
      if (!wynik.pliki[0].blad) {
        zapiszNazwe(dziennik_w_toku.sciezka, sciezka);
        dziennik_w_toku.nazwy = m[0]->nazwy;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        dziennik_w_toku.jest = 1;
      } else {
        odmowa = 0;
      }
    }
  }
  for (std::size_t i = 0; i < m.size() && odmowa == numery.size(); ++i) {
    wynik.pliki[i].blad = umiesc(*m[i]);
    if (wynik.pliki[i].blad) {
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
    wynik.pliki[i].blad = m[i]->nazwy->utrwalKatalog(cel);
    if (wynik.pliki[i].blad) {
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
      static_cast<void>(m[i]->nazwy->utrwalKatalog(cele[i].c_str()));
    }
    // Taken back: the result says where each file is, and the record has no more to do.
    // Should it stay, the next run finds no new file in place and takes it away.
    const BezPrzerwania krok;
    static_cast<void>(usunDziennik());
    return wynik;
  }
  {
    // All in place, on the disk: from here on a signal keeps the new files, and the record
    // has done its work.
    const BezPrzerwania krok;
    for (Miejsce* miejsce : m) {
      miejsce->zatwierdzony = 1;
    }
    const std::string sciezka = dziennik_w_toku.jest != 0 ? dziennik_w_toku.sciezka.data() : "";
    wynik.blad_dziennika = usunDziennik();
    if (wynik.blad_dziennika) {
      wynik.dziennik = sciezka;
    }
  }
  wynik.zrobiona = true;
  for (std::size_t i = 0; i < m.size(); ++i) {
    const BezPrzerwania krok;
    wynik.pliki[i].blad_pozostalosci = dokoncz(*m[i]);
    if (wynik.pliki[i].blad_pozostalosci) {
      wynik.pliki[i].pozostalosc = m[i]->kopia.data();
    }
  }
  return wynik;
}

WynikPrzerwanej dokonczPrzerwana(const std::string& cel, NazwyPlikow& n) {
  WynikPrzerwanej wynik;
  wynik.dziennik = dziennik(cel);
  const auto odmowa = [&](const Blad& blad, std::string powod) {
    wynik.stan = Przerwana::odmowa;
    wynik.blad = blad;
    wynik.powod = std::move(powod);
    return wynik;
  };
  const ZBledem<bool> jest = n.istnieje(wynik.dziennik.c_str());
  if (jest.blad) {
    return odmowa(jest.blad, {});
  }
  if (!jest.wartosc) {
    return wynik;
  }
  const ZBledem<std::string> tekst = n.odczytaj(wynik.dziennik.c_str());
  if (tekst.blad) {
    return odmowa(tekst.blad, {});
  }
  std::vector<WpisDziennika> wpisy;
  if (!czytajDziennik(tekst.wartosc, wpisy)) {
    return odmowa({}, "zapis podmiany jest nieczytelny");
  }
  // Where each new file is: at its target, still at its temporary name, or nowhere.
  enum class Gdzie { na_miejscu, czeka, brak };
  std::vector<Gdzie> gdzie;
  std::vector<bool> pod_tymczasowa;  // a file is at the temporary name
  for (const WpisDziennika& w : wpisy) {
    const ZBledem<std::string> cel_teraz = n.tozsamosc(w.cel.c_str());
    if (cel_teraz.blad) {
      return odmowa(cel_teraz.blad, {});
    }
    const ZBledem<std::string> tymczasowy_teraz = n.tozsamosc(w.tymczasowy.c_str());
    if (tymczasowy_teraz.blad) {
      return odmowa(tymczasowy_teraz.blad, {});
    }
    const std::string& w_celu = cel_teraz.wartosc;
    const std::string& w_tymczasowym = tymczasowy_teraz.wartosc;
    pod_tymczasowa.push_back(!w_tymczasowym.empty());
    gdzie.push_back(w_celu == w.nowy          ? Gdzie::na_miejscu
                    : w_tymczasowym == w.nowy ? Gdzie::czeka
                                              : Gdzie::brak);
  }
  const auto ile = [&](Gdzie g) { return std::count(gdzie.begin(), gdzie.end(), g); };
  // Moves every file found `g` from its temporary name to its target, then flushes the
  // targets' folders; what failed, at the first call that fails.
  const auto przeniesIUtrwal = [&](Gdzie g) {
    for (std::size_t i = 0; i < wpisy.size(); ++i) {
      if (gdzie[i] != g) {
        continue;
      }
      if (const Blad blad = n.przenies(wpisy[i].tymczasowy.c_str(), wpisy[i].cel.c_str())) {
        return blad;
      }
    }
    for (const WpisDziennika& w : wpisy) {
      if (const Blad blad = n.utrwalKatalog(w.cel.c_str())) {
        return blad;
      }
    }
    return Blad();
  };
  if (ile(Gdzie::na_miejscu) == static_cast<std::ptrdiff_t>(wpisy.size()) &&
      std::none_of(pod_tymczasowa.begin(), pod_tymczasowa.end(), [](bool b) { return b; })) {
    // It had finished; only the record was left.
    wynik.stan = n.usun(wynik.dziennik.c_str()) ? Przerwana::dokonczona : Przerwana::zbedna;
    return wynik;
  }
  if (ile(Gdzie::brak) == 0) {
    // Every new file is there: the replacement is carried out.
    if (const Blad blad = przeniesIUtrwal(Gdzie::czeka)) {
      return odmowa(blad, {});
    }
    // An earlier file that a swap left at the temporary name goes, as a finished replacement's.
    for (std::size_t i = 0; i < wpisy.size(); ++i) {
      if (gdzie[i] == Gdzie::na_miejscu && pod_tymczasowa[i]) {
        static_cast<void>(n.usun(wpisy[i].tymczasowy.c_str()));
      }
    }
    wynik.stan = Przerwana::dokonczona;
  } else {
    // A new file is gone: the earlier files stay, or come back where a swap left them at the
    // temporary name. Where one cannot, nothing is touched.
    for (std::size_t i = 0; i < wpisy.size(); ++i) {
      if (gdzie[i] == Gdzie::na_miejscu && !pod_tymczasowa[i]) {
        return odmowa({}, "nie ma nowego pliku " + wpisy[i].tymczasowy +
                              " ani wczesniejszej tresci pliku " + wpisy[i].cel);
      }
    }
    if (const Blad blad = przeniesIUtrwal(Gdzie::na_miejscu)) {
      return odmowa(blad, {});
    }
    for (std::size_t i = 0; i < wpisy.size(); ++i) {
      if (gdzie[i] == Gdzie::czeka) {
        static_cast<void>(n.usun(wpisy[i].tymczasowy.c_str()));
      }
    }
    wynik.stan = Przerwana::cofnieta;
  }
  // Done: the record goes. Should it stay after all, the next run finds the files in place.
  static_cast<void>(n.usun(wynik.dziennik.c_str()));
  return wynik;
}

}  // namespace podmiana

void przerwijZapis() noexcept {
  system::zatrzymajKroki();
  for (Miejsce& m : miejsca) {
    if (m.zatwierdzony != 0) {
      static_cast<void>(dokoncz(m));
    } else {
      cofnij(m);
    }
  }
  // Finished or taken back, the replacement needs its record no more.
  static_cast<void>(usunDziennik());
}

}  // namespace zgniotek
