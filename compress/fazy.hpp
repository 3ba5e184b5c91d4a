// The three phases of a compression, run in this order by the menu's key 1. They take no
// arguments: they pass what they find on through the tables of the run (common/tabele.hpp).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/system.hpp"
#include "common/tabele.hpp"

namespace zgniotek {

// The line that refuses a compression of the input file for `powod`.
std::string bladKompresji(const std::string& powod);

// The reason of a refusal when the input changed between or during its two reads.
inline constexpr char kZmienilSie[] = "zmienil sie w trakcie kompresji";

// What came of counting the input file.
enum class SpisWejscia { policzony, niezwykly, blad_odczytu, zmieniony };

// Who counted it: key 1, which reads the file twice, or a view of its code, which reads it
// once and compresses nothing.
enum class CelSpisu { kompresja, widok };

// The one line that refuses what `cel` was to do where the count came to `spis` (not
// policzony); `blad`, what failed of a read.
std::string odmowaSpisu(SpisWejscia spis, const Blad& blad, CelSpisu cel);

// What the census read of the input, which the writer's second read must give again: the
// file as it was when it was opened, the bytes read and their checksum, and the bytes past
// the 0x1A at which a text read ends (Windows; 0 elsewhere).
struct OdczytWejscia {
  system::StanPliku stan{};
  std::uint64_t bajtow = 0;
  std::uint64_t suma = 0;
  std::uint64_t nieprzeczytane = 0;
};

// What came of counting the input: how it ended, what failed of a read, and what was read
// where it was counted.
struct WynikSpisu {
  SpisWejscia spis = SpisWejscia::policzony;
  Blad blad;
  OdczytWejscia odczyt;
};

// Counts the input file as key 1 does, on the machine's threads, with the progress line: the
// rows and their counts into `t`; `przy_ciagu` sees every run of whole pieces in the file's
// order. Prints nothing.
WynikSpisu policzWejscie(Tabele& t, const std::function<void(std::string_view)>& przy_ciagu = {});

// Reads the input file and fills the symbol table; prints the census listing. False, with
// the reason on the console, when the file cannot be read, is not a regular file (it is read
// twice) or changes while it is read.
bool odczytajPlik();

// The warning printed when the census could not read `nieprzeczytane` bytes of the input at
// its end (Windows' text read ends at byte 0x1A); empty where it read them all.
std::string ostrzezenieONieprzeczytanych(std::uint64_t nieprzeczytane);

// Builds the codes from the census and prints the code listing.
void utworzSlownik();

// Writes the compressed file and the dictionary from the input file and the codes. Both
// are complete and in place when it returns true; on failure it says why on the console and
// leaves the earlier files as they were.
bool zapiszPliki();

}  // namespace zgniotek
