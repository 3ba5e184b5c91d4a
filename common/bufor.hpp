// Output gathered in memory and handed on a full block at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "common/bajty.hpp"
#include "common/blad.hpp"

namespace zgniotek {

class PlikDoZapisu;

// Bytes gathered in memory before one write of an output file (1 MiB).
constexpr std::size_t kRozmiarBuforaZapisu = std::size_t{1} << 20;
// Bytes of a file that one step of encoding or decoding takes at the most (16 KiB), which
// bounds the room that step needs in the output buffer.
constexpr std::size_t kBajtowNaKrok = std::size_t{16} << 10;

// The file offsets, a multiple of which ends each write of BuforZapisu::przekazWyrownane()
// (256 KiB). The page cache keeps a file so written in pieces of that size, which the kernel
// fills and sends to the disk much faster than the small pieces that writes beginning and
// ending anywhere leave: on Linux 6.18 and ext4, 290 MB in writes of 400000 bytes took 70 ms
// with writeback started as they went, and 55 ms ending at multiples of 256 KiB (64 KiB: 65).
constexpr std::size_t kWyrownanieZapisu = std::size_t{256} << 10;

// A step writes at pisz() and hands back where it stopped; full blocks go to the sink. Parts
// made elsewhere may follow steps; steps follow a part once dokoncz() or przejmijReszte() has
// taken its rest.
class BuforZapisu {
 public:
  // Takes the bytes of `pierwsze`, then those of `drugie`, in one write; what failed where
  // they could not be written.
  using Ujscie = std::function<Blad(std::string_view pierwsze, std::string_view drugie)>;

  // `zapas`: bytes that one step may write at the most.
  BuforZapisu(Ujscie ujscie, std::size_t zapas);
  // Writes to the file `plik`.
  BuforZapisu(PlikDoZapisu& plik, std::size_t zapas);

  // Where the next step writes; room for `zapas` bytes.
  char* pisz() { return pisz_; }
  // Takes the end of a step, which wrote at most `zapas` bytes from pisz(), and hands on the
  // block once it is full; the failure of a write that failed.
  Blad dalej(char* koniec);
  // Hands on what is left; the failure of a write that failed.
  Blad dokoncz();
  // The `ile` bytes at `dane` in writes that end where the file offset is a multiple of
  // kWyrownanieZapisu: what waits and the bytes up to the last such place they reach, in one
  // write. Their rest waits where it is, without a copy, so the bytes must stay as they are
  // until the next call of przekazWyrownane() or dokoncz(). Bytes that reach no such place,
  // or lie a few off the place of their offset in a page, are copied into the buffer instead.
  // The failure of a write that failed.
  Blad przekazWyrownane(const char* dane, std::size_t ile);
  // Does here the sink's work that can go beside its writes: for a file, starting the writing
  // to the disk of what it was given. Any thread may call it while another hands bytes on,
  // to take that work off the writing thread.
  void obok() const {
    if (obok_) {
      obok_();
    }
  }
  // Takes the rest of the last part handed to przekazWyrownane() into the buffer, so that the
  // part's own bytes may go: after the last part, and before steps write again.
  void przejmijReszte();

 private:
  // Hands the bytes of both to the sink in one write, counting them.
  Blad oddaj(std::string_view pierwsze, std::string_view drugie = {});
  // Starts an empty block after what has been handed on.
  void zacznijBlok();
  // The bytes waiting to be written: the rest of the last part handed on, or what the block
  // gathered (never both).
  std::string_view czekajace() const;
  // Hands on what is gathered up to the last multiple of kWyrownanieZapisu it reaches, and
  // starts a block with the rest.
  Blad oddajWyrownane();
  // Whether bytes at `dane` for the file offset `od` lie a few off the place of that offset
  // in a page, which the kernel copies many times slower.
  static bool zaBlisko(const char* dane, std::uint64_t od);

 public:
  // Bytes by which data may be off the place in a page of its file offset and be copied by
  // the kernel many times slower (31): przekazWyrownane() copies such data into the buffer.
  static constexpr std::size_t kZaBlisko = 31;

 private:
  // Copies the `ile` bytes at `dane` through the buffer, after what waits, handing on what
  // is gathered as oddajWyrownane() does each time the block is full.
  Blad przepisz(const char* dane, std::size_t ile);

  Ujscie ujscie_;
  std::function<void()> obok_;          // the sink's work beside its writes, if any
  [[maybe_unused]] std::size_t zapas_;  // read by the assertion of dalej()
  Bajty bufor_;                         // a block, the room of a step and a page to place them
  char* poczatek_;                      // where the block being gathered starts
  char* pisz_;
  std::uint64_t przekazane_ = 0;  // bytes handed to the sink: the next one's file offset
  // The rest of the last part given to przekazWyrownane(), where it is; the block is empty
  // meanwhile.
  std::string_view reszta_;
};

// Room for a slot's results that only grows and is never filled ahead: what the system
// gives and no result has written yet takes no memory, so a slot sized for the worst case
// takes what its longest results take.
class MiejsceWynikow {
 public:
  char* dane() { return dane_.get(); }
  // Room for `ile` bytes at least, the first `zachowane` kept.
  char* zapewnij(std::size_t ile, std::size_t zachowane = 0);

 private:
  std::unique_ptr<char[]> dane_;
  std::size_t rozmiar_ = 0;
};

// The room a slot's results go to, and the one of its results before: the rest of those
// handed to BuforZapisu::przekazWyrownane() waits there until the next slot's are handed on,
// while the slot fills this one.
class WynikiNaPrzemian {
 public:
  // Turns to the other room, for the slot's next results.
  void nastepne() { ktory_ ^= 1U; }
  MiejsceWynikow& biezace() { return miejsca_[ktory_]; }

 private:
  std::array<MiejsceWynikow, 2> miejsca_;
  unsigned ktory_ = 0;
};

}  // namespace zgniotek
