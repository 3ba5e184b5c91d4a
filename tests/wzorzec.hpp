// The rules as they read, with no trie, no table and no runs: the models that the real code
// is compared with. Compiled apart (wzorzec.cpp), where a fuzzing build does not trace them:
// only the real code's branches guide the fuzzer.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/kawalki.hpp"
#include "common/tabele.hpp"
#include "decompress/uszkodzenia.hpp"

namespace zgniotek::test {

// The pieces of `plik`: a piece ends after a line feed or after kMaksKawalka bytes.
std::vector<std::string_view> kawalkiWzorcowo(std::string_view plik);

// Every code character of the compressed file goes into the accumulator; after every byte
// the accumulator is compared with the code of each row in row order, and a row that equals
// it writes its character and empties it. nullopt when a code character finds kMaksKodu
// characters already gathered.
std::optional<std::string> dekodujWzorcowo(const Tabele& t, std::string_view skompresowany);

// The damage of a compressed file, as the rule of dekodujWzorcowo() meets it byte by byte: the
// bytes other than 0, 1, line feed and carriage return, their count and the line and column
// of the first; and the digits left in the accumulator at the end, from the line where the
// first of them was added to an empty accumulator. nullopt where the accumulator overflows.
std::optional<Uszkodzenia> uszkodzeniaPlikuWzorcowo(const Tabele& t,
                                                    std::string_view skompresowany);

// For each row with a code, the row whose code takes its digits first, as the rule reads:
// of every other row whose code it begins with, shorter or equal and earlier, the shortest,
// and of those the first; kZadenWiersz where none, and for rows without a code.
std::array<std::int32_t, kMaksZnakow> zaslaniajaceWzorcowo(const Tabele& t);

// What a compression shows and writes, as the rules read: the census of the pieces (a row
// for each byte value met, in order of first appearance), the codes built round by round
// from the counts, the compressed file and the dictionary.
struct KompresjaWzorcowa {
  std::string ekran;  // the census listing, its empty line and the code listing
  std::string skompresowany;
  std::string slownik;
};

KompresjaWzorcowa kompresujWzorcowo(std::string_view plik);

}  // namespace zgniotek::test
