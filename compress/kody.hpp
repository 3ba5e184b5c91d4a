// Code construction: one prefix code per row, by joining the two lightest groups round
// after round. Ties and the choice of which side gets 0 follow the groups' positions, so the
// same counts always give the same codes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/tabele.hpp"

namespace zgniotek {

// Reverses a terminated string in place.
void reverse_string(char* str);

// One round of the construction, as it was taken: the live groups' weights before it, by
// position; the two lightest picked (`pierwsza` first, the lower-positioned on ties); the
// lower-positioned (`n1`, which gets 0) and the higher (`n2`, which gets 1) with the rows in
// each; the merged group keeps position n1.
struct RundaKodow {
  std::vector<std::int64_t> wagi;
  int pierwsza;
  int druga;
  int n1;
  int n2;
  std::vector<int> wiersze_n1;
  std::vector<int> wiersze_n2;
};

// Builds the code of every row in use from the rows' counts, using the group tables as its
// working state. A lone row gets the code 0, so that each of its characters still leaves a
// mark in the compressed file. `po_rundzie`, where given, sees each round as it is taken.
void utworzKody(Tabele& t, const std::function<void(const RundaKodow&)>& po_rundzie = {});

// One line of the code listing: "98: 100\n".
std::string liniaKodu(std::int32_t wartosc, const char* kod);

}  // namespace zgniotek
