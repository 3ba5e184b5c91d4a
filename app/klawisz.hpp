// The key read: one key press from the console, without echo and without Enter.
#pragma once

#include <cstddef>
#include <string_view>

namespace zgniotek {

// What read_key returns when standard input has ended: no menu key has this code.
constexpr int kKoniecWejscia = -1;
// Bytes one key press may send at the most (the longest escape sequences take about 8).
constexpr std::size_t kMaksBajtowKlawisza = 32;
// Milliseconds to wait for the next byte of a key press already begun (an escape sequence
// or a letter such as an a with ogonek); a lone Escape is known only when they pass.
constexpr int kCzekanieNaDalszeBajty = 200;

// True when `bajty`, the bytes read so far for one key press (at least one), make the
// whole of it: a plain byte, a whole escape sequence, or a whole UTF-8 character.
bool klawiszKompletny(std::string_view bajty);

// Returns the code of one key press: its first byte, 0 to 255. On a terminal every byte
// that the key sends is taken by this one call. When standard input is not a terminal it
// takes one byte; at the end of the input it returns kKoniecWejscia.
int read_key();

// Drops the keys pressed so far and not yet read, on a terminal, so that the next read_key()
// waits for a key pressed after it is called. Nothing when standard input is not a terminal:
// there every byte still answers one read.
void porzucWpisane();

// Puts the terminal of standard input into single-key mode for its lifetime (nothing when
// standard input is not a terminal) and puts the saved settings back when it ends.
class TrybKlawiszy {
 public:
  TrybKlawiszy();
  ~TrybKlawiszy();  // NOLINT(performance-trivially-destructible): empty on Windows alone
  TrybKlawiszy(const TrybKlawiszy&) = delete;
  TrybKlawiszy& operator=(const TrybKlawiszy&) = delete;
};

// Puts back the settings that a TrybKlawiszy saved, if one is in force. Safe to call from a
// signal handler.
void przywrocTerminal() noexcept;

// Puts single-key mode back after przywrocTerminal(), if a TrybKlawiszy is in force: when the
// program goes on after a stop. Safe to call from a signal handler.
void wznowTrybKlawiszy() noexcept;

}  // namespace zgniotek
