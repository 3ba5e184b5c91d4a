// The same input twice gives the same two files, whatever the blocks it is read in and the
// threads it is spread over.
//
// Input: two bytes for the block sizes and threads of the two compressions, then the file.

#include "wspolne.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dane, std::size_t ile) {
  using namespace zgniotek;
  if (ile < 2) {
    return 0;
  }
  const std::string plik(reinterpret_cast<const char*>(dane) + 2, ile - 2);
  const test::PlikiKompresji pierwsza =
      fuzz::skompresuj(plik, fuzz::blokZ(dane[0]), fuzz::watkiZ(dane[0]), fuzz::wszedzieZ(dane[0]));
  const test::PlikiKompresji druga =
      fuzz::skompresuj(plik, fuzz::blokZ(dane[1]), fuzz::watkiZ(dane[1]), fuzz::wszedzieZ(dane[1]));
  fuzz::wymagaj(pierwsza.skompresowany == druga.skompresowany);
  fuzz::wymagaj(pierwsza.slownik == druga.slownik);
  return 0;
}
