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
#include <string>

namespace zgniotek {

// A file opened for reading.
class PlikDoOdczytu {
 public:
  explicit PlikDoOdczytu(const char* nazwa);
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

 private:
  const char* nazwa_;
  std::FILE* plik_ = nullptr;
  std::atomic<int> blad_{0};  // the first error of any thread's read
  std::atomic<std::uint64_t> przeczytane_{0};
  bool wszedzie_ = false;
  std::uint64_t dlugosc_ = 0;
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
  // Writes all `ile` bytes; false on failure, which sticks.
  bool zapisz(const char* dane, std::size_t ile);
  bool zapisz(const std::string& dane) { return zapisz(dane.data(), dane.size()); }
  // Flushes and closes the temporary file, checking both.
  bool zamknij();
  // Puts the closed temporary file in place of the target.
  bool podmien() { return podmienRazem({this}); }
  // The errno of the first failure; 0 while all is well.
  int blad() const { return blad_; }
  const char* nazwa() const { return nazwa_; }

  // Puts the closed temporary files of `pliki` in place of their targets as one: either
  // every target holds its new file, or each holds its earlier file again (or is absent, as
  // it was), the new files are gone, and the file that refused has its blad(). A signal that
  // ends the program in the middle finds it undone the same way.
  static bool podmienRazem(std::initializer_list<PlikDoZapisu*> pliki);

 private:
  void przydziel(std::size_t ile);
  void porzuc();

  const char* nazwa_;
  int miejsce_ = -1;  // its slot among the files przerwijZapis() sees, -1 when none
  std::FILE* plik_ = nullptr;
  int blad_ = 0;
  std::uint64_t zapisane_ = 0;      // bytes handed to the file
  std::uint64_t przydzielone_ = 0;  // bytes of disk claimed for it ahead of the writes
  bool przydzielaj_ = true;         // false once the system has refused to claim more
};

// Say on the console why the file failed, in one line; false, for a phase to return.
bool zglosBlad(const PlikDoOdczytu& plik);
bool zglosBlad(const PlikDoZapisu& plik);

#ifndef _WIN32
// The signals that end the program, which wait while a replacement takes a step.
inline constexpr std::array<int, 5> kSygnalyKonca{SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE};
#endif

// What an ending signal leaves of the outputs: every temporary file is removed and a
// replacement half done is undone, so each name holds its earlier file, or every new one of
// a replacement that had finished. Safe to call from a signal handler; the files are not
// touched again after it.
void przerwijZapis() noexcept;

namespace proba {
// For tests: the steps of the replacements that follow fail from the `ktory`-th on (1 for
// the first, 0 for none) with errno `kod`, and with `bez_zamiany` they take the way of
// systems that cannot swap two names in one step.
void ustawAwarie(int ktory, int kod, bool bez_zamiany);
}  // namespace proba

}  // namespace zgniotek
