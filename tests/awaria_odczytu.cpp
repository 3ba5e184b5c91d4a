// Loaded into the program by a test (LD_PRELOAD) to make a read of the input fail after
// others have succeeded, as AWARIA says:
// - "drugie_otwarcie": the second open of the input opens the current directory instead,
//   whose reads fail, so that the writer's read of the input fails after the census's has
//   succeeded;
// - "odczyt_od": every read at an offset from kOdczytOd on fails with EIO, so that a read in
//   the middle of a file read at any offset fails.
#include <dlfcn.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The offset from which reads at an offset fail (1 MiB): past the first blocks.
constexpr off_t kOdczytOd = off_t{1} << 20;

bool awaria(const char* jaka) {
  const char* ustawiona = std::getenv("AWARIA");
  return ustawiona != nullptr && std::strcmp(ustawiona, jaka) == 0;
}

template <typename Odczyt>
ssize_t czytajOd(const char* nazwa, int plik, void* dokad, std::size_t ile, off_t od) {
  static const auto czytaj = reinterpret_cast<Odczyt>(dlsym(RTLD_NEXT, nazwa));
  if (awaria("odczyt_od") && od >= kOdczytOd) {
    errno = EIO;
    return -1;
  }
  return czytaj(plik, dokad, ile, od);
}

}  // namespace

extern "C" std::FILE* fopen(const char* nazwa, const char* tryb) {
  using Otworz = std::FILE* (*)(const char*, const char*);
  static const auto otworz = reinterpret_cast<Otworz>(dlsym(RTLD_NEXT, "fopen"));
  static int otwarcia_wejscia = 0;
  if (awaria("drugie_otwarcie") && std::strcmp(nazwa, "plik_do_kompresji.txt") == 0 &&
      ++otwarcia_wejscia == 2) {
    nazwa = ".";
  }
  return otworz(nazwa, tryb);
}

extern "C" ssize_t pread(int plik, void* dokad, std::size_t ile, off_t od) {
  return czytajOd<ssize_t (*)(int, void*, std::size_t, off_t)>("pread", plik, dokad, ile, od);
}

extern "C" ssize_t pread64(int plik, void* dokad, std::size_t ile, off_t od) {
  return czytajOd<ssize_t (*)(int, void*, std::size_t, off_t)>("pread64", plik, dokad, ile, od);
}
