// Loaded into the program by a test (LD_PRELOAD) to make calls of the system fail, change the
// input between its two reads, or note the calls that put a file on the disk, as the
// environment says: what needs the real program on the real disk (its threads' reads at an
// offset, the writes the system shortens, a claim of space the file system half makes, a
// signal at a chosen moment). A failure of any other call the file objects make is a unit
// test's, through their interface (tests/system_z_awaria.hpp).
//
// AWARIA (one of):
// - "drugi_odczyt": every read at an offset of the input's second opening (the writer's)
//   fails with EIO, after the census has read it;
// - "odczyt_od": every read at an offset from kOdczytOd on fails with EIO, so that a read in
//   the middle of a file read at any offset fails;
// - "fallocate": every claim of disk space claims it and then says it could not (ENOSPC), as
//   a nearly full file system may, having taken part of it;
// - "krotki_zapis": every write of several parts (writev) takes fewer bytes than it is given,
//   from none to kKrotkiZapis, and one in kCoPrzerwany is interrupted (EINTR) before any.
// ZMIANA: the path of a text that takes the place of the input's bytes just before its second
// opening: written in place, its modification time a second later, or, with ZMIANA_PRZEZ=
// "zamiane", put there as a new file under the input's name. With ZMIANA_KIEDY="odczyt" it
// comes at the first read at an offset of that opening instead, while the writer reads, and
// with ZMIANA_KIEDY="spis" at the first read at an offset of the first opening, while the
// census reads: a read of bytes the file has, which then reads the changed text. With
// ZMIANA_UKRYTA=1 the input's open files keep the state (fstat) the first opening found, as though
// the change had kept the file's length and times: only what is read can show it. SYGNAL: "K:S",
// the signal S raised at the K-th of the calls that open a file, flush one, change names or remove
// one (counted from 1), just before that call is made: a signal at each step of an operation in
// turn. "K:S:po" raises it just after the call returns, inside the step that made the call.
// ZATRZYMANIE: N, Ctrl+Z's signal (SIGTSTP) raised right after the N-th flush of standard
// output (counted from 1), as though the key came the moment the text was shown.
// PAUZA: microseconds of a pause before the compressed file is opened for reading and after
// each change of names, which widens the moments in which two runs could meet.
// WATKI: N, the processors the program is told it may run on (its affinity), none of them
// busy (its thread's wait for a processor, from /proc/thread-self/schedstat, is none): it then
// takes as many threads as N and the file allow, whatever the load of the machine that runs
// the test, so that a fault at a read at an offset always acts.
// ZADZIALALO: the path of a file made when a read fails as AWARIA says or the input changes
// as ZMIANA says: a test tells by it that the program made the call the shim acts on (a run on
// one thread reads in turn, never at an offset).
// WYWOLANIA: the path of a file that gets a line for each flush of a file's bytes ("fdatasync
// NAME SIZE"), each change of names ("rename FROM TO", "exchange A B"), each flush of a
// directory ("fsync DIR"), each removal ("unlink NAME") and each start of the writing of a
// stretch to the disk ("sync_file_range NAME OFFSET BYTES"), names relative to the current
// directory where they are in it. With WYWOLANIA_ZAPISY=1 also each write of several parts
// ("writev NAME OFFSET", where the file's offset is after it).
#include <dlfcn.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The offset from which reads at an offset fail (1 MiB): past the first blocks.
constexpr off_t kOdczytOd = off_t{1} << 20;

// Bytes that a shortened write takes at the most (70000), and the writes of which one is
// interrupted (7).
constexpr std::size_t kKrotkiZapis = 70000;
constexpr unsigned kCoPrzerwany = 7;

// The descriptors of the input's first and second openings, -1 until then, and the state of
// the first.
int pierwsze_wejscie = -1;
int drugie_wejscie = -1;
struct stat stan_pierwszego {};

bool awaria(const char* jaka) {
  const char* ustawiona = std::getenv("AWARIA");
  return ustawiona != nullptr && std::strcmp(ustawiona, jaka) == 0;
}

template <typename Funkcja>
Funkcja prawdziwa(const char* nazwa) {
  return reinterpret_cast<Funkcja>(dlsym(RTLD_NEXT, nazwa));
}

// The path of an open descriptor, relative to the current directory where it is in it.
std::string sciezka(int fd) {
  char bufor[4096];
  const ssize_t n =
      readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), bufor, sizeof bufor - 1);
  std::string wynik = n > 0 ? std::string(bufor, static_cast<std::size_t>(n)) : "?";
  char tutaj[4096];
  if (getcwd(tutaj, sizeof tutaj) != nullptr) {
    const std::string katalog = std::string(tutaj) + "/";
    if (wynik.rfind(katalog, 0) == 0) {
      wynik = wynik.substr(katalog.size());
    } else if (wynik == tutaj) {
      wynik = ".";
    }
  }
  return wynik;
}

void zanotuj(const std::string& linia) {
  const char* plik = std::getenv("WYWOLANIA");
  if (plik == nullptr) {
    return;
  }
  const int fd = open(plik, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) {
    const std::string z_koncem = linia + "\n";
    [[maybe_unused]] const ssize_t zapisane = write(fd, z_koncem.data(), z_koncem.size());
    close(fd);
  }
}

// Makes the file ZADZIALALO names, once.
void zadzialalo() {
  static std::atomic<bool> zrobiony{false};
  const char* const plik = std::getenv("ZADZIALALO");
  if (plik != nullptr && !zrobiony.exchange(true)) {
    const int fd = open(plik, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
      close(fd);
    }
  }
}

// Whether the input changes at the moment `kiedy` of ZMIANA_KIEDY; nullptr: before the
// writer opens it, where no ZMIANA_KIEDY is given.
bool zmianaKiedy(const char* kiedy) {
  const char* ustawione = std::getenv("ZMIANA_KIEDY");
  return ustawione == nullptr ? kiedy == nullptr
                              : kiedy != nullptr && std::strcmp(ustawione, kiedy) == 0;
}

// Puts the text of ZMIANA in place of the input's bytes.
void zmienWejscie(const char* nazwa) {
  const char* zmiana = std::getenv("ZMIANA");
  if (zmiana == nullptr) {
    return;
  }
  zadzialalo();
  struct stat przed {};
  stat(nazwa, &przed);
  const char* przez = std::getenv("ZMIANA_PRZEZ");
  const bool zamiana = przez != nullptr && std::strcmp(przez, "zamiane") == 0;
  const std::string cel = zamiana ? std::string(nazwa) + ".nowy" : nazwa;
  const int z = open(zmiana, O_RDONLY | O_CLOEXEC);
  const int na = open(cel.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  char bufor[65536];
  for (ssize_t n; z >= 0 && na >= 0 && (n = read(z, bufor, sizeof bufor)) > 0;) {
    [[maybe_unused]] const ssize_t zapisane = write(na, bufor, static_cast<std::size_t>(n));
  }
  close(z);
  close(na);
  if (zamiana) {
    prawdziwa<int (*)(const char*, const char*)>("rename")(cel.c_str(), nazwa);
  } else {
    // As an editor saves it: the modification time moves on, whatever the clock's grain.
    const struct timespec czasy[2] = {przed.st_atim,
                                      {przed.st_mtim.tv_sec + 1, przed.st_mtim.tv_nsec}};
    utimensat(AT_FDCWD, nazwa, czasy, 0);
  }
}

// Counts a call for its lifetime, made around the call: raises the signal of SYGNAL at its
// K-th, before the call, or with ":po" after it has returned (the call done, but not yet what
// the program does with its result).
class Krok {
 public:
  Krok() {
    static std::atomic<int> krokow{0};
    static const char* const ustawiony = std::getenv("SYGNAL");
    if (ustawiony == nullptr) {
      return;
    }
    const int ktory = ++krokow;
    int k = 0;
    int sygnal = 0;
    if (std::sscanf(ustawiony, "%d:%d", &k, &sygnal) == 2 && ktory == k) {
      if (std::strstr(ustawiony, ":po") != nullptr) {
        sygnal_po_ = sygnal;
      } else {
        raise(sygnal);
      }
    }
  }
  ~Krok() {
    if (sygnal_po_ != 0) {
      const int blad = errno;
      raise(sygnal_po_);
      errno = blad;
    }
  }
  Krok(const Krok&) = delete;
  Krok& operator=(const Krok&) = delete;

 private:
  int sygnal_po_ = 0;
};

void pauza() {
  const char* ile = std::getenv("PAUZA");
  if (ile != nullptr) {
    usleep(static_cast<useconds_t>(std::atoi(ile)));
  }
}

template <typename Odczyt>
ssize_t czytajOd(const char* nazwa, int plik, void* dokad, std::size_t ile, off_t od) {
  static const auto czytaj = prawdziwa<Odczyt>(nazwa);
  static std::atomic<bool> zmienione{false};

  // The first read of bytes the file has: the one that makes it reads the changed text.
  struct stat stan {};
  if (((plik == drugie_wejscie && zmianaKiedy("odczyt")) ||
       (plik == pierwsze_wejscie && drugie_wejscie < 0 && zmianaKiedy("spis"))) &&
      prawdziwa<int (*)(int, struct stat*)>("fstat")(plik, &stan) == 0 && od < stan.st_size &&
      !zmienione.exchange(true)) {
    zmienWejscie("plik_do_kompresji.txt");
  }
  if ((awaria("odczyt_od") && od >= kOdczytOd) ||
      (awaria("drugi_odczyt") && plik == drugie_wejscie)) {
    zadzialalo();
    errno = EIO;
    return -1;
  }
  return czytaj(plik, dokad, ile, od);
}

}  // namespace

namespace {

// WATKI's number of processors, 0 where it is not set.
int watki() {
  static const int ile = std::getenv("WATKI") != nullptr ? std::atoi(std::getenv("WATKI")) : 0;
  return ile;
}

}  // namespace

extern "C" int sched_getaffinity(pid_t pid, std::size_t rozmiar, cpu_set_t* maska) {
  static const auto prawdziwe =
      prawdziwa<int (*)(pid_t, std::size_t, cpu_set_t*)>("sched_getaffinity");
  if (watki() <= 0) {
    return prawdziwe(pid, rozmiar, maska);
  }
  CPU_ZERO_S(rozmiar, maska);
  for (int i = 0; i < watki(); ++i) {
    CPU_SET_S(static_cast<std::size_t>(i), rozmiar, maska);
  }
  return 0;
}

extern "C" std::FILE* fopen(const char* nazwa, const char* tryb) {
  static const auto otworz = prawdziwa<std::FILE* (*)(const char*, const char*)>("fopen");
  if (watki() > 0 && std::strcmp(nazwa, "/proc/thread-self/schedstat") == 0) {
    // A thread that has run a millisecond and waited for none of it.
    static char bezczynny[] = "1000000 0 1\n";
    return fmemopen(bezczynny, sizeof bezczynny - 1, "r");
  }
  static int otwarcia_wejscia = 0;
  const bool wejscie = std::strcmp(nazwa, "plik_do_kompresji.txt") == 0;
  if (wejscie && ++otwarcia_wejscia == 2 && zmianaKiedy(nullptr)) {
    zmienWejscie(nazwa);
  }
  if (std::strcmp(nazwa, "plik_po_kompresji.txt") == 0 && tryb[0] == 'r') {
    pauza();
  }
  const Krok krok;
  std::FILE* plik = otworz(nazwa, tryb);
  if (wejscie && otwarcia_wejscia == 1 && plik != nullptr) {
    pierwsze_wejscie = fileno(plik);
    prawdziwa<int (*)(int, struct stat*)>("fstat")(pierwsze_wejscie, &stan_pierwszego);
  }
  if (wejscie && otwarcia_wejscia == 2 && plik != nullptr) {
    drugie_wejscie = fileno(plik);
  }
  return plik;
}

// A closed opening of the input takes its state with it: its descriptor's number may serve
// another file next.
extern "C" int fclose(std::FILE* plik) {
  static const auto zamknij = prawdziwa<int (*)(std::FILE*)>("fclose");
  const int fd = fileno(plik);
  if (fd >= 0 && fd == pierwsze_wejscie) {
    pierwsze_wejscie = -1;
  }
  if (fd >= 0 && fd == drugie_wejscie) {
    drugie_wejscie = -1;
  }
  return zamknij(plik);
}

extern "C" int fstat(int fd, struct stat* stan) {
  static const auto prawdziwy = prawdziwa<int (*)(int, struct stat*)>("fstat");
  const int wynik = prawdziwy(fd, stan);
  static const bool ukryta = std::getenv("ZMIANA_UKRYTA") != nullptr;
  if (wynik == 0 && ukryta && fd >= 0 && (fd == pierwsze_wejscie || fd == drugie_wejscie)) {
    *stan = stan_pierwszego;
  }
  return wynik;
}

extern "C" int fstat64(int fd, struct stat64* stan) {
  return fstat(fd, reinterpret_cast<struct stat*>(stan));
}

extern "C" int fflush(std::FILE* strumien) {
  static const auto oproznij = prawdziwa<int (*)(std::FILE*)>("fflush");
  const int wynik = oproznij(strumien);
  static std::atomic<int> wyjscia{0};
  static const char* const zatrzymanie = std::getenv("ZATRZYMANIE");
  if (strumien == stdout && zatrzymanie != nullptr && ++wyjscia == std::atoi(zatrzymanie)) {
    raise(SIGTSTP);
  }
  return wynik;
}

extern "C" ssize_t pread(int plik, void* dokad, std::size_t ile, off_t od) {
  return czytajOd<ssize_t (*)(int, void*, std::size_t, off_t)>("pread", plik, dokad, ile, od);
}

extern "C" ssize_t pread64(int plik, void* dokad, std::size_t ile, off_t od) {
  return czytajOd<ssize_t (*)(int, void*, std::size_t, off_t)>("pread64", plik, dokad, ile, od);
}

extern "C" int fdatasync(int fd) {
  struct stat stan {};
  fstat(fd, &stan);
  const Krok krok;
  zanotuj("fdatasync " + sciezka(fd) + " " + std::to_string(stan.st_size));
  return prawdziwa<int (*)(int)>("fdatasync")(fd);
}

extern "C" int fsync(int fd) {
  const Krok krok;
  zanotuj("fsync " + sciezka(fd));
  return prawdziwa<int (*)(int)>("fsync")(fd);
}

extern "C" int rename(const char* z, const char* na) {
  const Krok krok;
  zanotuj(std::string("rename ") + z + " " + na);
  const int wynik = prawdziwa<int (*)(const char*, const char*)>("rename")(z, na);
  pauza();
  return wynik;
}

extern "C" int renameat2(int z_katalog, const char* z, int na_katalog, const char* na,
                         unsigned flagi) {
  const Krok krok;
  zanotuj(std::string("exchange ") + z + " " + na);
  const int wynik = prawdziwa<int (*)(int, const char*, int, const char*, unsigned)>("renameat2")(
      z_katalog, z, na_katalog, na, flagi);
  pauza();
  return wynik;
}

extern "C" int fallocate(int fd, int tryb, off_t od, off_t ile) {
  const int wynik = prawdziwa<int (*)(int, int, off_t, off_t)>("fallocate")(fd, tryb, od, ile);
  if (awaria("fallocate")) {
    errno = ENOSPC;
    return -1;
  }
  return wynik;
}

extern "C" int fallocate64(int fd, int tryb, off_t od, off_t ile) {
  return fallocate(fd, tryb, od, ile);
}

extern "C" int unlink(const char* nazwa) {
  const Krok krok;
  zanotuj(std::string("unlink ") + nazwa);
  return prawdziwa<int (*)(const char*)>("unlink")(nazwa);
}

extern "C" ssize_t writev(int fd, const struct iovec* czesci, int ile) {
  static const auto zapisz = prawdziwa<ssize_t (*)(int, const struct iovec*, int)>("writev");
  if (std::getenv("WYWOLANIA_ZAPISY") != nullptr) {
    const ssize_t zapisane = zapisz(fd, czesci, ile);
    zanotuj("writev " + sciezka(fd) + " " + std::to_string(lseek(fd, 0, SEEK_CUR)));
    return zapisane;
  }
  if (!awaria("krotki_zapis")) {
    return zapisz(fd, czesci, ile);
  }
  static std::atomic<unsigned> zapisow{0};
  const unsigned ktory = ++zapisow;
  if (ktory % kCoPrzerwany == 0) {
    errno = EINTR;
    return -1;
  }
  // The parts cut after a number of bytes that changes from write to write, at least one.
  std::size_t zostalo = 1 + (ktory * 40503U) % kKrotkiZapis;
  struct iovec krotsze[8];
  int krotszych = 0;
  for (int i = 0; i < ile && i < 8 && zostalo > 0; ++i) {
    krotsze[krotszych] = czesci[i];
    krotsze[krotszych].iov_len = std::min(czesci[i].iov_len, zostalo);
    zostalo -= krotsze[krotszych].iov_len;
    ++krotszych;
  }
  return zapisz(fd, krotsze, krotszych);
}

extern "C" int sync_file_range(int fd, off64_t od, off64_t ile, unsigned int flagi) {
  zanotuj("sync_file_range " + sciezka(fd) + " " + std::to_string(od) + " " + std::to_string(ile));
  return prawdziwa<int (*)(int, off64_t, off64_t, unsigned int)>("sync_file_range")(fd, od, ile,
                                                                                    flagi);
}
