// The two phases of a decompression, run in this order by the menu's key 2. They take no
// arguments: they pass what they find on through the tables of the run (common/tabele.hpp).
#pragma once

#include <cstdio>

namespace zgniotek {

// Reads the dictionary file into the tables. On failure it has said why on the console.
bool odczytajSlownik();

// Decodes the compressed file into the decompressed file, in place only when it is whole,
// and then says the pair's damage, if any, on the console. On failure it has said why on
// the console and left an earlier file as it was.
bool zapiszPlik();

// Exit statuses of a check of the pair.
constexpr int kParaCala = 0;
constexpr int kParaUszkodzona = 1;
constexpr int kParyNieMoznaOdczytac = 2;

// Decodes the compressed file as zapiszPlik() does, after odczytajSlownik(), but writes no
// file: prints the pair's damage, one line for each kind, and a line that judges the pair on
// `wyjscie`. Returns its status: kParaCala, kParaUszkodzona, or kParyNieMoznaOdczytac where
// the compressed file cannot be read or decoded (said on the console) or `wyjscie` cannot be
// written.
int sprawdzPlik(std::FILE* wyjscie);

}  // namespace zgniotek
