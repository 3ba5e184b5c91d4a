/*
 * Turns error codes, refusals and the results of file replacements into Polish console lines. The
 * functions that build text return strings and print nothing; the reporting ones pass a finished
 * string to zglos(), which writes it to standard error. Causes go through opisBledu(), which puts
 * the program's own refusals before the system's codes, and names that come from the file system
 * go through czytelnaNazwa(). The reporters that return a bool answer whether the caller may go
 * on, or whether the replacement was made, so that value is part of the control flow.
 */
#include "common/komunikaty.hpp"

#include <cerrno>
#include <cstdio>
#include <iterator>

#include "common/postep.hpp"
#include "common/system.hpp"
#include "common/utf8.hpp"

namespace zgniotek {

namespace {

// Why a call of the system failed, from its code.
std::string opisKodu(int kod) {
  // EDQUOT and ELOOP are not defined on every platform, hence the guards; a code without a text of
  // its own keeps its number in the default line.
  switch (kod) {
    case ENOENT:
      return "plik nie istnieje";
    case EACCES:
    case EPERM:
      return "brak uprawnien";
    case EISDIR:
      return "to jest katalog";
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return "brak miejsca na dysku";
    case EROFS:
      return "system plikow tylko do odczytu";
    case EFBIG:
      return "plik jest za duzy";
    case ENOMEM:
      return "brak pamieci";
#ifdef ELOOP
    case ELOOP:
      return "za wiele poziomow dowiazan symbolicznych";
#endif
    case ENAMETOOLONG:
      return "za dluga nazwa";
    case EBUSY:
      return "plik jest w uzyciu";
    default:
      return "blad wejscia/wyjscia (kod " + std::to_string(kod) + ")";
  }
}

}  // namespace

std::string opisBledu(const Blad& blad) {
  // A refusal by the program carries its own text and returns here. Only zadna leaves the switch,
  // so that the system's code is read just where no such refusal was recorded.
  switch (blad.odmowa()) {
    case Odmowa::zadna:
      break;
    case Odmowa::wiele_plikow:
      return "za wiele plikow zapisywanych naraz";
    case Odmowa::niezamkniety:
      return "plik nie zostal zapisany do konca";
    case Odmowa::nieznany_plik:
      return "system nie podaje, ktory to plik";
    case Odmowa::bez_kodu:
      return "blad wejscia/wyjscia (system nie podal kodu)";
  }
  return opisKodu(blad.kod());
}

// `nazwa` must not be null and goes into the line unchanged; a name taken from the file system has
// to pass czytelnaNazwa() first.
std::string bladOdczytu(const char* nazwa, const Blad& blad) {
  return std::string("Nie mozna odczytac pliku ") + nazwa + ": " + opisBledu(blad) + ".";
}

std::string bladZapisu(const char* nazwa, const Blad& blad) {
  return std::string("Nie mozna zapisac pliku ") + nazwa + ": " + opisBledu(blad) + ".";
}

namespace {

std::string bladTegoSamegoPliku(const char* nazwa, const char* inny) {
  return std::string("Nie mozna zapisac pliku ") + nazwa + ": to ten sam plik co " + inny + ".";
}

}  // namespace

std::string czytelnaNazwa(std::string_view nazwa) {
  std::string wynik;
  for (std::size_t i = 0; i < nazwa.size();) {
    // Unsigned, since a plain char may be negative from 0x80 up: the range test and the two hex
    // digits below need a value from 0 to 255.
    const auto bajt = static_cast<unsigned char>(nazwa[i]);
    if (bajt >= 0x20 && bajt < 0x7F) {
      wynik += static_cast<char>(bajt);
      ++i;
      continue;
    }
    // A whole UTF-8 character that a terminal shows; else this one byte in hex.
    const std::size_t dlugosc = calyZnakUtf8(nazwa.substr(i));
    // The length is tested first, so no character is decoded from an incomplete sequence. A width
    // of 0 is accepted and only a negative one is refused; then just the first byte is escaped and
    // the rest come up in later rounds.
    if (dlugosc != 0 && kolumnyZnaku(kodZnakuUtf8(nazwa.substr(i, dlugosc))) >= 0) {
      wynik.append(nazwa.substr(i, dlugosc));
      i += dlugosc;
      continue;
    }
    // Room for a backslash, an x, two digits and the closing zero: byte 0x1B becomes the four
    // characters \x1B.
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", bajt);
    wynik += hex;
    ++i;
  }
  return wynik;
}

namespace {

// A folder as a line names it: "." for the current one, without the slash at its end.
std::string nazwaFolderu(const std::string& katalog) {
  std::string folder = katalog.empty() ? std::string(".") : katalog;
  // The size test keeps the root "/" whole. One slash goes: "dane/" gives "dane", and "./" gives
  // ".", the same as an empty path.
  if (folder.size() > 1 && folder.back() == '/') {
    folder.pop_back();
  }
  return czytelnaNazwa(folder);
}

}  // namespace

std::string czekanieNaFolder(const std::string& katalog) {
  const std::string folder = nazwaFolderu(katalog);
  return "Czekam, az inne uruchomienie programu zwolni " +
         (folder == "." ? std::string("ten folder") : "folder " + folder) + ".";
}

namespace {

std::string bladPrzeniesienia(const char* nazwa, bool zapis) {
  return std::string(zapis ? "Nie mozna zapisac pliku " : "Nie mozna odczytac pliku ") + nazwa +
         ": gdy program czekal na jego folder, plik albo folder przeniesiono (dowiazanie "
         "wskazuje gdzie indziej)" +
         (zapis ? "; niczego nie zmieniono." : "; sprobuj jeszcze raz.");
}

std::string bladFolderu(const char* nazwa, bool zapis, const std::string& katalog,
                        const Blad& blad) {
  const std::string folder = nazwaFolderu(katalog);
  return std::string(zapis ? "Nie mozna zapisac pliku " : "Nie mozna odczytac pliku ") + nazwa +
         ": folderu " + folder + " nie mozna zablokowac" + (zapis ? " ani zapisac na dysk" : "") +
         " (" + opisBledu(blad) + ").";
}

}  // namespace

std::string opisOdmowy(const OdmowaPlikow& odmowa) {
  // brak ends in an empty string, so a caller that prints the result has to test the refusal
  // first, as zglosOdmowe() does.
  switch (odmowa.powod) {
    case OdmowaPlikow::Powod::brak:
      break;
    case OdmowaPlikow::Powod::ten_sam_plik:
      return bladTegoSamegoPliku(odmowa.nazwa, odmowa.inny);
    case OdmowaPlikow::Powod::folder:
      return bladFolderu(odmowa.nazwa, odmowa.zapis, odmowa.katalog, odmowa.blad);
    case OdmowaPlikow::Powod::przeniesiony:
      return bladPrzeniesienia(odmowa.nazwa, odmowa.zapis);
  }
  return {};
}

bool zglosOdmowe(const OdmowaPlikow& odmowa) {
  if (odmowa) {
    zglos(opisOdmowy(odmowa));
  }
  return !odmowa;
}

void zglosCzekanie(const std::string& katalog) {
  if (system::bledyNaTerminalu()) {
    zglos(czekanieNaFolder(katalog));
  }
}

FormaLiczby formaLiczby(std::uint64_t ile) {
  const std::uint64_t jednosci = ile % 10;
  const std::uint64_t dziesiatki = ile % 100;
  if (ile == 1) {
    return FormaLiczby::jeden;
  }
  // The last two digits take 12 to 14 out of the middle form: 22 gives kilka, while 12 and 112
  // give wiele. Only 1 itself is jeden, so 21 is wiele, and so is 0.
  if (jednosci >= 2 && jednosci <= 4 && (dziesiatki < 12 || dziesiatki > 14)) {
    return FormaLiczby::kilka;
  }
  return FormaLiczby::wiele;
}

std::string liczba(std::uint64_t ile, const char* jeden, const char* kilka, const char* wiele) {
  const FormaLiczby forma = formaLiczby(ile);
  return std::to_string(ile) + " " +
         (forma == FormaLiczby::jeden   ? jeden
          : forma == FormaLiczby::kilka ? kilka
                                        : wiele);
}

std::string liczbaBajtow(std::int64_t ile) {
  // Expects zero or more: the cast would turn a negative number into one close to 2^64.
  return liczba(static_cast<std::uint64_t>(ile), "bajt", "bajty", "bajtow");
}

void zglos(const std::string& linia) {
  Postep::wymaz();
  // Standard output has a buffer of its own; without this flush, text printed earlier could appear
  // after the error line.
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", linia.c_str());
  std::fflush(stderr);
}

bool zglosBlad(const PlikDoOdczytu& plik) {
  zglos(bladOdczytu(plik.nazwa(), plik.blad()));
  return false;
}

bool zglosBlad(const PlikDoZapisu& plik) {
  zglos(bladZapisu(plik.nazwa(), plik.blad()));
  return false;
}

bool zglosPodmiane(const podmiana::Wynik& wynik, std::initializer_list<const char*> nazwy) {
  using podmiana::Cofniecie;
  // Once the replacement is made, leftovers are only warnings, each on its own line, and the
  // answer stays true.
  if (wynik.zrobiona) {
    if (!wynik.dziennik.empty()) {
      zglos("Uwaga: nie mozna usunac pliku " + czytelnaNazwa(wynik.dziennik) +
            " z zapisem zakonczonej podmiany (" + opisBledu(wynik.blad_dziennika) +
            "); mozna go usunac.");
    }
    // Done, but an earlier file stayed beside its new one.
    std::size_t i = 0;
    // `nazwy` and wynik.pliki are walked in step, so both must hold the same files in the same
    // order.
    for (const char* nazwa : nazwy) {
      const podmiana::WynikPliku& plik = wynik.pliki[i++];
      if (!plik.pozostalosc.empty()) {
        zglos("Uwaga: plik " + std::string(nazwa) + " jest zapisany, ale nie mozna usunac " +
              "pliku " + czytelnaNazwa(plik.pozostalosc) + " z jego wczesniejsza trescia (" +
              opisBledu(plik.blad_pozostalosci) + "); mozna go usunac.");
      }
    }
    return true;
  }
  // The refusal, and where a file could not be put back, what each name holds now.
  std::string linia = bladZapisu(std::data(nazwy)[wynik.odmowa], wynik.pliki[wynik.odmowa].blad);
  std::size_t i = 0;
  for (const char* nazwa : nazwy) {
    const podmiana::WynikPliku& plik = wynik.pliki[i++];
    // Each file that could not be put back adds a sentence to the one line. If the second of two
    // files was refused and the first kept its new content, the line gives the second's cause,
    // then where the first's earlier content lies.
    switch (plik.cofniecie) {
      case Cofniecie::cofniete:
        break;
      case Cofniecie::nowy_zostal:
        linia += " Nie mozna przywrocic pliku " + std::string(nazwa) +
                 ": ma nowa tresc, a wczesniejsza jest w pliku " + czytelnaNazwa(plik.pozostalosc) +
                 ".";
        break;
      case Cofniecie::nowy_bez_wczesniejszego:
        linia += " Nie mozna usunac nowego pliku " + std::string(nazwa) +
                 ", ktorego wczesniej nie bylo.";
        break;
      case Cofniecie::brak_celu:
        linia += " Nie mozna przywrocic pliku " + std::string(nazwa) +
                 ": jego wczesniejsza tresc jest w pliku " + czytelnaNazwa(plik.pozostalosc) + ".";
        break;
    }
  }
  zglos(linia);
  return false;
}

bool zglosPrzerwana(const podmiana::WynikPrzerwanej& wynik) {
  using podmiana::Przerwana;
  switch (wynik.stan) {
    // Nothing needs saying in these two cases, and the operation goes on.
    case Przerwana::brak:
    case Przerwana::zbedna:
      return true;
    case Przerwana::dokonczona:
      zglos(
          "Uwaga: podmiana pary plikow przerwana przy poprzednim uruchomieniu (awaria albo "
          "brak zasilania) jest dokonczona: oba pliki sa z jednej kompresji.");
      return true;
    case Przerwana::cofnieta:
      zglos(
          "Uwaga: podmiana pary plikow przerwana przy poprzednim uruchomieniu (awaria albo "
          "brak zasilania) jest cofnieta: zostaly wczesniejsze pliki.");
      return true;
    // The only state that reaches the message below and returns false. A non-empty `powod` is
    // shown in place of the text for `blad`, and the path of the record follows so that the user
    // can find it.
    case Przerwana::odmowa:
      break;
  }
  zglos(
      "Nie mozna dokonczyc ani cofnac podmiany pary plikow przerwanej przy poprzednim "
      "uruchomieniu: " +
      (wynik.powod.empty() ? opisBledu(wynik.blad) : czytelnaNazwa(wynik.powod)) +
      " (zapis podmiany: " + czytelnaNazwa(wynik.dziennik) + ").");
  return false;
}

}  // namespace zgniotek
