// For the tests under wine: the folders' lock that the program takes, held or asked for by a
// run of its own, on the folder of a path however it names the folder.
//   blokada trzymaj PATH  takes the lock, says "zablokowane" and holds it until its standard
//                         input ends;
//   blokada sprawdz PATH  says "czeka" where taking the lock has to wait for another run,
//                         else "wolne".
// Either says "blad N" (an errno) where the folder cannot be locked.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/system.hpp"

int main(int argc, char** argv) {
  using zgniotek::system::BlokadaKatalogow;
  if (argc != 3 || (std::strcmp(argv[1], "trzymaj") != 0 && std::strcmp(argv[1], "sprawdz") != 0)) {
    std::fputs("blokada trzymaj|sprawdz PATH\n", stderr);
    return 2;
  }
  BlokadaKatalogow blokada;
  if (const zgniotek::Blad blad = blokada.otworz({std::string(argv[2])})) {
    std::printf("blad %d\n", blad.kod());
    return 1;
  }
  if (std::strcmp(argv[1], "trzymaj") == 0) {
    if (const zgniotek::Blad blad = blokada.zablokuj(BlokadaKatalogow::Rodzaj::wylaczna)) {
      std::printf("blad %d\n", blad.kod());
      return 1;
    }
    std::puts("zablokowane");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
  }
  // The wait would last as long as the other run holds the lock: it ends here, at its start.
  const bool wolna = !blokada.zablokuj(BlokadaKatalogow::Rodzaj::wylaczna, [](std::size_t) {
    std::puts("czeka");
    std::fflush(stdout);
    std::_Exit(0);
  });
  std::puts(wolna ? "wolne" : "blad");
  return 0;
}
