// The phases of a compression as the menu runs them: each opens the files it needs by their
// fixed names, drives the core over them, prints its listing and fills the tables of the run.
#include "compress/fazy.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>

#include "common/kawalki.hpp"
#include "common/komunikaty.hpp"
#include "common/nazwy.hpp"
#include "common/plik.hpp"
#include "common/pliki_operacji.hpp"
#include "common/porcje.hpp"
#include "common/postep.hpp"
#include "common/system.hpp"
#include "common/tabele.hpp"
#include "compress/kody.hpp"
#include "compress/spis.hpp"
#include "compress/zapis.hpp"

namespace zgniotek {

std::string bladKompresji(const std::string& powod) {
  return std::string("Nie mozna skompresowac pliku ") + nazwa::plik_do_kompresji + ": " + powod +
         ".";
}

WynikSpisu policzWejscie(Tabele& t, const std::function<void(std::string_view)>& przy_ciagu) {
  WynikSpisu wynik;
  // A pipe or a device could not be read a second time, and may never end: it is refused
  // before it is opened, which for a pipe would wait for a writer.
  if (system::jestNiezwykly(nazwa::plik_do_kompresji)) {
    wynik.spis = SpisWejscia::niezwykly;
    return wynik;
  }
  PlikDoOdczytu plik_do_kompresji(nazwa::plik_do_kompresji);
  Spis spis;
  {
    const Postep postep(std::string("Liczenie znakow w pliku ") + nazwa::plik_do_kompresji,
                        plik_do_kompresji);
    const unsigned watki = watkiNaPlik(plik_do_kompresji, kBajtowPorcji);
    CzytnikKawalkow czytnik(plik_do_kompresji, watki > 1 ? kBajtowPorcji : kRozmiarBloku);
    czytnik.sumuj();
    wynik.blad = policzWszystko(spis, czytnik, watki, Postep::pilnuj, przy_ciagu);
    wynik.odczyt.suma = czytnik.suma();
  }
  if (wynik.blad) {
    wynik.spis = SpisWejscia::blad_odczytu;
    return wynik;
  }
  const ZBledem<bool> niezmieniony = plik_do_kompresji.niezmieniony();
  if (niezmieniony.blad) {
    wynik.spis = SpisWejscia::blad_odczytu;
    wynik.blad = niezmieniony.blad;
    return wynik;
  }
  if (!niezmieniony.wartosc) {
    wynik.spis = SpisWejscia::zmieniony;
    return wynik;
  }
  spis.zapisz(t);
  wynik.odczyt.stan = plik_do_kompresji.stanPrzyOtwarciu();
  wynik.odczyt.bajtow = plik_do_kompresji.przeczytane();
  wynik.odczyt.nieprzeczytane = plik_do_kompresji.nieprzeczytane();
  return wynik;
}

std::string odmowaSpisu(SpisWejscia spis, const Blad& blad, CelSpisu cel) {
  const auto odmowa = [cel](const char* powod) {
    return cel == CelSpisu::kompresja ? bladKompresji(powod)
                                      : std::string("Nie mozna pokazac kodu pliku ") +
                                            nazwa::plik_do_kompresji + ": " + powod + ".";
  };
  switch (spis) {
    case SpisWejscia::policzony:
      break;
    case SpisWejscia::niezwykly:
      return odmowa(cel == CelSpisu::kompresja
                        ? "to nie jest zwykly plik, a kompresja czyta go dwa razy"
                        : "to nie jest zwykly plik");
    case SpisWejscia::blad_odczytu:
      return bladOdczytu(nazwa::plik_do_kompresji, blad);
    case SpisWejscia::zmieniony:
      return odmowa(cel == CelSpisu::kompresja ? kZmienilSie : "zmienil sie w trakcie czytania");
  }
  return {};
}

namespace {

// What this run's census read of the input, for the writer to check its second read against.
OdczytWejscia odczyt_wejscia;

}  // namespace

bool odczytajPlik() {
  const WynikSpisu wynik = policzWejscie(tabele);
  if (wynik.spis != SpisWejscia::policzony) {
    zglos(odmowaSpisu(wynik.spis, wynik.blad, CelSpisu::kompresja));
    return false;
  }
  odczyt_wejscia = wynik.odczyt;
  for (int k = 0; k < tabele.ilosc_znakow; ++k) {
    std::fputs(liniaSpisu(tabele.znaki[static_cast<std::size_t>(k)]).c_str(), stdout);
  }
  std::fputs("\n", stdout);
  return true;
}

std::string ostrzezenieONieprzeczytanych(std::uint64_t nieprzeczytane) {
  if (nieprzeczytane == 0) {
    return {};
  }
  return "Uwaga: nie odczytano " + liczbaBajtow(static_cast<std::int64_t>(nieprzeczytane)) +
         " pliku " + nazwa::plik_do_kompresji + ": Windows konczy odczyt tekstu na bajcie 0x1A.";
}

void utworzSlownik() {
  utworzKody(tabele);
  for (int k = 0; k < tabele.ilosc_znakow; ++k) {
    const auto w = static_cast<std::size_t>(k);
    std::fputs(liniaKodu(tabele.znaki[w].wartosc, tabele.slownik[w].data()).c_str(), stdout);
  }
  const std::string ostrzezenie = ostrzezenieONieprzeczytanych(odczyt_wejscia.nieprzeczytane);
  if (!ostrzezenie.empty()) {
    zglos(ostrzezenie);
  }
}

namespace {

// Encodes every piece of the open input file into the compressed file, and says how it
// ended. Adds the bytes without a row to
// `bez_wiersza`, and gives the checksum of the bytes read in `suma`.
WynikKodowania zakodujPlik(PlikDoOdczytu& plik_do_kompresji, PlikDoZapisu& plik_po_kompresji,
                           std::int64_t& bez_wiersza, std::uint64_t& suma) {
  const TablicaKodow kody(tabele);
  BuforZapisu bufor(plik_po_kompresji, najwiecejNaKrok(kody));
  const Postep postep(std::string("Zapis pliku ") + nazwa::plik_po_kompresji, plik_do_kompresji);
  const std::size_t porcja = bajtowPorcjiKodowania(kody);
  const unsigned watki = std::min(watkiNaPlik(plik_do_kompresji, porcja), kMaksWatkowKodowania);
  CzytnikKawalkow czytnik(plik_do_kompresji, porcja);
  czytnik.sumuj();
  WynikKodowania wynik = zakodujWszystko(czytnik, kody, watki, bufor, bez_wiersza, Postep::pilnuj);
  if (wynik.koniec == Kodowanie::gotowe) {
    wynik.blad = bufor.dokoncz();
    wynik.koniec = wynik.blad ? Kodowanie::blad_zapisu : Kodowanie::gotowe;
  }
  suma = czytnik.suma();
  return wynik;
}

}  // namespace

bool zapiszPliki() {
  // Before anything is written: the outputs lead to files of their own, and their folders
  // can be locked for the replacement and flushed after it.
  PlikiOperacji pliki = PlikiOperacji::kompresji();
  if (!zglosOdmowe(pliki.odmowa())) {
    return false;
  }
  PlikDoOdczytu plik_do_kompresji(nazwa::plik_do_kompresji);
  if (!plik_do_kompresji.otwarty()) {
    return zglosBlad(plik_do_kompresji);
  }
  // Read twice, the input must be what the census saw: the same file, not changed since.
  if (plik_do_kompresji.stanPrzyOtwarciu() != odczyt_wejscia.stan) {
    zglos(bladKompresji(kZmienilSie));
    return false;
  }
  // Both new files are made at once, where the lock found the outputs.
  PlikDoZapisu plik_po_kompresji(nazwa::plik_po_kompresji);
  if (!plik_po_kompresji.otwarty()) {
    return zglosBlad(plik_po_kompresji);
  }
  PlikDoZapisu _slownik(nazwa::slownik);
  if (!_slownik.otwarty()) {
    return zglosBlad(_slownik);
  }
  std::int64_t bez_wiersza = 0;
  std::uint64_t suma = 0;
  const WynikKodowania kodowanie =
      zakodujPlik(plik_do_kompresji, plik_po_kompresji, bez_wiersza, suma);
  switch (kodowanie.koniec) {
    case Kodowanie::gotowe:
      break;
    case Kodowanie::blad_zapisu:
      zglos(bladZapisu(plik_po_kompresji.nazwa(), kodowanie.blad));
      return false;
    case Kodowanie::blad_odczytu:
      zglos(bladOdczytu(plik_do_kompresji.nazwa(), kodowanie.blad));
      return false;
  }
  // And it did not change while it was read: as long, with no character that has no row,
  // and the same bytes, which only their checksum tells where the file's state stayed (a
  // change through a shared mapping, a rewrite within the clock's grain on Windows).
  const ZBledem<bool> niezmieniony = plik_do_kompresji.niezmieniony();
  if (niezmieniony.blad) {
    zglos(bladOdczytu(plik_do_kompresji.nazwa(), niezmieniony.blad));
    return false;
  }
  if (!niezmieniony.wartosc || plik_do_kompresji.przeczytane() != odczyt_wejscia.bajtow ||
      bez_wiersza != 0 || suma != odczyt_wejscia.suma) {
    zglos(bladKompresji(kZmienilSie));
    return false;
  }
  if (plik_po_kompresji.zamknij()) {
    return zglosBlad(plik_po_kompresji);
  }

  if (_slownik.zapisz(tekstSlownika(tabele)) || _slownik.zamknij()) {
    return zglosBlad(_slownik);
  }
  // Both files are whole on disk before either takes the place of an old one, and they
  // take it together, while no decompression opens the pair in their folders; an undo, too,
  // is made under the lock.
  if (!zglosOdmowe(pliki.zablokuj(PlikiOperacji::Rodzaj::wylaczna, zglosCzekanie))) {
    return false;
  }
  for (const PlikDoZapisu* plik : {&plik_po_kompresji, &_slownik}) {
    if (!zglosOdmowe(pliki.tamGdzieBlokada(plik->nazwa(), plik->cel()))) {
      return false;
    }
  }
  // An earlier replacement that a crash cut short is put right first: its record has the
  // name this one's takes.
  if (!zglosPrzerwana(PlikiOperacji::dokonczPrzerwana(nazwa::plik_po_kompresji))) {
    return false;
  }
  const podmiana::Wynik wynik = PlikDoZapisu::podmienRazem({&plik_po_kompresji, &_slownik});
  pliki.odblokuj();
  return zglosPodmiane(wynik, {plik_po_kompresji.nazwa(), _slownik.nazwa()});
}

}  // namespace zgniotek
