// Loaded into the program by a test (LD_PRELOAD): the second open of the input opens the
// current directory instead, whose reads fail, so that the writer's read of the input fails
// after the census's has succeeded.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>

extern "C" std::FILE* fopen(const char* nazwa, const char* tryb) {
  using Otworz = std::FILE* (*)(const char*, const char*);
  static const auto otworz = reinterpret_cast<Otworz>(dlsym(RTLD_NEXT, "fopen"));
  static int otwarcia_wejscia = 0;
  if (std::strcmp(nazwa, "plik_do_kompresji.txt") == 0 && ++otwarcia_wejscia == 2) {
    nazwa = ".";
  }
  return otworz(nazwa, tryb);
}
