// Character census: every distinct character of the input, in order of first appearance,
// with the number of its occurrences.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/kawalki.hpp"
#include "common/tabele.hpp"

namespace zgniotek {

// The census of a file in progress, fed one piece at a time.
class Spis {
 public:
  // Counts every byte of `dane`, bytes of the file that follow those counted before. A
  // character met for the first time takes the next row: there is one for every byte value.
  void policz(std::string_view dane);

  // Counts every piece that `czytnik` reads; the failure of a read that failed, which leaves
  // the count unfinished.
  Blad policzWszystko(CzytnikKawalkow& czytnik);

  // Adds `dalej`, the census of the pieces right after those counted here, as if they had
  // been counted here: the characters new here take rows in the order they first appear
  // there, while rows are free. Leaves `dalej` to be emptied.
  void dolacz(Spis& dalej);

  // Empties the census for other pieces, keeping its table of pairs: pieces that follow
  // those in which the byte values `znane` have been met, which take no row here (those
  // pieces gave them theirs), so that their first appearance here need not be looked for.
  void wyczysc(const std::bitset<256>& znane = {});

  // The byte values met.
  std::bitset<256> znane() const;

  // Puts the rows and their counts into the tables.
  void zapisz(Tabele& t);

 private:
  void dodajZnak(unsigned char bajt);
  void przeniesPary();
  std::uint64_t przeniesPary(std::size_t gorny);

  // Entries of the table of pairs of bytes: one for each two byte values.
  static constexpr std::size_t kPar = std::size_t{1} << 16;
  // Bytes of a run from which on its pairs go into the byte counts at once (16 KiB): going
  // through the table then costs at most four of its entries for each byte of the run.
  static constexpr std::size_t kDlugiCiag = std::size_t{16} << 10;
  // Bytes of a run below which, while no run has taken the table of pairs, its bytes are
  // counted one by one (4 KiB): a short text never fills half a megabyte of pairs.
  static constexpr std::size_t kBezPar = std::size_t{4} << 10;

  std::array<std::int64_t, 256> ilosc_{};  // occurrences of each byte value
  std::array<bool, 256> widziany_{};       // byte value already met
  // Every byte value met, in the order first met: the rows.
  std::array<unsigned char, 256> kolejnosc_{};
  std::size_t roznych_ = 0;          // how many
  std::vector<std::uint64_t> pary_;  // pairs not yet in the counts, kPar once used
  std::uint64_t par_ = 0;            // how many
};

// Counts every piece that `czytnik` reads into `spis` on `watki` threads: its runs of pieces
// are counted apart and joined in order, which gives the census of one thread; `przy_ciagu`
// sees each run of whole pieces as it is joined, in the file's order. Meanwhile the calling
// thread calls `czekajac()` now and then. The failure of a read that failed, which leaves the
// count unfinished.
Blad policzWszystko(Spis& spis, CzytnikKawalkow& czytnik, unsigned watki,
                    const std::function<void()>& czekajac = {},
                    const std::function<void(std::string_view)>& przy_ciagu = {});

// One line of the census listing: "97: 5\n".
std::string liniaSpisu(const Znak& znak);

}  // namespace zgniotek
