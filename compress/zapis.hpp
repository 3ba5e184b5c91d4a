// Writing the compressed file and the dictionary.
//
// Compressed file: for each piece of the input, the codes of its characters one after the
// other, then a line feed that only separates pieces. Dictionary: the line of each row
// (common/wiersz_slownika.hpp), in row order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/bufor.hpp"
#include "common/kawalki.hpp"
#include "common/tabele.hpp"

namespace zgniotek {

// Code characters copied as one block whatever the code's length (8).
constexpr std::size_t kBlokKodu = 8;
// Code characters kept in the table itself (16, at least kBlokKodu); a longer code is copied
// from its row by its length.
constexpr std::size_t kKrotkiKod = 16;

// The code of every byte value, looked up directly: bytes without a row have an empty code
// and write nothing. Points into the code table, which must outlive it.
class TablicaKodow {
 public:
  explicit TablicaKodow(const Tabele& t);
  // Its entries point into the table itself.
  TablicaKodow(const TablicaKodow&) = delete;
  TablicaKodow& operator=(const TablicaKodow&) = delete;

  // Writes the codes of `dane`, bytes of the file, and a line feed after each piece that
  // ends in them, the pieces cut as a reader cuts them. `w_kawalku` is the length of the
  // unfinished piece before them, and after them. `wyjscie` has room for
  // najwiecejNa(dane.size()) bytes; returns the end. Adds the bytes that have no row, and
  // so write nothing, to `bez_wiersza`.
  char* zakoduj(std::string_view dane, std::size_t& w_kawalku, char* wyjscie,
                std::int64_t& bez_wiersza) const;

  // Bytes that `ile` bytes of the file can take at the most.
  std::size_t najwiecejNa(std::size_t ile) const;
  // Characters of the longest code.
  std::size_t najdluzszyKod() const { return najdluzszy_; }

 private:
  struct Wpis {
    const char* kod;  // never null: an empty code points to ""
    std::size_t dlugosc;
  };
  // The length less one of an entry whose code is empty: a byte without a row.
  static constexpr std::uint16_t kBezWiersza = UINT16_MAX;

  char* kopiuj(unsigned char bajt, char* wyjscie, bool& brak) const;
  char* kopiujKody(std::string_view bajty, char* wyjscie, std::int64_t& bez_wiersza) const;
  std::int64_t policzBezWiersza(std::string_view bajty) const;

  std::array<Wpis, 256> wpisy_{};  // the line feed's followed by the line feed ending its piece
  // What every copy reads, apart, so that a byte indexes each directly.
  std::array<std::array<char, kBlokKodu>, 256> poczatki_{};             // the first characters
  std::array<std::array<char, kKrotkiKod - kBlokKodu>, 256> dalsze_{};  // and the next ones
  std::array<std::uint16_t, 256> dlugosci_{};  // lengths less one, at most kMaksKodu; kBezWiersza
  std::string kod_konca_;                      // the line feed's code and a line feed
  std::size_t najdluzszy_ = 0;
  bool koniec_bez_wiersza_ = true;  // the line feed has no row (its entry still ends a piece)
};

// Bytes of the input in one run of pieces encoded apart, at the most (128 KiB): its codes,
// about five times as many, wait in memory until their turn to be written.
constexpr std::size_t kBajtowPorcjiKodowania = std::size_t{128} << 10;
// Bytes the codes of one such run may take at the most (2 MiB): with long codes the runs
// are shorter, so that the slots of all threads stay within a few tens of megabytes.
constexpr std::size_t kWyjsciaPorcjiKodowania = std::size_t{2} << 20;

// Threads that encode at the most (4): the writes of the codes go one at a time, a few
// threads encode as fast as those go, and more only crowd the memory that the writes need.
constexpr unsigned kMaksWatkowKodowania = 4;

// The bytes of input in one run encoded apart with the codes `kody`.
std::size_t bajtowPorcjiKodowania(const TablicaKodow& kody);

// How encoding a whole input ended: every piece encoded, or it stopped where the buffer
// could not write or a read failed.
enum class Kodowanie { gotowe, blad_zapisu, blad_odczytu };
struct WynikKodowania {
  Kodowanie koniec;
  Blad blad;  // the write or the read that failed
};

// Encodes every piece that `czytnik` reads, in runs of bajtowPorcjiKodowania(kody) bytes,
// into `bufor`, which has room for najwiecejNaKrok(kody) bytes a step, and says how it
// ended. The buffer's rest is the caller's to write. Adds the bytes that have no
// row (an input that changed since its census) to `bez_wiersza`. On `watki` threads, each
// with a slot of its own, the runs are encoded side by side and handed to `bufor` in order;
// one thread encodes them here the same way, slot by slot. Meanwhile the calling thread calls
// `czekajac()` now and then.
WynikKodowania zakodujWszystko(CzytnikKawalkow& czytnik, const TablicaKodow& kody, unsigned watki,
                               BuforZapisu& bufor, std::int64_t& bez_wiersza,
                               const std::function<void()>& czekajac = {});

// Room in the output buffer that one step of zakodujWszystko() needs.
std::size_t najwiecejNaKrok(const TablicaKodow& kody);

// The whole dictionary: the lines of the rows in use, in row order.
std::string tekstSlownika(const Tabele& t);

}  // namespace zgniotek
