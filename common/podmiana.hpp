// The replacement of a set of output files as one. Each new file, written in full under a
// temporary name beside its target, is put in place one undoable step at a time, and each
// step is recorded in a slot where an ending signal's handler finds it whole: either every
// target ends with its new file, on the disk, or each holds its earlier file again. The calls
// on names go through NazwyPlikow, the system's or a test's. Nothing here prints: the result
// says what happened to each file, for the caller to report.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/blad.hpp"

namespace zgniotek {

// The calls on names that a replacement makes, as the system layer's of the same names
// (common/system.hpp) make them, each returning what failed: the system's, as a part of the
// file objects' calls (common/system_plikow.hpp), or a test's.
// Those a signal handler makes are noexcept.
class NazwyPlikow {
 public:
  virtual ZBledem<bool> istnieje(const char* nazwa) = 0;
  virtual Blad zamien(const char* a, const char* b) noexcept = 0;
  virtual Blad przenies(const char* z, const char* na) noexcept = 0;
  virtual Blad usun(const char* nazwa) noexcept = 0;
  virtual Blad utworzPusty(std::string& wzor) = 0;
  virtual Blad utrwalKatalog(const char* sciezka) = 0;
  // What tells the file under `nazwa` (links not followed) from every other, which a rename
  // keeps: empty where nothing is there.
  virtual ZBledem<std::string> tozsamosc(const char* nazwa) = 0;
  // Makes `nazwa` hold `tresc` in one step, on the disk with its directory: a file beside
  // it, flushed, then renamed over it. Where that fails, `nazwa` is as it was.
  virtual Blad zapiszTrwale(const char* nazwa, std::string_view tresc) = 0;
  // The whole text of the small file `nazwa` (a failure with ENOENT where it is not there).
  virtual ZBledem<std::string> odczytaj(const char* nazwa) = 0;

 protected:
  NazwyPlikow() = default;
  ~NazwyPlikow() = default;
  NazwyPlikow(const NazwyPlikow&) = default;
  NazwyPlikow& operator=(const NazwyPlikow&) = default;
};

namespace podmiana {

// Output files at once, at the most (4; a compression writes two).
constexpr std::size_t kMaksPlikow = 4;
// Bytes of a path that a slot holds, terminator included (4112): a path of the system's
// longest (4096) and the temporary suffix.
constexpr std::size_t kMaksSciezki = 4096 + 16;

// What a refused replacement left at a file's target.
enum class Cofniecie {
  cofniete,                 // its earlier file again, or nothing, as before
  nowy_zostal,              // the new file; the earlier one is at `pozostalosc`
  nowy_bez_wczesniejszego,  // the new file, where there was none
  brak_celu,                // nothing; the earlier file is at `pozostalosc`
};

// What the replacement did with one file.
struct WynikPliku {
  Blad blad;  // the step that refused the replacement, at this file
  Cofniecie cofniecie = Cofniecie::cofniete;
  // Where the target's earlier file is, when it is not where it was (a refused replacement)
  // or not removed (a finished one, whose `blad_pozostalosci` says why); empty otherwise.
  std::string pozostalosc;
  Blad blad_pozostalosci;
};

// What the replacement of a set did, file by file in the set's order.
struct Wynik {
  bool zrobiona = false;
  std::size_t odmowa = 0;  // the file that refused, where it was not made
  std::vector<WynikPliku> pliki;
  // The record of a finished replacement where it could not be removed, and why; it does no
  // harm there, and the next run removes it.
  std::string dziennik;
  Blad blad_dziennika;
};

// The first free slot, -1 where all are taken. Called with the ending signals held
// (system::BezPrzerwania) until zajmij() has recorded the file, so that no signal finds a
// temporary file without its slot.
int wolneMiejsce() noexcept;

// Records in the free slot `miejsce` that the new file for the target `cel` is written at
// `tymczasowy` (each shorter than kMaksSciezki), its replacement's calls to go to `nazwy`.
void zajmij(int miejsce, const std::string& tymczasowy, const std::string& cel,
            NazwyPlikow& nazwy) noexcept;

// Takes the new file of the slot away, its target as it was, and frees the slot.
void porzuc(int miejsce) noexcept;

// Puts the new files of the slots `miejsca` in place of their targets as one and frees the
// slots: either every target holds its new file, the new names on the disk, and the earlier
// files are gone; or each holds its earlier file again (or is absent, as it was), the new
// files are gone, and the result names the file that refused. A signal that ends the program
// in the middle finds it undone the same way. Two names cannot change in one step, so where
// there are several, a record of the replacement under way (dziennik(), beside the first
// target) is on the disk from before the first of them changes until all have: a run that
// finds it after a crash or a power cut carries it out first (dokonczPrzerwana()).
Wynik podmienRazem(std::span<const int> miejsca);

// The record of a replacement under way whose first target is `cel`: "<cel>.podmiana".
std::string dziennik(const std::string& cel);

// What came of a replacement that a crash cut short.
enum class Przerwana {
  brak,        // there was none: no record beside the target
  zbedna,      // it had finished, and only its record was left: removed
  dokonczona,  // every target holds its new file
  cofnieta,    // every target holds its earlier file, as no new one had taken its place
  odmowa,      // neither can be done, or the record cannot be read: nothing was changed
};
struct WynikPrzerwanej {
  Przerwana stan = Przerwana::brak;
  std::string dziennik;  // the record's path
  Blad blad;             // where the record could not be read or carried out
  std::string powod;     // for odmowa, what stands in the way, in words of the record
};

// Finds the record of a replacement whose first target is `cel` and carries it out: where
// every new file it names is still at its target or at its temporary name, each takes its
// target; where one is gone but none has taken its place yet, the new files go and the
// earlier ones stay; then the record goes. Run under the lock that the replacement itself
// takes, before anything reads or writes those files.
WynikPrzerwanej dokonczPrzerwana(const std::string& cel, NazwyPlikow& nazwy);

}  // namespace podmiana

// What an ending signal leaves of the outputs: every temporary file is removed and a
// replacement half done is undone, so each name holds its earlier file, or every new one of
// a replacement that had finished. Safe to call from a signal handler; the files are not
// touched again after it.
void przerwijZapis() noexcept;

}  // namespace zgniotek
