// The program's files as objects that own their stream and release it on every path.
//
// Files are text streams: on Windows the runtime turns a carriage return and line feed into
// a line feed on reading and back on writing, and ends a read at byte 0x1A; elsewhere the
// bytes pass unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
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
  // The errno of the failed open or read; 0 while all is well.
  int blad() const { return blad_; }
  const char* nazwa() const { return nazwa_; }

 private:
  const char* nazwa_;
  std::FILE* plik_ = nullptr;
  int blad_ = 0;
};

// A file written in full before it takes the place of the old one: the bytes go to a new
// temporary file beside it, which podmien() renames over the target. Until then the old
// file stays as it was; a temporary file not put in place is removed.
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
  // Renames the closed temporary file over the target.
  bool podmien();
  // The errno of the first failure; 0 while all is well.
  int blad() const { return blad_; }
  const char* nazwa() const { return nazwa_; }

 private:
  void przydziel(std::size_t ile);
  void porzuc();

  const char* nazwa_;
  std::string tymczasowy_;  // name of the temporary file, empty when there is none
  int miejsce_ = -1;        // its slot among the files usunPlikiTymczasowe() removes
  std::FILE* plik_ = nullptr;
  int blad_ = 0;
  std::uint64_t zapisane_ = 0;      // bytes handed to the file
  std::uint64_t przydzielone_ = 0;  // bytes of disk claimed for it ahead of the writes
  bool przydzielaj_ = true;         // false once the system has refused to claim more
};

// Say on the console why the file failed, in one line; false, for a phase to return.
bool zglosBlad(const PlikDoOdczytu& plik);
bool zglosBlad(const PlikDoZapisu& plik);

// Removes the temporary file of every PlikDoZapisu not yet put in place. Safe to call from a
// signal handler: a signal that ends the program leaves no half-written file behind.
void usunPlikiTymczasowe() noexcept;

}  // namespace zgniotek
