// The phases of a decompression as the menu runs them: each opens the files it needs by
// their fixed names, drives the core over them and fills the tables of the run.
#include "decompress/fazy.hpp"

#include <cerrno>
#include <string>
#include <string_view>

#include "common/kawalki.hpp"
#include "common/komunikaty.hpp"
#include "common/nazwy.hpp"
#include "common/plik.hpp"
#include "common/porcje.hpp"
#include "common/postep.hpp"
#include "common/tabele.hpp"
#include "decompress/dekoder.hpp"
#include "decompress/slownik.hpp"
#include "decompress/uszkodzenia.hpp"

namespace zgniotek {

namespace {

// Where the rows of this run's dictionary came from, for the lines that say its damage.
MiejscaWierszy miejsca_wierszy;

// Says why the file `nazwa` of the pair cannot be read (`blad`); where it is not there, also
// what makes the pair (a learner's key 2 before key 1). False, for a phase to return.
bool zglosBladPary(const char* nazwa, const Blad& blad) {
  zglos(bladOdczytu(nazwa, blad));
  if (blad.kod() == ENOENT) {
    zglos(std::string("Pare ") + nazwa::plik_po_kompresji + " i " + nazwa::slownik +
          " zapisuje kompresja: klawisz 1, z pliku " + nazwa::plik_do_kompresji + ".");
  }
  return false;
}

// The line that refuses a dictionary with more than kMaksZnakow pieces.
std::string bladDlugosciSlownika() {
  return std::string("Plik ") + nazwa::slownik + " nie jest slownikiem: ma wiecej niz " +
         std::to_string(kMaksZnakow) + " wierszy (wiersz dluzszy niz " +
         std::to_string(kMaksKawalka) + " bajtow liczy sie jako kilka).";
}

}  // namespace

bool odczytajSlownik() {
  // Every byte is a character of a row, a 0x1A too, so that a pair decodes the same on
  // every system; a carriage return and line feed still end a line as one.
  PlikDoOdczytu _slownik(nazwa::slownik, true);
  CzytnikKawalkow czytnik(_slownik);
  const ZBledem<bool> miesci_sie = wczytajSlownik(czytnik, tabele, miejsca_wierszy);
  if (miesci_sie.blad) {
    return zglosBladPary(_slownik.nazwa(), miesci_sie.blad);
  }
  if (!miesci_sie.wartosc) {
    zglos(bladDlugosciSlownika());
    return false;
  }
  return true;
}

namespace {

// The line that refuses a compressed file whose codes the dictionary does not know.
std::string bladDopasowania() {
  return std::string("Plik ") + nazwa::plik_po_kompresji + " nie pasuje do pliku " +
         nazwa::slownik + ": ponad " + std::to_string(kMaksKodu) +
         " znakow 0 i 1 bez zadnego kodu ze slownika.";
}

}  // namespace

namespace {

// Decodes the open compressed file with `tablica` into `bufor`, on the machine's threads, with
// the progress line.
WynikDekodowania dekodujPlik(PlikDoOdczytu& plik_po_kompresji, const TablicaDekodowania& tablica,
                             BuforZapisu& bufor) {
  const unsigned watki = watkiNaPlik(plik_po_kompresji, kBajtowPorcji);
  CzytnikKawalkow czytnik(plik_po_kompresji, tablica.pusteKody() ? kRozmiarBloku : kBajtowPorcji);
  const Postep postep(std::string("Dekodowanie pliku ") + nazwa::plik_po_kompresji,
                      plik_po_kompresji);
  return dekodujWszystko(czytnik, tablica, watki, bufor, Postep::pilnuj);
}

// The damage of the pair whose dictionary is in the tables and whose compressed file left
// `slady`.
Uszkodzenia uszkodzeniaPary(const SladyPliku& slady) {
  Uszkodzenia u = uszkodzeniaSlownika(tabele, miejsca_wierszy);
  slady.dopisz(u);
  return u;
}

}  // namespace

bool zapiszPlik() {
  PlikDoOdczytu plik_po_kompresji(nazwa::plik_po_kompresji);
  if (!plik_po_kompresji.otwarty()) {
    return zglosBladPary(plik_po_kompresji.nazwa(), plik_po_kompresji.blad());
  }
  PlikDoZapisu plik_po_dekompresji(nazwa::plik_po_dekompresji);
  if (!plik_po_dekompresji.otwarty()) {
    return zglosBlad(plik_po_dekompresji);
  }
  const TablicaDekodowania tablica(tabele);
  BuforZapisu bufor(plik_po_dekompresji, tablica.najwiecejNaKrok());
  const WynikDekodowania wynik = dekodujPlik(plik_po_kompresji, tablica, bufor);
  switch (wynik.koniec) {
    case Dekodowanie::gotowe:
      break;
    case Dekodowanie::nie_pasuje:
      zglos(bladDopasowania());
      return false;
    case Dekodowanie::blad_zapisu:
      zglos(bladZapisu(plik_po_dekompresji.nazwa(), wynik.blad));
      return false;
    case Dekodowanie::blad_odczytu:
      zglos(bladOdczytu(plik_po_kompresji.nazwa(), wynik.blad));
      return false;
  }
  Blad zapis = bufor.dokoncz();
  if (!zapis) {
    zapis = plik_po_dekompresji.zamknij();
  }
  if (zapis) {
    zglos(bladZapisu(plik_po_dekompresji.nazwa(), zapis));
    return false;
  }
  if (!zglosPodmiane(plik_po_dekompresji.podmien(), {plik_po_dekompresji.nazwa()})) {
    return false;
  }
  // The text is written by the rule, damage or not; the damage is said once it is.
  const Uszkodzenia u = uszkodzeniaPary(wynik.slady);
  for (const std::string& linia : opisUszkodzen(u)) {
    zglos(linia);
  }
  if (u.sa()) {
    zglos(std::string("Uwaga: para jest uszkodzona, wiec plik ") + nazwa::plik_po_dekompresji +
          " moze nie byc tekstem, ktory skompresowano.");
  }
  return true;
}

int sprawdzPlik(std::FILE* wyjscie) {
  PlikDoOdczytu plik_po_kompresji(nazwa::plik_po_kompresji);
  if (!plik_po_kompresji.otwarty()) {
    zglosBladPary(plik_po_kompresji.nazwa(), plik_po_kompresji.blad());
    return kParyNieMoznaOdczytac;
  }
  const TablicaDekodowania tablica(tabele);
  // The text is decoded as by key 2, and goes nowhere.
  BuforZapisu bufor([](std::string_view, std::string_view) { return Blad(); },
                    tablica.najwiecejNaKrok());
  const WynikDekodowania wynik = dekodujPlik(plik_po_kompresji, tablica, bufor);
  switch (wynik.koniec) {
    case Dekodowanie::gotowe:
      break;
    case Dekodowanie::blad_odczytu:
      zglos(bladOdczytu(plik_po_kompresji.nazwa(), wynik.blad));
      return kParyNieMoznaOdczytac;
    case Dekodowanie::nie_pasuje:
    case Dekodowanie::blad_zapisu:  // a sink that takes everything
      zglos(bladDopasowania());
      return kParyNieMoznaOdczytac;
  }
  const Uszkodzenia u = uszkodzeniaPary(wynik.slady);
  for (const std::string& linia : opisUszkodzen(u)) {
    std::fprintf(wyjscie, "%s\n", linia.c_str());
  }
  const std::string para =
      std::string("Para plikow ") + nazwa::plik_po_kompresji + " i " + nazwa::slownik + " jest ";
  if (u.sa()) {
    std::fprintf(wyjscie,
                 "%suszkodzona: klawisz 2 zapisze z niej tekst wedlug regul, ale moze to "
                 "nie byc tekst, ktory skompresowano.\n",
                 para.c_str());
  } else {
    std::fprintf(wyjscie, "%spoprawna: klawisz 2 odtworzy z niej tekst.\n", para.c_str());
  }
  if (std::fflush(wyjscie) != 0 || std::ferror(wyjscie) != 0) {
    return kParyNieMoznaOdczytac;
  }
  return u.sa() ? kParaUszkodzona : kParaCala;
}

}  // namespace zgniotek
