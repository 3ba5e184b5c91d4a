// The lines the program says when something goes wrong: Polish, in plain ASCII like the
// rest of its console texts.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "common/blad.hpp"
#include "common/plik.hpp"
#include "common/pliki_operacji.hpp"
#include "common/podmiana.hpp"

namespace zgniotek {

// Why a file operation failed: "plik nie istnieje", "brak miejsca na dysku".
std::string opisBledu(const Blad& blad);

// "Nie mozna odczytac pliku <nazwa>: <why>."
std::string bladOdczytu(const char* nazwa, const Blad& blad);

// "Nie mozna zapisac pliku <nazwa>: <why>."
std::string bladZapisu(const char* nazwa, const Blad& blad);

// The one line that refuses an operation for its files (not brak):
// - ten_sam_plik: "Nie mozna zapisac pliku <nazwa>: to ten sam plik co <inny>.";
// - folder: "Nie mozna zapisac pliku <nazwa>: folderu <katalog> nie mozna zablokowac ani
//   zapisac na dysk (<why>)." ("odczytac" and no flush for a file read);
// - przeniesiony: the file or its folder was moved (a link pointed elsewhere) while the run
//   waited for the lock.
std::string opisOdmowy(const OdmowaPlikow& odmowa);

// Says the refusal `odmowa` on the console, where there is one; whether the operation may go
// on.
bool zglosOdmowe(const OdmowaPlikow& odmowa);

// On a terminal, says that the run waits for another's lock on the folder `katalog`
// (czekanieNaFolder()): the user learns why nothing happens (another run, perhaps stopped
// with Ctrl+Z, has it).
void zglosCzekanie(const std::string& katalog);

// A name of the file system as a line shows it: printable ASCII and whole UTF-8 characters
// that a terminal shows as themselves as they are, every other byte as \xHH, so that no name
// can move the cursor or turn the line around.
std::string czytelnaNazwa(std::string_view nazwa);

// "Czekam, az inne uruchomienie programu zwolni folder <katalog>." ("ten folder" for the
// current one): a run that waits for another's lock.
std::string czekanieNaFolder(const std::string& katalog);

// The form Polish words take after a number: `jeden` after 1, `kilka` after 2 to 4 (22 to 24,
// ...), `wiele` after the others.
enum class FormaLiczby { jeden, kilka, wiele };
FormaLiczby formaLiczby(std::uint64_t ile);

// The number and the words in that form: "1 bajt", "3 bajty", "5 bajtow", "12 bajtow",
// "22 bajty".
std::string liczba(std::uint64_t ile, const char* jeden, const char* kilka, const char* wiele);

// A number of bytes: "1 bajt", "3 bajty", "5 bajtow", "22 bajty".
std::string liczbaBajtow(std::int64_t ile);

// Writes one line to the console's error stream, after everything already printed.
void zglos(const std::string& linia);

// Say on the console why the file failed, in one line; false, for a phase to return.
bool zglosBlad(const PlikDoOdczytu& plik);
bool zglosBlad(const PlikDoZapisu& plik);

// Says on the console what is to be said of the replacement `wynik` of the files named
// `nazwy` (in the order of its set): why it was refused and what each name holds where it
// could not be put back, in one line, or that an earlier file stayed beside a new one.
// Whether the replacement was made.
bool zglosPodmiane(const podmiana::Wynik& wynik, std::initializer_list<const char*> nazwy);

// Says on the console what became of a replacement that a crash had cut short, in one line:
// nothing where there was none. False where it could be neither carried out nor taken back,
// for the operation not to go on.
bool zglosPrzerwana(const podmiana::WynikPrzerwanej& wynik);

}  // namespace zgniotek
