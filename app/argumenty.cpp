/*
 * Answers a command line that has arguments and returns the run's exit status; main calls it only
 * when argc is above 1, before it touches signals or the terminal. Each accepted word counts only
 * when it is the sole argument. Usage and version are printed here, while the views of the code
 * and the check of the pair are handed to pokazKod and sprawdz, whose status is passed on
 * unchanged. Whatever matches no branch falls through to one refusal line on the error stream.
 */
#include "app/argumenty.hpp"

#include <cstring>

#include "app/operacje.hpp"
#include "app/widok.hpp"
#include "common/kawalki.hpp"
#include "common/nazwy.hpp"
#include "common/tabele.hpp"

namespace zgniotek {

namespace {

// This is a printf format, not plain text: %zu takes kMaksKawalka and %d takes kMaksZnakow, in
// that order, so a percent sign meant literally has to be doubled. The preprocessor picks the
// closing lines.
constexpr char kUzycie[] =
    "Uzycie: zgniotek [--help | --version | --tabela | --drzewo | --kroki | --obraz |\n"
    "                  --strona | --sprawdz]\n"
    "\n"
    "Zgniotek zamienia plik tekstowy na plik ze znakow 0 i 1, kodem Huffmana zbudowanym dla\n"
    "tego pliku, i zapisuje obok slownik kodow; z tej pary odtwarza potem tekst. Program nie\n"
    "przyjmuje argumentow do pracy: pokazuje menu, a operacje wybiera jeden klawisz, bez Enter:\n"
    "\n"
    "  1  kompresja: plik_do_kompresji.txt -> plik_po_kompresji.txt i slownik.txt\n"
    "  2  dekompresja: plik_po_kompresji.txt i slownik.txt -> plik_po_dekompresji.txt\n"
    "\n"
    "Bez kompresji, niczego nie zapisujac, pokazuje kod pliku plik_do_kompresji.txt:\n"
    "\n"
    "  --tabela  kazdy bajt: znak, ile razy wystepuje, jego kod; i ile kod oszczedza\n"
    "  --drzewo  drzewo kodu: galaz 0 przed galezia 1, w lisciach znaki i ich kody\n"
    "  --kroki   budowa kodu runda po rundzie: ktore grupy sie lacza i ktora dostaje 0\n"
    "  --obraz   drzewo kodu jako obraz SVG: zgniotek --obraz > drzewo.svg\n"
    "  --strona  wszystko to na stronie dla przegladarki, runda po rundzie, z drzewem do\n"
    "            klikania i polem na wlasny tekst: zgniotek --strona > kod.html\n"
    "\n"
    "  --sprawdz sprawdza, niczego nie zapisujac, pare plik_po_kompresji.txt i slownik.txt:\n"
    "            pokazuje kazde uszkodzenie, ktore klawisz 2 pominalby wedlug regul, i konczy\n"
    "            sie kodem 0 dla poprawnej pary, 1 dla uszkodzonej, 2 gdy pary nie mozna\n"
    "            odczytac. Klawisz 2 mowi o tych samych uszkodzeniach po zapisaniu tekstu\n"
    "            i, jak kazda operacja menu, konczy sie kodem 0.\n"
    "\n"
    "Wszystkie cztery pliki sa w biezacym folderze. Kazdy tekst wraca bajt w bajt (w Windows\n"
    "z jego konwencjami trybu tekstowego). Pliki sa czytane kawalkami po najwyzej %zu\n"
    "bajtow, a slownik ma najwyzej %d wierszy. Plik po kompresji jest okolo piec razy\n"
    "wiekszy od tekstu: to czytelny kod, nie oszczednosc miejsca.\n"
    "\n"
#ifdef _WIN32
    "Wiecej: podrecznik w pliku zgniotek.txt obok programu; jak zaczac: JAK_UZYWAC.txt.\n";
#else
    "Wiecej: man zgniotek"
#ifdef ZGNIOTEK_PODRECZNIK
    ", a przed instalacja: LC_ALL=C.UTF-8 man -l " ZGNIOTEK_PODRECZNIK
#endif
    "\n";
#endif

bool jest(const char* argument, const char* slowo) {
  // The whole word must match, case included: "--Help" and "--help=1" are both unknown.
  return std::strcmp(argument, slowo) == 0;
}

// Whether `argument` is one of the words the program answers, alone.
bool znany(const char* argument) {
  // Keep this list in step with the branches of odpowiedzNaArgumenty: a word missing here would
  // still work alone, but next to another argument it would be named as the unknown one.
  for (const char* slowo : {"--help", "-h", "--tabela", "--drzewo", "--kroki", "--obraz",
                            "--strona", "--sprawdz", "--version"}) {
    if (jest(argument, slowo)) {
      return true;
    }
  }
  return false;
}

}  // namespace

int odpowiedzNaArgumenty(int argc, const char* const* argv, std::FILE* wyjscie, std::FILE* bledy) {
  if (argc == 2 && (jest(argv[1], "--help") || jest(argv[1], "-h"))) {
    std::fprintf(wyjscie, kUzycie, kMaksKawalka, kMaksZnakow);
    // Buffered text may meet a full disk or closed output only when flushed, so the flush decides
    // between 0 and 1.
    return std::fflush(wyjscie) == 0 ? 0 : 1;
  }
  if (argc == 2 && jest(argv[1], "--tabela")) {
    return pokazKod(Widok::tabela, wyjscie);
  }
  if (argc == 2 && jest(argv[1], "--drzewo")) {
    return pokazKod(Widok::drzewo, wyjscie);
  }
  if (argc == 2 && jest(argv[1], "--kroki")) {
    return pokazKod(Widok::kroki, wyjscie);
  }
  if (argc == 2 && jest(argv[1], "--obraz")) {
    return pokazKod(Widok::obraz, wyjscie);
  }
  if (argc == 2 && jest(argv[1], "--strona")) {
    return pokazKod(Widok::strona, wyjscie);
  }
  if (argc == 2 && jest(argv[1], "--sprawdz")) {
    return sprawdz(wyjscie);
  }
  if (argc == 2 && jest(argv[1], "--version")) {
    std::fputs("zgniotek " ZGNIOTEK_WERSJA "\n", wyjscie);
    return std::fflush(wyjscie) == 0 ? 0 : 1;
  }
  // The word refused: the first the program does not know, else the one too many.
  const char* odrzucony = argc > 2 ? argv[2] : argv[argc > 1 ? 1 : 0];
  // An unknown word takes precedence over a surplus one: "--help abc" names abc, "abc --help" also
  // names abc, and "--tabela --drzewo", both known, keeps argv[2], which is --drzewo.
  for (int i = 1; i < argc; ++i) {
    if (!znany(argv[i])) {
      odrzucony = argv[i];
      break;
    }
  }
  // Sent to the error stream, so a redirected page or picture never receives this line.
  std::fprintf(bledy,
               "zgniotek: nie znam argumentu \"%s\"; program nie przyjmuje argumentow do pracy, "
               "czyta plik %s z biezacego folderu (zgniotek --help mowi wiecej).\n",
               odrzucony, nazwa::plik_do_kompresji);
  return kZleArgumenty;
}

}  // namespace zgniotek
