// What a signal that ends the program does first.
#pragma once

namespace zgniotek {

// For its lifetime, a signal that ends the program (Ctrl+C and Ctrl+Backslash, SIGTERM, a
// closed terminal, a closed pipe behind standard output) first leaves the outputs whole
// (przerwijZapis: temporary files removed, a replacement half done undone) and puts the
// terminal's settings back, then ends the program as it would have. Ctrl+Z gives the shell
// the terminal's settings before the program stops and takes single-key mode again when it
// goes on. Signals that whoever started the program ignores stay ignored. On Windows the
// console's Ctrl+C, Ctrl+Break and the closing of its window do the same for the outputs.
class PrzechwytSygnalow {
 public:
  PrzechwytSygnalow();
  ~PrzechwytSygnalow();
  PrzechwytSygnalow(const PrzechwytSygnalow&) = delete;
  PrzechwytSygnalow& operator=(const PrzechwytSygnalow&) = delete;
};

// While the program waits for a key, the text that asked for it (the menu, the closing
// prompt): shown again when the program goes on after Ctrl+Z, since the shell has written
// over the screen meanwhile. nullptr while it does not wait; nothing is shown where standard
// output is not a terminal.
void pokazPoWznowieniu(const char* tekst) noexcept;

// For its lifetime, Ctrl+Z waits: a text shown and kept for pokazPoWznowieniu() inside is
// never stopped between the two, where it would be shown but not shown again. Nothing on
// Windows, which has no such stop.
class BezZatrzymania {
 public:
  BezZatrzymania();
  ~BezZatrzymania();  // NOLINT(performance-trivially-destructible): empty on Windows alone
  BezZatrzymania(const BezZatrzymania&) = delete;
  BezZatrzymania& operator=(const BezZatrzymania&) = delete;

 private:
  bool zablokowane_ = false;
};

}  // namespace zgniotek
