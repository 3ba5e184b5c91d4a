// The program's files as objects that own their stream and release it on every path.
//
// Files are text streams: on Windows the runtime turns a carriage return and line feed into
// a line feed on reading and back on writing, and ends a read at byte 0x1A; elsewhere the
// bytes pass unchanged.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "common/blad.hpp"
#include "common/podmiana.hpp"
#include "common/system.hpp"
#include "common/system_plikow.hpp"

namespace zgniotek {

// Drops the carriage return of each carriage return and line feed in the `ile` bytes of
// `dane`, as a text stream on Windows reads them, and returns how many bytes are left. A
// carriage return last is dropped too unless `koniec` says no line feed follows it (the end of
// the file, or another byte).
std::size_t bezCrPrzedLf(char* dane, std::size_t ile, bool koniec);

// A file opened for reading.
class PlikDoOdczytu {
 public:
  // A text stream; with `kazdy_bajt` every byte of the file, a 0x1A too, which a text stream
  // on Windows ends at, with a carriage return and line feed still read as a line feed. Its
  // calls of the system go to `system`.
  explicit PlikDoOdczytu(const char* nazwa, bool kazdy_bajt = false,
                         SystemPlikow& system = systemPlikow());
  ~PlikDoOdczytu();
  PlikDoOdczytu(const PlikDoOdczytu&) = delete;
  PlikDoOdczytu& operator=(const PlikDoOdczytu&) = delete;

  bool otwarty() const { return plik_ != nullptr; }
  // Up to `ile` bytes into `dokad`, 0 only at the end of the file, with what failed where a
  // read did; nothing more is read after a failure.
  ZBledem<std::size_t> czytaj(char* dokad, std::size_t ile);
  // Whether czytajOd() can read it: a regular file whose bytes pass unchanged.
  bool czytaWszedzie() const { return wszedzie_; }
  // Up to `ile` bytes from the offset `od` into `dokad`, as many as the file has there;
  // fewer only at its end or with a failed read, which comes with them. Leaves the stream
  // where it was; several threads may read at once. The first `powtorzone` bytes were read
  // before and do not count again among those read.
  ZBledem<std::size_t> czytajOd(std::uint64_t od, char* dokad, std::size_t ile,
                                std::size_t powtorzone);
  // What failed when it was opened, or in the first failed read of any thread; nothing while
  // all is well.
  Blad blad() const;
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
  // Whether it is still the file it was when opened, as long, and not changed since; with the
  // failure where the system cannot say.
  ZBledem<bool> niezmieniony() const;

 private:
  void zapamietaj(const Blad& blad);

  const char* nazwa_;
  SystemPlikow* system_;
  std::FILE* plik_ = nullptr;
  bool bez_cr_ = false;  // carriage returns before line feeds are dropped here
  Blad blad_;  // of the open, or of the first read that failed, once blad_zapisany_ says so
  std::atomic<bool> blad_zapisany_{false};
  std::mutex bledy_;  // held by the thread that keeps a failure
  std::atomic<std::uint64_t> przeczytane_{0};
  bool wszedzie_ = false;
  std::uint64_t dlugosc_ = 0;
  system::StanPliku stan_{};
};

// Bytes of an output whose writing to the disk is started at once, as soon as the writes are
// kOdcinkowWstecz stretches past them (2 MiB, 1): the final flush then waits only for the
// last stretch or two, and no write lands in pages being written out. On the word list, 4
// and 15 cores compressed in about 0.85 of the time that stretches of 8 MiB two behind took.
constexpr std::uint64_t kOdcinekZapisu = std::uint64_t{2} << 20;
constexpr std::uint64_t kOdcinkowWstecz = 1;

// A file written in full before it takes the place of the old one: the bytes go to a new
// temporary file beside it, which podmien() puts in place of the target (common/podmiana.hpp).
// Until then the old file stays as it was; a temporary file not put in place is removed.
// Where the name is a symbolic link the system would follow, the file it leads to is the
// one replaced, and the link stays.
class PlikDoZapisu {
 public:
  // Its calls of the system go to `system`, and so do its replacement's calls on names.
  explicit PlikDoZapisu(const char* nazwa, SystemPlikow& system = systemPlikow());
  ~PlikDoZapisu();
  PlikDoZapisu(const PlikDoZapisu&) = delete;
  PlikDoZapisu& operator=(const PlikDoZapisu&) = delete;

  bool otwarty() const { return plik_ != nullptr; }
  // Writes all the bytes of `pierwsze`, then of `drugie`, in one write where the system has
  // one for both; what failed, which sticks: nothing is written after it.
  Blad zapisz(std::string_view pierwsze, std::string_view drugie = {});
  // Starts the writing to the disk of what the writes have left behind, as zapisz() does by
  // itself until the first call of this: any thread may call it while another writes, and so
  // take that work off the writing one.
  void zacznijZaZapisami();
  // Flushes and closes the temporary file, checking both; what failed there or before.
  Blad zamknij();
  // Puts the closed temporary file in place of the target.
  podmiana::Wynik podmien() { return podmienRazem({this}); }
  // The first failure before the replacement; nothing while all is well.
  const Blad& blad() const { return blad_; }
  const char* nazwa() const { return nazwa_; }
  // The file it replaces: where its name leads for writing, as it was when it was opened.
  const std::string& cel() const { return cel_; }

  // Puts the closed temporary files of `pliki` in place of their targets as one
  // (podmiana::podmienRazem()). A file that is not closed, or failed before, refuses it
  // before anything is touched, with its blad().
  static podmiana::Wynik podmienRazem(std::initializer_list<PlikDoZapisu*> pliki);

 private:
  void przydziel(std::size_t ile);
  void zacznijZalegle();
  void porzuc();

  const char* nazwa_;
  SystemPlikow* system_;
  std::string cel_;
  int miejsce_ = -1;  // its slot among the files przerwijZapis() sees, -1 when none
  // The directory of its temporary file, and that file's name there: a run refused because
  // the directory was renamed while it waited still removes what it made.
  std::unique_ptr<system::KatalogPliku> katalog_;
  std::string tymczasowy_;
  std::FILE* plik_ = nullptr;
  Blad blad_;
  std::atomic<std::uint64_t> zapisane_{0};  // bytes handed to the file
  std::uint64_t przydzielone_ = 0;          // bytes of disk claimed for it ahead of the writes
  std::mutex zaczynanie_;                   // held by the thread starting the writing
  std::uint64_t zaczete_ = 0;  // bytes whose writing to the disk has been started, under it
  std::atomic<bool> zaczyna_kto_inny_{false};  // zacznijZaZapisami() has been called
  bool przydzielaj_ = true;                    // false once the system has refused to claim more
  unsigned uprawnienia_ = 0;  // those it takes once written: the earlier file's, or a new one's
};

}  // namespace zgniotek
