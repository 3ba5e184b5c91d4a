// Decoding the compressed file with the rows read from the dictionary.
//
// The 0s and 1s of the compressed file gather in the accumulator, `slowo`; every other byte
// adds nothing. After each byte the rows are compared with the accumulator in row order, and
// each row whose code equals it at that moment writes its character and empties it, so the
// rows after a match meet an empty accumulator. Therefore:
// - of rows with the same code, only the first ever matches;
// - a code with a shorter code of an earlier or later row as its prefix never matches;
// - a row with an empty code writes its character after every byte that leaves the
//   accumulator empty: one that added nothing to an empty accumulator, or one that completed
//   the code of an earlier row;
// - code characters left at the end of the file are dropped.
//
// The decoder gets the same result without comparing strings: the codes form a binary trie
// whose nodes know the first row that ends there, and a table looks up kBityTablicy bits at
// once from the start of a code, for the codes of one or more characters.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/bufor.hpp"
#include "common/kawalki.hpp"
#include "common/tabele.hpp"
#include "decompress/uszkodzenia.hpp"

namespace zgniotek {

// Code bits looked up at once from the start of a code (a table of 16384 entries of 8 bytes,
// 128 KiB, which the second-level cache holds; measured faster than 12 bits in the first).
constexpr int kBityTablicy = 14;
// Characters that one look-up writes at the most (1 to 6).
constexpr int kZnakowNaSkok = 6;
// Characters that one look-up of four bytes writes at the most (3).
constexpr unsigned kZnakowKrotkiego = 3;
// Bytes that a look-up may write past the characters it keeps.
constexpr std::size_t kNadmiarSkoku = 8;
// Bytes of the compressed file that one step decodes where each byte writes one character
// at the most (256 KiB, half a run of kBajtowPorcji): longer steps end fewer streams, whose
// last bits are decoded one stream at a time; 64 KiB took 7% longer. Other dictionaries,
// which may write up to kMaksZnakow bytes for a byte, take kBajtowNaKrok.
constexpr std::size_t kBajtowNaKrokBitami = std::size_t{256} << 10;

// The rows of a dictionary made ready for decoding: built once and then only read, so that
// any number of decoders may share it.
class TablicaDekodowania {
 public:
  // Takes the rows 0 to t.ilosc_znakow - 1 of the symbol and code tables.
  explicit TablicaDekodowania(const Tabele& t);

  // The accumulator as its node of the trie and its length.
  struct Slowo {
    std::int32_t wezel;
    std::int32_t dlugosc;
  };
  // The empty accumulator.
  static constexpr Slowo kPuste{0, 0};

  // Bytes that one byte of the compressed file can write at the most (1 to kMaksZnakow).
  std::size_t najwiecejNaBajt() const { return najwiecej_na_bajt_; }
  // Room in the output that `ile` bytes of the compressed file need.
  std::size_t najwiecejNa(std::size_t ile) const {
    return ile * najwiecej_na_bajt_ + kNadmiarSkoku;
  }
  // Bytes of the compressed file that one step of dekodujWszystko() takes at the most.
  std::size_t bajtowNaKrok() const { return puste_kody_ ? kBajtowNaKrok : kBajtowNaKrokBitami; }
  // Room in the output buffer that one step of dekodujWszystko() needs.
  std::size_t najwiecejNaKrok() const { return najwiecejNa(bajtowNaKrok()); }

  // Whether a row has an empty code: then a byte may write several characters, or one that
  // is no code character may write, and only the rule itself decodes.
  bool pusteKody() const { return puste_kody_; }

  // Row number results of krok().
  static constexpr std::int32_t kBrak = -1;           // no row matches
  static constexpr std::int32_t kPrzepelnienie = -2;  // the accumulator holds kMaksKodu characters

  // Adds one code character to the accumulator. Returns the row it completes, which empties
  // the accumulator, kBrak when none, or kPrzepelnienie when the accumulator has no room.
  std::int32_t krok(Slowo& slowo, int bit) const {
    if (slowo.dlugosc == kMaksKodu) {
      return kPrzepelnienie;
    }
    slowo.wezel =
        wezly_[static_cast<std::size_t>(slowo.wezel)].dzieci[static_cast<std::size_t>(bit)];
    ++slowo.dlugosc;
    const std::int32_t wiersz = wezly_[static_cast<std::size_t>(slowo.wezel)].wiersz;
    if (wiersz != kBrak) {
      slowo = kPuste;
    }
    return wiersz;
  }
  // What a match of row `wiersz` writes: its character, then those of the empty codes after it.
  const std::string& wyjscie(std::int32_t wiersz) const {
    return wyjscia_[static_cast<std::size_t>(wiersz)];
  }
  // What a byte that leaves the accumulator empty writes.
  const std::string& poPustym() const { return po_pustym_; }

  // The look-ups, without empty codes only: for each value of kBityTablicy bits, the first
  // bit the lowest, what those bits come to from an empty accumulator, as one number whose
  // lowest byte is the first: the characters of the codes they complete (kZnakowNaSkok
  // bytes), then how many (0 when no code ends within them), then the bits up to the end of
  // the last of those codes. Written whole, kNadmiarSkoku bytes, by every look-up.
  const std::uint64_t* skoki() const { return skoki_.data(); }
  // The same look-ups in four bytes each, where none completes more than kZnakowKrotkiego
  // codes (every code of four bits or more): half the cache, and measured an eighth faster to
  // decode with; nullptr where some look-up completes more. The characters from the lowest
  // byte, then in the top byte how many and the bits, as ileZnakowKrotkiego() and
  // ileBitowKrotkiego() take them.
  const std::uint32_t* krotkieSkoki() const {
    return krotkie_skoki_.empty() ? nullptr : krotkie_skoki_.data();
  }
  // For a look-up that completes no code: the accumulator its bits leave.
  Slowo cel(std::size_t bity) const { return {cele_[bity], kBityTablicy}; }

  // A look-up's entry as one number: how many characters it writes, 0 when no code ends
  // within its bits, and the bits up to the end of the last of their codes.
  static_assert(kZnakowNaSkok == 6 && kNadmiarSkoku == 8, "bytes 6 and 7 of an entry");
  static unsigned ileZnakow(std::uint64_t skok) { return static_cast<unsigned>(skok >> 48) & 0xFF; }
  static unsigned ileBitow(std::uint64_t skok) { return static_cast<unsigned>(skok >> 56); }
  static unsigned ileZnakowKrotkiego(std::uint32_t skok) { return (skok >> 24) & 3; }
  static unsigned ileBitowKrotkiego(std::uint32_t skok) { return skok >> 26; }

 private:
  struct Wezel {
    std::array<std::int32_t, 2> dzieci;  // the node after a 0 and after a 1
    std::int32_t wiersz;                 // first row whose code ends here, or kBrak
  };
  // The first code within a value of kBityTablicy bits.
  struct Pierwszy {
    std::int32_t znak;     // its row's character as a byte, or kBrak where none
    std::int32_t dlugosc;  // its length
  };
  // A first code kept in a look-up's place until the look-up replaces it.
  static std::uint64_t zapisany(Pierwszy pierwszy) {
    return std::bit_cast<std::uint64_t>(pierwszy);
  }

  std::int32_t dodajKod(const char* kod);
  void pierwszeKody();
  std::uint64_t skok(std::size_t bity) const;

  std::vector<Wezel> wezly_;
  std::vector<std::uint64_t> skoki_;
  std::vector<std::uint32_t> krotkie_skoki_;
  std::vector<std::int32_t> cele_;
  std::array<std::string, kMaksZnakow> wyjscia_{};
  std::string po_pustym_;
  bool puste_kody_ = false;
  std::size_t najwiecej_na_bajt_ = 1;
};

// Decodes one compressed file, part after part, with a table that outlives it.
class Dekoder {
 public:
  explicit Dekoder(const TablicaDekodowania& tablica);
  Dekoder(TablicaDekodowania&&) = delete;  // a temporary table would be gone
  ~Dekoder();
  Dekoder(const Dekoder&) = delete;
  Dekoder& operator=(const Dekoder&) = delete;

  const TablicaDekodowania& tablica() const { return tablica_; }

  // Decodes the bytes `tresc` of the compressed file, the accumulator going on from the
  // bytes before them. Writes at `wyjscie`, which has room for
  // tablica().najwiecejNa(tresc.size()) bytes, and returns the end; nullptr when a code
  // character would be the (kMaksKodu + 1)-th in the accumulator: no code is that long, so
  // the compressed file does not belong to the dictionary.
  char* dekoduj(std::string_view tresc, char* wyjscie);

  // Code characters in the accumulator, waiting for a match.
  int zebrane() const { return slowo_.dlugosc; }
  // Of the bytes of the last dekoduj(): how many were code characters, and whether any other
  // was not a line feed.
  std::uint64_t cyfr() const { return cyfr_; }
  bool inne() const { return inne_; }
  // The accumulator, and setting it: where decoding goes on from.
  TablicaDekodowania::Slowo stan() const { return slowo_; }
  void zacznijOd(TablicaDekodowania::Slowo slowo) { slowo_ = slowo; }

 private:
  struct Zapas;

  char* dekodujBajtami(std::string_view tresc, char* wyjscie);
  char* dekodujBity(std::string_view tresc, char* wyjscie);

  const TablicaDekodowania& tablica_;
  TablicaDekodowania::Slowo slowo_ = TablicaDekodowania::kPuste;
  std::uint64_t cyfr_ = 0;
  bool inne_ = false;
  std::unique_ptr<Zapas> zapas_;  // the bitwise decoding's working room, made on first use
};

// How decoding a whole compressed file ended.
enum class Dekodowanie {
  gotowe,       // every byte decoded
  nie_pasuje,   // the accumulator overflowed: the file does not belong to the dictionary
  blad_zapisu,  // the output buffer could not write (`blad`)
  blad_odczytu  // a read of the compressed file failed (`blad`)
};

// How decoding a whole compressed file ended, and the traces of its damage (complete where
// it ended `gotowe`).
struct WynikDekodowania {
  Dekodowanie koniec;
  SladyPliku slady;
  Blad blad;  // the write or the read that failed
};

// Decodes every piece that `czytnik` reads into `bufor`, which has room for
// dekoder.tablica().najwiecejNaKrok() bytes a step. The buffer's rest is the caller's to
// write.
WynikDekodowania dekodujWszystko(CzytnikKawalkow& czytnik, Dekoder& dekoder, BuforZapisu& bufor);

// The same on `watki` threads, with the same bytes and the same outcome: the runs of pieces
// that `czytnik` gives are decoded side by side, each from an empty accumulator, and handed
// on in order (one thread decodes them here the same way, slot by slot); a run whose run before did
// not end with an empty accumulator (a line feed inside a code, in an edited file) is decoded again
// from that accumulator. A dictionary with empty codes, where one byte may write kMaksZnakow, is
// decoded on one thread. `bufor` has room for tablica.najwiecejNaKrok() bytes a step. Meanwhile the
// calling thread calls `czekajac()` now and then.
WynikDekodowania dekodujWszystko(CzytnikKawalkow& czytnik, const TablicaDekodowania& tablica,
                                 unsigned watki, BuforZapisu& bufor,
                                 const std::function<void()>& czekajac = {});

}  // namespace zgniotek
