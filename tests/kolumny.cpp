// For the test of the Unicode table: reads code points, one in hex a line, and prints the
// columns the program gives each (kolumnyZnaku()), one a line.
#include <cstdio>

#include "common/utf8.hpp"

int main() {
  unsigned kod = 0;
  while (std::scanf("%x", &kod) == 1) {
    std::printf("%d\n", zgniotek::kolumnyZnaku(static_cast<char32_t>(kod)));
  }
  return 0;
}
