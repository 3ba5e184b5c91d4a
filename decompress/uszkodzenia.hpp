// Damage in a pair of a compressed file and a dictionary: what a compression never writes and
// the decoder's rule passes over without a word. The rule stays as it is (only 0 and 1
// count, the first of two equal codes matches, digits left at the end are dropped); these
// functions only find where a pair departs from what a compression writes, so that it is
// said, each kind once, at its first place and with how many more there are.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/tabele.hpp"

namespace zgniotek {

// Where the rows of a dictionary came from: for each row, its line (from 1; the pieces of a
// line longer than a piece share it) and whether the line has the form a compression writes.
struct MiejscaWierszy {
  std::array<std::uint32_t, kMaksZnakow> linia{};
  std::array<bool, kMaksZnakow> w_postaci{};
};

// Every kind of damage a pair may have: how many places of each, and the first.
struct Uszkodzenia {
  // Dictionary lines of one kind: the first one's line, its character and its code.
  struct Wiersze {
    std::uint64_t ile = 0;
    std::uint32_t linia = 0;
    std::int32_t znak = 0;
    std::string kod;
  };
  // Dictionary rows that meet an earlier or a shorter row: the first one's line and
  // character, and the line and character of the row it meets.
  struct Pary {
    std::uint64_t ile = 0;
    std::uint32_t linia = 0;
    std::int32_t znak = 0;
    std::string kod;
    std::uint32_t linia_innego = 0;
    std::int32_t znak_innego = 0;
    std::string kod_innego;
  };
  Wiersze bez_postaci;  // lines not of a compression's form (with a code, else bez_kodu)
  Wiersze bez_kodu;     // rows without a code, where the dictionary has more than one
  Pary dwa_razy;        // a character of an earlier row again
  Pary zasloniete;      // a code that never matches: an earlier row's, or one begins it
  // Bytes of the compressed file other than 0, 1 and line ends: the first one's line and
  // column (from 1, in bytes) and the byte.
  struct Obce {
    std::uint64_t ile = 0;
    std::uint64_t wiersz = 0;
    std::uint64_t kolumna = 0;
    unsigned char bajt = 0;

    bool operator==(const Obce&) const = default;
  } obce;
  // Digits at the end of the compressed file that complete no code: how many and the line
  // of the first.
  struct Reszta {
    std::uint64_t cyfr = 0;
    std::uint64_t wiersz = 0;

    bool operator==(const Reszta&) const = default;
  } reszta;

  bool sa() const {
    return bez_postaci.ile + bez_kodu.ile + dwa_razy.ile + zasloniete.ile + obce.ile +
               reszta.cyfr !=
           0;
  }
};

// For each of the rows 0 to t.ilosc_znakow - 1 of `t` with a code, the row whose code takes
// its digits first, so that it never matches: the shortest code it begins with, of another
// row, or of an earlier row where the two are equal; of rows with that code, the first.
// kZadenWiersz where none does, and for rows without a code. One walk through the codes in
// sorted order, in time linear in their length but for the sort.
constexpr std::int32_t kZadenWiersz = -1;
std::array<std::int32_t, kMaksZnakow> zaslaniajace(const Tabele& t);

// The damage of the dictionary whose rows 0 to t.ilosc_znakow - 1 are in `t`, read from the
// lines `miejsca` gives. A single row without a code is no damage: earlier versions wrote
// one for a text of one character.
Uszkodzenia uszkodzeniaSlownika(const Tabele& t, const MiejscaWierszy& miejsca);

// Follows the compressed file as it is decoded, part after part in the file's order, to find
// its bytes other than 0, 1 and line ends and the line where the digits left at its end begin.
class SladyPliku {
 public:
  // The next part `dane` of the file. `cyfr`: how many of its bytes are 0 or 1. `tylko_lf`:
  // every other one is a line feed, as the packing of its bits saw; where that is known the
  // part is not looked at again but for its last line feed. `zebrane`: the decoder's
  // accumulator after the part.
  void dodaj(std::string_view dane, std::uint64_t cyfr, bool tylko_lf, std::uint64_t zebrane);

  // Its findings into `u`.
  void dopisz(Uszkodzenia& u) const;

 private:
  std::uint64_t wiersz_ = 1;   // the line of the next byte
  std::uint64_t kolumna_ = 1;  // its column
  Uszkodzenia::Obce obce_;
  Uszkodzenia::Reszta reszta_;
};

// The lines that say the damage `u`, one for each kind found, in plain ASCII Polish; none
// for a sound pair.
std::vector<std::string> opisUszkodzen(const Uszkodzenia& u);

// A character as the lines name it: "znak 'a'", "spacja", "znak konca wiersza", "bajt 0xC5".
std::string nazwaZnaku(std::int32_t wartosc);

}  // namespace zgniotek
