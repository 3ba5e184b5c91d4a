// A status line for long runs: on the console's error stream, where that is a terminal,
// once an operation has run for kPostepPoMs, it shows what is being done, how far into the
// file being read, and how fast, and is erased before anything else is printed.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

namespace zgniotek {

class PlikDoOdczytu;

// Milliseconds an operation runs before the line appears.
constexpr int kPostepPoMs = 500;
// Milliseconds between two updates of the line (four a second).
constexpr int kPostepCoMs = 250;
// Characters of the line at the most (79), so that it fits one line of an 80-column
// terminal and a carriage return goes back over all of it.
constexpr std::size_t kMaksLiniiPostepu = 79;

// `linia` ("Co: 45% (820 MB/s)") in at most `znakow` characters: whole where it fits, else its
// description cut short with "..." before the numbers, or the numbers alone cut at the end.
std::string dopasowanaLinia(const std::string& linia, std::size_t znakow);

// Characters of the line that fit a terminal of `kolumn` columns without wrapping: one column
// is left, where the cursor waits; kMaksLiniiPostepu where the terminal does not say (0).
std::size_t znakowNaLinie(std::size_t kolumn);

// What draws `linia` (at most kMaksLiniiPostepu characters) over the line of `poprzednia`
// characters on the screen: a carriage return, the line and spaces over the rest of a longer
// line before it.
std::string nadpisanieLinii(const std::string& linia, std::size_t poprzednia);

// Spaces that rub out `ile` characters of the line on a terminal whose lines hold
// `najwiecej`: never more, which would wrap to the next line.
constexpr std::size_t doWymazania(std::size_t ile, std::size_t najwiecej) {
  return std::min({ile, najwiecej, kMaksLiniiPostepu});
}

// The bytes that show `linia` on a terminal of `kolumn` columns (0 where it does not say) where
// the line before took `poprzednia` characters, and how many the new one takes. Made narrower
// since, the terminal may have wrapped the line before: it is rubbed out first within the
// new width, and the new line is cut to fit.
struct RysunekLinii {
  std::string tekst;
  std::size_t znakow;
};
RysunekLinii rysunekLinii(const std::string& linia, std::size_t poprzednia, std::size_t kolumn);

// The line for `co` after `zrobione` bytes of `calosc` in `sekundy`: the share in percent,
// or the megabytes read where the whole is not known (`calosc` 0), and the speed.
// "Dekodowanie pliku plik_po_kompresji.txt: 45% (820 MB/s)".
std::string liniaPostepu(const char* co, std::uint64_t zrobione, std::uint64_t calosc,
                         double sekundy);

// Whether the thread `watek` draws the line at `teraz`: only the thread that made it
// (`wlasciciel`), never one beside it, once the operation has run kPostepPoMs since
// `poczatek` and kPostepCoMs since the line was last drawn (`pokazany`).
bool liniaDoNarysowania(std::thread::id watek, std::thread::id wlasciciel,
                        std::chrono::steady_clock::time_point teraz,
                        std::chrono::steady_clock::time_point poczatek,
                        std::chrono::steady_clock::time_point pokazany);

// For its lifetime, the reads of `plik` are the progress of `co`, shown while the line is
// due, fitted each time it is drawn to the terminal's width as it is then; it is erased when
// the object ends. One at a time.
class Postep {
 public:
  Postep(std::string co, const PlikDoOdczytu& plik);
  ~Postep();
  Postep(const Postep&) = delete;
  Postep& operator=(const Postep&) = delete;

  // Called by the piece reader after each of its reads of `plik`: updates the line when it is
  // due.
  static void poOdczycie(const PlikDoOdczytu& plik);
  // The same for whatever the file has read meanwhile, called while other threads read it.
  // Only the thread that made the line draws it, and only it reads the line's state: on any
  // other both do nothing.
  static void pilnuj();
  // Erases the line if it is shown: before any other text goes to the console.
  static void wymaz();
  // The same from a signal handler.
  static void wymazWSygnale() noexcept;
};

}  // namespace zgniotek
