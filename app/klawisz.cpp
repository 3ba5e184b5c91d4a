#include "app/klawisz.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>

#include "common/utf8.hpp"

namespace zgniotek {

namespace {

constexpr unsigned char kEscape = 0x1B;

bool znakKompletny(std::string_view bajty) {
  // A byte that leads no character is a key of its own.
  const std::size_t potrzeba =
      std::max<std::size_t>(dlugoscZnakuUtf8(static_cast<unsigned char>(bajty[0])), 1);
  if (bajty.size() >= potrzeba) {
    return true;
  }
  // A byte that cannot continue the character ends it.
  const auto ostatni = static_cast<unsigned char>(bajty.back());
  return bajty.size() > 1 && !dalszyBajtUtf8(ostatni);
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
