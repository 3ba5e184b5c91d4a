#include "app/klawisz.hpp"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>

namespace zgniotek {

namespace {

constexpr unsigned char kEscape = 0x1B;

// Bytes a UTF-8 character takes, judged by its first byte; 1 for anything else.
std::size_t dlugoscUtf8(unsigned char pierwszy) {
  if (pierwszy >= 0xC2 && pierwszy <= 0xDF) {
    return 2;
  }
  if (pierwszy >= 0xE0 && pierwszy <= 0xEF) {
    return 3;
  }
  if (pierwszy >= 0xF0 && pierwszy <= 0xF4) {
    return 4;
  }
  return 1;
}

bool znakKompletny(std::string_view bajty) {
  const std::size_t potrzeba = dlugoscUtf8(static_cast<unsigned char>(bajty[0]));
  if (bajty.size() >= potrzeba) {
    return true;
  }
  // A byte that cannot continue the character ends it.
  const auto ostatni = static_cast<unsigned char>(bajty.back());
  return bajty.size() > 1 && (ostatni & 0xC0) != 0x80;
}

}  // namespace

bool klawiszKompletny(std::string_view bajty) {
  if (bajty.empty()) {
    return false;
  }
  if (bajty.size() >= kMaksBajtowKlawisza) {
    return true;
  }
  if (static_cast<unsigned char>(bajty[0]) != kEscape) {
    return znakKompletny(bajty);
  }
  if (bajty.size() == 1) {
    return false;  // Escape alone, or the start of a sequence
  }
  const char drugi = bajty[1];
  if (drugi == '[') {
    // The Linux console's function keys put one more [ before their letter: Escape [ [ A.
    if (bajty.size() >= 3 && bajty[2] == '[') {
      return bajty.size() >= 4;
    }
    // CSI: parameter and intermediate bytes, then one final byte from @ to ~.
    const char ostatni = bajty.back();
    return bajty.size() >= 3 && ostatni >= '@' && ostatni <= '~';
  }
  if (drugi == 'O') {
    return bajty.size() >= 3;  // SS3: one more byte (F1 to F4, keypad keys)
  }
  // Alt with a key: Escape followed by that key's own bytes.
  return klawiszKompletny(bajty.substr(1));
}

}  // namespace zgniotek
