// The calls of the system that go through the C library's streams alike on every system.
#include "common/system.hpp"

#include <cstdio>

namespace zgniotek::system {

ZBledem<std::size_t> czytaj(std::FILE* plik, char* dokad, std::size_t ile) {
  const std::size_t przeczytane = std::fread(dokad, 1, ile, plik);
  if (przeczytane < ile && std::ferror(plik) != 0) {
    return {przeczytane, Blad::poWywolaniu(Wywolanie::odczyt)};
  }
  return {przeczytane, {}};
}

Blad oproznij(std::FILE* plik) {
  if (std::fflush(plik) != 0) {
    return Blad::poWywolaniu(Wywolanie::zapis);
  }
  return {};
}

Blad zamknij(std::FILE* plik) {
  if (std::fclose(plik) != 0) {
    return Blad::poWywolaniu(Wywolanie::zamkniecie);
  }
  return {};
}

}  // namespace zgniotek::system
