// The two phases of a decompression, run in this order by the menu's key 2. They take no
// arguments: they pass what they find on through the tables of the run (common/tabele.hpp).
#pragma once

namespace zgniotek {

// Reads the dictionary file into the tables. On failure it has said why on the console.
bool odczytajSlownik();

// Decodes the compressed file into the decompressed file, in place only when it is whole.
// On failure it has said why on the console and left an earlier file as it was.
bool zapiszPlik();

}  // namespace zgniotek
