// The two operations of the menu, each running its phases in order.
#pragma once

#include <cstdio>

namespace zgniotek {

// Census, code construction, then writing the compressed file and the dictionary. A phase
// that fails has said why; the phases after it do not run.
void kompresuj();

// Reading the dictionary, then decoding the compressed file into the decompressed file. A
// phase that fails has said why; the decoder does not run after a failed read.
void dekompresuj();

// zgniotek --sprawdz: reads the pair as key 2 does and prints its damage on `wyjscie`, writing
// no file. Returns the exit status (decompress/fazy.hpp: kParaCala, kParaUszkodzona,
// kParyNieMoznaOdczytac).
int sprawdz(std::FILE* wyjscie);

}  // namespace zgniotek
