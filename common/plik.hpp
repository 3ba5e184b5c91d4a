// The program's files as objects that own their stream and release it on every path.
//
// Files are text streams: on Windows the runtime turns a carriage return and line feed into
// a line feed on reading and back on writing, and ends a read at byte 0x1A; elsewhere the
// bytes pass unchanged.
#pragma once

#include <array>
#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>

#include "common/system.hpp"

namespace zgniotek {

// Drops the carriage return of each carriage return and line feed in the `ile` bytes of
// `dane`, as a text stream on Windows reads them, and returns how many bytes are left. A
// carriage return last is dropped too unless `koniec` says no line feed follows it (the end of
// the file, or another byte): `zostaw_cr` says so.
std::size_t bezCrPrzedLf(char* dane, std::size_t ile, bool koniec, bool& zostaw_cr);

// A file opened for reading.
class PlikDoOdczytu {
 public:
  // A text stream; with `kazdy_bajt` every byte of the file, a 0x1A too, which a text stream
  // on Windows ends at, with a carriage return and line feed still read as a line feed.
  explicit PlikDoOdczytu(const char* nazwa, bool kazdy_bajt = false);
  ~PlikDoOdczytu();
  PlikDoOdczytu(const PlikDoOdczytu&) = delete;
  PlikDoOdczytu& operator=(const PlikDoOdczytu&) = delete;

  bool otwarty() const { return plik_ != nullptr; }
  // Up to `ile` bytes into `dokad`; 0 at the end of the file or after a read error.
  std::size_t czytaj(char* dokad, std::size_t ile);
  // Whether czytajOd() can read it: a regular file whose bytes pass unchanged.
  bool czytaWszedzie() const { return wszedzie_; }
  // Up to `ile` bytes from the offset `od` into `dokad`, as many as the file has there;
  // fewer only at its end or after a read error. Leaves the stream where it was; several
  // threads may read at once. The first `powtorzone` bytes were read before and do not
  // count again among those read.
  std::size_t czytajOd(std::uint64_t od, char* dokad, std::size_t ile, std::size_t powtorzone);
  // The errno of the failed open or read; 0 while all is well.
  int blad() const { return blad_.load(std::memory_order_relaxed); }
  const char* nazwa() const { return nazwa_; }
  // Bytes read so far; any thread may ask while another reads.
  std::uint64_t przeczytane() const { return przeczytane_.load(std::memory_order_relaxed); }
  // The file's length when it was opened, for a regular file; 0 for anything else.
  std::uint64_t dlugosc() const { return dlugosc_; }
  // Once it has been read to its end: the bytes of the file its text stream did not give
  // (on Windows, from a byte 0x1A on); 0 elsewhere.
  std::uint64_t nieprzeczytane() const;
  // The file's state when it was opened.
  const system::StanPliku& stanPrzyOtwarciu() const { return stan_; }
  // Whether it is still the file it was when opened, as long, and not changed since.
  bool niezmieniony() const;

 private:
  const char* nazwa_;
  std::FILE* plik_ = nullptr;
  bool bez_cr_ = false;       // carriage returns before line feeds are dropped here
  std::atomic<int> blad_{0};  // the first error of any thread's read
  std::atomic<std::uint64_t> przeczytane_{0};
  bool wszedzie_ = false;
  std::uint64_t dlugosc_ = 0;
  system::StanPliku stan_{};
};

// A file written in full before it takes the place of the old one: the bytes go to a new
// temporary file beside it, which podmien() puts in place of the target. Until then the old
// file stays as it was; a temporary file not put in place is removed. Where the name is a
// symbolic link the system would follow, the file it leads to is the one replaced, and the
// link stays.
class PlikDoZapisu {
 public:
  explicit PlikDoZapisu(const char* nazwa);
  ~PlikDoZapisu();
  PlikDoZapisu(const PlikDoZapisu&) = delete;
  PlikDoZapisu& operator=(const PlikDoZapisu&) = delete;

  bool otwarty() const { return plik_ != nullptr; }
  // Writes all the bytes of `pierwsze`, then of `drugie`, in one write where the system has
  // one for both; false on failure, which sticks.
  bool zapisz(std::string_view pierwsze, std::string_view drugie = {});
  // Starts the writing to the disk of what the writes have left behind, as zapisz() does by
  // itself until the first call of this: any thread may call it while another writes, and so
  // take that work off the writing one.
  void zacznijZaZapisami();
  // Flushes and closes the temporary file, checking both.
  bool zamknij();
  // Puts the closed temporary file in place of the target.
  bool podmien() { return podmienRazem({this}); }
  // The errno of the first failure; 0 while all is well.
  int blad() const { return blad_; }
  const char* nazwa() const { return nazwa_; }

  // Puts the closed temporary files of `pliki` in place of their targets as one: either
  // every target holds its new file, on the disk, and the earlier files are gone, or each
  // holds its earlier file again (or is absent, as it was), the new files are gone, and the
  // file that refused has its blad(). A signal that ends the program in the middle finds it
  // undone the same way. Where a step of taking it back fails too, cofniecie() says what the
  // target holds; where an earlier file cannot be removed after all, pozostalosc() names it.
  static bool podmienRazem(std::initializer_list<PlikDoZapisu*> pliki);

  // What a refused replacement left at this file's target.
  enum class Cofniecie {
    cofniete,                 // its earlier file again, or nothing, as before
    nowy_zostal,              // the new file; the earlier one is at pozostalosc()
    nowy_bez_wczesniejszego,  // the new file, where there was none
    brak_celu,                // nothing; the earlier file is at pozostalosc()
  };
  Cofniecie cofniecie() const { return cofniecie_; }
  // Where the target's earlier file is, when it is not where it was (a refused replacement)
  // or not removed (a finished one); empty otherwise.
  const std::string& pozostalosc() const { return pozostalosc_; }
  // Why a finished replacement could not remove the earlier file.
  int bladPozostalosci() const { return blad_pozostalosci_; }

 private:
  void przydziel(std::size_t ile);
  void zacznijZalegle();
  void porzuc();

  const char* nazwa_;
  int miejsce_ = -1;  // its slot among the files przerwijZapis() sees, -1 when none
  std::FILE* plik_ = nullptr;
  int blad_ = 0;
  std::atomic<std::uint64_t> zapisane_{0};  // bytes handed to the file
  std::uint64_t przydzielone_ = 0;          // bytes of disk claimed for it ahead of the writes
  std::mutex zaczynanie_;                   // held by the thread starting the writing
  std::uint64_t zaczete_ = 0;  // bytes whose writing to the disk has been started, under it
  std::atomic<bool> zaczyna_kto_inny_{false};  // zacznijZaZapisami() has been called
  bool przydzielaj_ = true;                    // false once the system has refused to claim more
  unsigned uprawnienia_ = 0;  // those it takes once written: the earlier file's, or a new one's
  Cofniecie cofniecie_ = Cofniecie::cofniete;
  std::string pozostalosc_;
  int blad_pozostalosci_ = 0;
  std::string cel_;  // the target, once a refused replacement has left its slot
};

// Say on the console why the file failed, in one line; false, for a phase to return.
bool zglosBlad(const PlikDoOdczytu& plik);
bool zglosBlad(const PlikDoZapisu& plik);

// Says on the console what is to be said of the replacement of `pliki` just made: why it was
// refused and what each name holds where it could not be put back, in one line, or that an
// earlier file stayed beside a new one. Whether the replacement was made.
bool zglosPodmiane(std::initializer_list<const PlikDoZapisu*> pliki);

// What an ending signal leaves of the outputs: every temporary file is removed and a
// replacement half done is undone, so each name holds its earlier file, or every new one of
// a replacement that had finished. Safe to call from a signal handler; the files are not
// touched again after it.
void przerwijZapis() noexcept;

namespace proba {
// For tests: the `ktory`-th step of the replacements that follow fails (1 for the first, 0
// for none) with errno `kod`, and with `bez_zamiany` they take the way of systems that
// cannot swap two names in one step. With `cofniecia` every step of taking a replacement
// back fails with `kod` too, and with `usuniecia` every removal of an earlier file after one.
void ustawAwarie(int ktory, int kod, bool bez_zamiany, bool cofniecia = false,
                 bool usuniecia = false);
// With `bez_zamiany`, the errno by which the system says it cannot swap: ENOSYS (no such
// call) or EINVAL (a file system without it).
void ustawBrakZamiany(int kod);
}  // namespace proba

}  // namespace zgniotek
