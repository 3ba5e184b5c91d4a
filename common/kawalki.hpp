// Every file is read in pieces, exactly as a line read of at most 999 bytes returns them: a
// piece ends just after a line feed, after 999 bytes or at the end of the file. Every byte of
// a piece counts, a NUL like any other.
//
// The reader takes the file in large blocks and cuts the pieces itself, so a file of any
// size costs one copy of its bytes. It hands out single pieces, or runs of whole pieces
// that a phase takes at once, where only the pieces' ends matter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "common/bajty.hpp"
#include "common/blad.hpp"

namespace zgniotek {

class PlikDoOdczytu;

// Bytes of one piece at the most: what one line read into a 1000-byte buffer returns.
constexpr std::size_t kMaksKawalka = 999;
// Bytes asked of the file at once (1 MiB); at least 1.
constexpr std::size_t kRozmiarBloku = std::size_t{1} << 20;

struct Kawalek {
  std::string_view dane;  // the whole piece, line feed included
};

// The piece that starts `dane`, which holds at least kMaksKawalka bytes, or all that is left
// of the file.
Kawalek nastepnyKawalek(std::string_view dane);

// Takes the first piece off `ciag`, a run of whole pieces; false when it is empty.
bool odetnijKawalek(std::string_view& ciag, Kawalek& linia);

// A block of a file read into a slot's buffer, the run of whole pieces in it taken in turn.
struct Blok {
  Bajty bufor;
  std::uint64_t numer = 0;      // 0 for the first block of the file
  std::uint64_t od = 0;         // the file offset of its first byte read
  std::size_t przeczytane = 0;  // bytes read from there, at bufor's `poczatek`
  std::size_t poczatek = 0;
  Blad blad;  // the read that failed after those bytes
};

class CzytnikKawalkow {
 public:
  // Fills `dokad` with up to `ile` bytes of the file; returns how many, 0 only at its end,
  // with the failure of a read that failed.
  using Zrodlo = std::function<ZBledem<std::size_t>(char* dokad, std::size_t ile)>;

  // Fills `dokad` with up to `ile` bytes of the file from its offset `od`, with all of them
  // unless the file ends first or a read fails, whose failure comes with them: returns how
  // many. The first `powtorzone` of them were read before, with another block. Called on
  // several threads at once.
  using ZrodloOd = std::function<ZBledem<std::size_t>(std::uint64_t od, char* dokad,
                                                      std::size_t ile, std::size_t powtorzone)>;

  explicit CzytnikKawalkow(Zrodlo zrodlo, std::size_t rozmiar_bloku = kRozmiarBloku);
  // A file that can be read at any offset: its blocks are read on several threads at once.
  CzytnikKawalkow(ZrodloOd zrodlo, std::size_t rozmiar_bloku);
  // Reads the open file `plik`, at any offset where it can be.
  explicit CzytnikKawalkow(PlikDoOdczytu& plik, std::size_t rozmiar_bloku = kRozmiarBloku);
  ~CzytnikKawalkow();
  CzytnikKawalkow(CzytnikKawalkow&&) noexcept;
  CzytnikKawalkow& operator=(CzytnikKawalkow&&) noexcept;

  // From here on a checksum (XXH3, 64 bits) is kept of every byte the reader hands out, in
  // the order of the file, whichever way it hands them out; suma() is that of all so far.
  // Two reads of one file that give different bytes give different sums, but for a chance
  // of one in 2^64.
  void sumuj();
  std::uint64_t suma() const;

  // The read that failed: from then on the reader hands out nothing more, and its last
  // false is no end of the file. Nothing while every read has succeeded.
  const Blad& blad() const { return blad_; }

  // The next piece into `linia`; false when no byte is left, or a read failed (blad()). The
  // piece stays valid until the next call.
  bool nastepny(Kawalek& linia);

  // The next run of whole pieces, as many as the buffer holds (about one block); false
  // when no byte is left, or a read failed. The run stays valid until the next call.
  bool nastepnyCiag(std::string_view& dane);

  // The same, read straight into `dokad`, which it sizes to a block and the unfinished piece
  // before it: the run stays valid as long as `dokad` does, whatever is read next.
  bool nastepnyCiag(Bajty& dokad, std::string_view& dane);

  // Blocks of a file read by several threads, each block's run taken in turn; a reader
  // gives either blocks or pieces and runs. czytajBlok() reads the block `numer` into
  // `blok`, on any thread while others read theirs: of a file that can be read at any
  // offset, the block and the bytes before it that the run may start with; of any other,
  // nothing. wezBlok(), called for the blocks in turn, each after its czytajBlok(), puts the
  // next run into `dane`: in the block's buffer, valid as long as that is, the whole pieces
  // that end in the block, starting where the run before ended; false when no byte is left,
  // or the block's read failed.
  void czytajBlok(std::uint64_t numer, Blok& blok) const;
  bool wezBlok(Blok& blok, std::string_view& dane);

 private:
  struct Suma;

  void dopelnij();
  std::string_view wczytajDo(char* bufor);
  void dodajDoSumy(std::string_view dane);
  static std::size_t dlugoscCiagu(std::string_view dane, bool koniec_pliku);

  Zrodlo zrodlo_;
  ZrodloOd zrodlo_od_;             // empty where the file is read only in turn
  std::size_t blok_;               // bytes of a block
  std::size_t pojemnosc_;          // one block and the longest unfinished piece carried before it
  Bajty bufor_;                    // room for pojemnosc_ bytes wherever a page puts them
  std::uint64_t przeczytane_ = 0;  // bytes read from the file: the next read's offset
  std::size_t poczatek_ = 0;
  std::size_t koniec_ = 0;
  bool koniec_pliku_ = false;
  std::uint64_t ciecie_ = 0;    // the file offset where the blocks' runs have got to
  std::unique_ptr<Suma> suma_;  // the checksum's state, once sumuj() is called
  Blad blad_;
};

// Hands every run of whole pieces that `czytnik` reads to `krok(dane)`, in parts of at most
// `najwiecej` bytes, in order: the pieces' ends are the caller's to find. Stops, returning
// false, as soon as `krok` does; a failed read ends it too, with czytnik.blad().
template <typename Krok>
bool kazdyKrok(CzytnikKawalkow& czytnik, std::size_t najwiecej, Krok&& krok) {
  std::string_view ciag;
  while (czytnik.nastepnyCiag(ciag)) {
    while (!ciag.empty()) {
      const std::string_view czesc = ciag.substr(0, najwiecej);
      ciag.remove_prefix(czesc.size());
      if (!krok(czesc)) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace zgniotek
