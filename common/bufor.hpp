// Output gathered in memory and handed on a full block at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace zgniotek {

class PlikDoZapisu;

// Bytes gathered in memory before one write of an output file (1 MiB).
constexpr std::size_t kRozmiarBuforaZapisu = std::size_t{1} << 20;
// Bytes of a file that one step of encoding or decoding takes at the most (16 KiB), which
// bounds the room that step needs in the output buffer.
constexpr std::size_t kBajtowNaKrok = std::size_t{16} << 10;

// Bytes of room before the data handed to BuforZapisu::przekazStronami() (a page).
constexpr std::size_t kPrzedPrzekazem = 4096;

// A step writes at pisz() and hands back where it stopped; full blocks go to the sink.
class BuforZapisu {
 public:
  // Takes `ile` bytes at `dane`; false when they could not be written.
  using Ujscie = std::function<bool(const char* dane, std::size_t ile)>;

  // `zapas`: bytes that one step may write at the most.
  BuforZapisu(Ujscie ujscie, std::size_t zapas);
  // Writes to the file `plik`, which keeps the error of a failed write.
  BuforZapisu(PlikDoZapisu& plik, std::size_t zapas);

  // Where the next step writes; room for `zapas` bytes.
  char* pisz() { return pisz_; }
  // Takes the end of a step, which wrote at most `zapas` bytes from pisz(), and hands on the
  // block once it is full; false on a failed write.
  bool dalej(char* koniec);
  // Hands on what is left; false on a failed write.
  bool dokoncz();
  // Hands on what is gathered, then the `ile` bytes at `dane` as they are, without a copy:
  // for outputs made elsewhere in large parts. False on a failed write.
  bool przekaz(const char* dane, std::size_t ile);
  // The same in whole pages of the file: what is gathered, then the `ile` bytes at `dane` up
  // to the last page they fill, each write starting a page; the rest waits for the next. The
  // kPrzedPrzekazem bytes before `dane` are room that it may overwrite, so that what is
  // gathered goes there without a copy of the rest (where `ile` is 0, `dane` may be null).
  // False on a failed write.
  bool przekazStronami(char* dane, std::size_t ile);

 private:
  // Hands `ile` bytes to the sink, counting them.
  bool oddaj(const char* dane, std::size_t ile);
  // Starts an empty block after what has been handed on.
  void zacznijBlok();
  // Hands on the whole pages gathered and starts a block with the rest.
  bool oddajStrony();
  // Whether bytes at `dane` for the next file offset lie a few off the place of that offset
  // in a page, which the kernel copies many times slower.
  bool zaBlisko(const char* dane) const;
  // Copies the `ile` bytes at `dane` through the buffer, handing on what is gathered each
  // time it is full: all of it, or its whole pages (`stronami`).
  bool przepisz(const char* dane, std::size_t ile, bool stronami);

  // Bytes by which data may be off the place in a page of its file offset and be copied by
  // the kernel many times slower (31): przekaz() copies such data into the buffer instead.
  static constexpr std::size_t kZaBlisko = 31;

  Ujscie ujscie_;
  [[maybe_unused]] std::size_t zapas_;  // read by the assertion of dalej()
  std::vector<char> bufor_;             // a block, the room of a step and a page to place them
  char* poczatek_;                      // where the block being gathered starts
  char* pisz_;
  std::uint64_t przekazane_ = 0;  // bytes handed to the sink: the next one's file offset
};

}  // namespace zgniotek
