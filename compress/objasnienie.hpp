// The code explained for a learner: a table of every row's character, count, share and code
// with the totals that say how good the code is, the construction round by round, and the
// code tree drawn as text and as an SVG picture. All four are made from the tables a census
// and the code construction leave; none writes a file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/tabele.hpp"

namespace zgniotek {

// Columns of the table at the most (80): it fits a terminal.
constexpr std::size_t kSzerokoscTabeli = 80;

// For each byte value, the first character of valid UTF-8 in a text that it is a byte of,
// fed with the text's bytes in order, in parts of any length.
class ZnakiUtf8 {
 public:
  void dodaj(std::string_view bajty);

  struct Znak {
    std::string znak;  // the first character's bytes; empty when the byte was in none
    int miejsce = 0;   // which of its bytes it is, from 1
    // Every character it is that byte of, at that place, in the order met, the first first;
    // kMaksZnakowBajtu of them at the most.
    std::vector<std::string> wszystkie;
  };
  // Characters kept for one byte at the most (16): more than a row can show.
  static constexpr std::size_t kMaksZnakowBajtu = 16;
  const Znak& dla(unsigned char bajt) const { return znaki_[bajt]; }

 private:
  void zakoncz();

  std::array<Znak, 256> znaki_{};
  std::string sekwencja_;     // the bytes of the character under way
  std::size_t potrzeba_ = 0;  // how many it has in all
};

// How the table and the tree show the byte `bajt`: printable ASCII as itself; the space,
// line feed, carriage return, tab and NUL by name; a byte of UTF-8 characters of the text as
// those characters, as many as fit six columns ("+" where more are left out), and its place
// in them ("ą 1/2", "łńś 1/2"); any other in hex ("0xE9").
std::string pokazZnak(unsigned char bajt, const ZnakiUtf8& utf8);

// The table of the rows of `t` (counts and codes), in row order, and its totals; `kawalkow`
// is the number of pieces of the text, each of which ends a line of the compressed file.
std::string tabelaKodow(const Tabele& t, const ZnakiUtf8& utf8, std::uint64_t kawalkow);

// The construction of the codes of the rows of `t` (a census, its codes not yet made), round
// by round: every live group's weight, the two lightest in brackets, the two joined, which
// gets 0 and which 1 by their positions, and the new group; then the codes as key 1 lists
// them, and where that is longer than a screen, how to page it. Lines of at most
// kSzerokoscTabeli columns: long lists go on in the next lines, which name the place of
// their first group.
std::string krokiKodow(const Tabele& t, const ZnakiUtf8& utf8);

// The code tree of the rows of `t`: each inner node with its weight, the 0 branch before the
// 1 branch, each leaf with its character, its count and its code.
std::string drzewoKodow(const Tabele& t, const ZnakiUtf8& utf8);

// The code tree of the rows of `t` as a self-contained SVG picture: each inner node with its
// weight, the branches marked 0 and 1, each leaf with its character (as pokazZnak() shows
// it), its count and its code, the leaves side by side in code order; as wide as the leaves
// need, for a browser to scroll.
std::string drzewoSvg(const Tabele& t, const ZnakiUtf8& utf8);

}  // namespace zgniotek
