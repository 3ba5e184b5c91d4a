// Every file is read in pieces, exactly as a line read of at most 999 bytes returns them: a
// piece ends just after a line feed, after 999 bytes or at the end of the file. Only the
// bytes before the first NUL of a piece count; the rest of that piece is never looked at.
//
// The reader takes the file in large blocks and cuts the pieces itself, so a file of any
// size costs one copy of its bytes. It hands out single pieces, or runs of whole pieces
// that a phase takes at once: in a run without a NUL every byte counts, and only the
// pieces' ends matter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace zgniotek {

class PlikDoOdczytu;

// Bytes of one piece at the most: what one line read into a 1000-byte buffer returns.
constexpr std::size_t kMaksKawalka = 999;
// Bytes asked of the file at once (1 MiB); at least 1.
constexpr std::size_t kRozmiarBloku = std::size_t{1} << 20;

struct Kawalek {
  std::string_view dane;  // the whole piece, line feed included
  std::size_t dlugosc;    // bytes before its first NUL: the part every phase looks at

  std::string_view tresc() const { return dane.substr(0, dlugosc); }
};

// The piece that starts `dane`, which holds at least kMaksKawalka bytes, or all that is left
// of the file.
Kawalek nastepnyKawalek(std::string_view dane);

// Takes the first piece off `ciag`, a run of whole pieces; false when it is empty.
bool odetnijKawalek(std::string_view& ciag, Kawalek& linia);

// Whole pieces, one after the other.
struct Ciag {
  std::string_view dane;
  bool bez_nul;  // no NUL in it: every byte counts
};

// The run of whole pieces `dane`, and whether it holds a NUL.
Ciag ciagZ(std::string_view dane);

class CzytnikKawalkow {
 public:
  // Fills `dokad` with up to `ile` bytes of the file; returns how many, 0 only at its end
  // (or on a read error, which the owner of the file checks).
  using Zrodlo = std::function<std::size_t(char* dokad, std::size_t ile)>;

  explicit CzytnikKawalkow(Zrodlo zrodlo, std::size_t rozmiar_bloku = kRozmiarBloku);
  // Reads the open file `plik`; a failed read ends the pieces, and the file keeps its error.
  explicit CzytnikKawalkow(PlikDoOdczytu& plik, std::size_t rozmiar_bloku = kRozmiarBloku);

  // The next piece into `linia`; false when no byte is left. The piece stays valid until
  // the next call.
  bool nastepny(Kawalek& linia);

  // The next run of whole pieces, as many as the buffer holds (about one block); false
  // when no byte is left. The run stays valid until the next call.
  bool nastepnyCiag(Ciag& ciag);

  // The same, read straight into `dokad`, which it sizes to a block and the unfinished piece
  // before it: the run stays valid as long as `dokad` does, whatever is read next. Whether
  // it holds a NUL is left to ciagZ(), so that another thread may look.
  bool nastepnyCiag(std::vector<char>& dokad, std::string_view& dane);

 private:
  void dopelnij();
  std::string_view wczytajDo(char* bufor);
  static std::size_t dlugoscCiagu(std::string_view dane, bool koniec_pliku);

  Zrodlo zrodlo_;
  std::size_t pojemnosc_;          // one block and the longest unfinished piece carried before it
  std::vector<char> bufor_;        // room for pojemnosc_ bytes wherever a page puts them
  std::uint64_t przeczytane_ = 0;  // bytes read from the file: the next read's offset
  std::size_t poczatek_ = 0;
  std::size_t koniec_ = 0;
  bool koniec_pliku_ = false;
};

// Hands the bytes of `ciag` that count on: a run without NUL whole to `bajtom(dane)`, a run
// with a NUL piece by piece to `kawalkowi(kawalek)`. Stops, returning false, as soon as
// either does.
template <typename Kawalkowi, typename Bajtom>
bool rozdzielCiag(const Ciag& ciag, Kawalkowi&& kawalkowi, Bajtom&& bajtom) {
  if (ciag.bez_nul) {
    return bajtom(ciag.dane);
  }
  std::string_view reszta = ciag.dane;
  Kawalek linia{};
  while (odetnijKawalek(reszta, linia)) {
    if (!kawalkowi(linia)) {
      return false;
    }
  }
  return true;
}

// Hands every byte that counts to `krok(dane, caly_kawalek)`, in order: a run without NUL
// in parts of at most `najwiecej` bytes (caly_kawalek false: the pieces' ends are the
// caller's to find), a run with a NUL piece by piece, the bytes of each before its NUL
// (caly_kawalek true). Stops, returning false, as soon as `krok` does.
template <typename Krok>
bool kazdyKrok(CzytnikKawalkow& czytnik, std::size_t najwiecej, Krok&& krok) {
  Ciag ciag{};
  while (czytnik.nastepnyCiag(ciag)) {
    const bool dalej = rozdzielCiag(
        ciag, [&](const Kawalek& linia) { return krok(linia.tresc(), true); },
        [&](std::string_view reszta) {
          while (!reszta.empty()) {
            const std::string_view czesc = reszta.substr(0, najwiecej);
            reszta.remove_prefix(czesc.size());
            if (!krok(czesc, false)) {
              return false;
            }
          }
          return true;
        });
    if (!dalej) {
      return false;
    }
  }
  return true;
}

}  // namespace zgniotek
