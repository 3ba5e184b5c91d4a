// Reading the dictionary back into the symbol and code tables: every piece of the dictionary
// makes one row, in order, as common/wiersz_slownika.hpp reads a line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/kawalki.hpp"
#include "common/tabele.hpp"
#include "decompress/uszkodzenia.hpp"

namespace zgniotek {

// Fills the rows of `t` from the pieces of a dictionary, and `miejsca` with the line of each
// and whether it has a compression's form. False, with no row past the kMaksZnakow-th stored,
// when the dictionary has more pieces than the tables have rows; with the failure of a read
// that failed, whose rows are not the dictionary's.
ZBledem<bool> wczytajSlownik(CzytnikKawalkow& czytnik, Tabele& t, MiejscaWierszy& miejsca);

}  // namespace zgniotek
