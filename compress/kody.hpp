// Code construction: one prefix code per row, by joining the two lightest groups round
// after round. Ties and the choice of which side gets 0 follow the groups' positions, so the
// same counts always give the same codes.
#pragma once

#include <cstdint>
#include <string>

#include "common/tabele.hpp"

namespace zgniotek {

// Reverses a terminated string in place.
void reverse_string(char* str);

// Builds the code of every row in use from the rows' counts, using the group tables as its
// working state. A lone row gets the code 0, so that each of its characters still leaves a
// mark in the compressed file.
void utworzKody(Tabele& t);

// One line of the code listing: "98: 100\n".
std::string liniaKodu(std::int32_t wartosc, const char* kod);

}  // namespace zgniotek
