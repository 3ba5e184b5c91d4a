// The program's calls of the system on Linux and other POSIX systems: files and names, the
// folders' lock, threads and signals, the console.
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#endif
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "common/system.hpp"

namespace zgniotek::system {

namespace {

// Symbolic links followed one after another at the most, as Linux does (40).
constexpr int kMaksDowiazan = 40;

// `sciezka` with its directory part resolved to the directory's own path, as the system
// reaches it: a chain of links then stays as short as its last step, however long the texts
// of the links put together. Unchanged where that directory is not there (a dangling link,
// which the open then refuses) or in the current one.
std::string skroc(const std::string& sciezka) {
  const std::string katalog = katalogZ(sciezka);
  if (katalog.empty()) {
    return sciezka;
  }
  char* const pelny = realpath(katalog.c_str(), nullptr);
  if (pelny == nullptr) {
    return sciezka;
  }
  std::string wynik = pelny;
  std::free(pelny);
  if (!wynik.ends_with('/')) {
    wynik += '/';
  }
  return wynik + sciezka.substr(katalog.size());
}

// The process's umask, read once as the program is loaded, before any thread starts: umask()
// only reads it by setting it, which another thread's new file would meet half done. The
// program never changes it.
const mode_t kMaskaProcesu = [] {
  const mode_t maska = umask(0);
  umask(maska);
  return maska;
}();

// The signals that end the program, which wait outside the steps of a replacement.
sigset_t sygnalyKonca() {
  sigset_t zbior;
  sigemptyset(&zbior);
  for (const int sygnal : kSygnalyKonca) {
    sigaddset(&zbior, sygnal);
  }
  return zbior;
}

static_assert(sizeof(sigset_t) <= 128, "BezPrzerwania keeps the mask");

// The path that opens folder `katalog`, as katalogZ() gives it: empty is the current one.
const char* sciezkaKatalogu(const std::string& katalog) {
  return katalog.empty() ? "." : katalog.c_str();
}

// A file's identity on this machine: its device and inode, "urzadzenie:wezel".
std::string numerWezla(dev_t urzadzenie, ino_t wezel) {
  return std::to_string(urzadzenie) + ":" + std::to_string(wezel);
}

}  // namespace

std::FILE* otworzKazdyBajt(const char* nazwa) {
  return std::fopen(nazwa, "r");
}

bool jestKatalogiem(const char* nazwa) {
  struct stat stan;
  return stat(nazwa, &stan) == 0 && S_ISDIR(stan.st_mode);
}

bool jestNiezwykly(const char* nazwa) {
  struct stat stan;
  return stat(nazwa, &stan) == 0 && !S_ISREG(stan.st_mode) && !S_ISDIR(stan.st_mode);
}

bool stanPliku(std::FILE* plik, StanPliku& stan) {
  struct stat opis {};
  if (fstat(fileno(plik), &opis) != 0) {
    return false;
  }
  stan = {static_cast<std::uint64_t>(opis.st_dev),
          static_cast<std::uint64_t>(opis.st_ino),
          S_ISREG(opis.st_mode),
          static_cast<std::uint64_t>(opis.st_size),
          opis.st_mtim.tv_sec,
          opis.st_mtim.tv_nsec,
          opis.st_ctim.tv_sec,
          opis.st_ctim.tv_nsec};
  return true;
}

bool istnieje(const char* nazwa) {
  struct stat stan;
  errno = 0;
  if (lstat(nazwa, &stan) == 0) {
    return true;
  }
  if (errno == ENOENT) {
    errno = 0;
  }
  return false;
}

int sciezkaZapisu(const char* nazwa, std::string& cel) {
  cel = nazwa;
  struct stat stan;
  if (lstat(nazwa, &stan) != 0 || !S_ISLNK(stan.st_mode)) {
    return 0;
  }
  // The system's own rules decide whether a link is followed (protected symlinks refuse
  // another user's link in a shared directory), for a dangling link as well.
  struct stat koniec;
  if (stat(nazwa, &koniec) == 0) {
    if (!S_ISREG(koniec.st_mode)) {
      return 0;
    }
    // Writing through the link must be allowed too: opened for writing, not emptied.
    const int fd = open(nazwa, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      return errno;
    }
    close(fd);
  } else if (errno != ENOENT) {
    return errno;  // a refused link, a loop of links, a directory that cannot be searched
  }
  // Each link in turn, as the system goes through them.
  for (int skok = 0; lstat(cel.c_str(), &stan) == 0 && S_ISLNK(stan.st_mode); ++skok) {
    if (skok == kMaksDowiazan) {
      return ELOOP;
    }
    std::array<char, 4096> cel_linku{};
    const ssize_t dlugosc = readlink(cel.c_str(), cel_linku.data(), cel_linku.size());
    if (dlugosc < 0) {
      return errno;
    }
    if (static_cast<std::size_t>(dlugosc) == cel_linku.size()) {
      return ENAMETOOLONG;
    }
    std::string dalej(cel_linku.data(), static_cast<std::size_t>(dlugosc));
    if (!dalej.starts_with('/')) {
      dalej.insert(0, katalogZ(cel));
    }
    cel = skroc(dalej);
  }
  return 0;
}

// The permissions of the regular file it replaces, or what creating it anew would give under
// the umask (also where the name is a link, a device or a pipe, which the new file replaces
// but whose permissions are not a file's).
unsigned uprawnieniaDla(const char* cel) {
  struct stat stan;
  if (lstat(cel, &stan) == 0 && S_ISREG(stan.st_mode)) {
    return stan.st_mode & 07777;
  }
  return 0666 & ~kMaskaProcesu;
}

bool nadajUprawnienia(std::FILE* plik, unsigned tryb) {
  return fchmod(fileno(plik), static_cast<mode_t>(tryb)) == 0;
}

std::FILE* utworzTymczasowy(std::string& wzor) {
  const int fd = mkstemp(wzor.data());
  if (fd < 0) {
    return nullptr;
  }
  std::FILE* plik = fdopen(fd, "w");
  if (plik == nullptr) {
    const int kod = errno;
    close(fd);
    unlink(wzor.c_str());
    errno = kod;
  }
  return plik;
}

bool utworzPusty(std::string& wzor) {
  const int fd = mkstemp(wzor.data());
  return fd >= 0 && close(fd) == 0;
}

bool zamien(const char* a, const char* b) noexcept {
#ifdef RENAME_EXCHANGE
  return renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE) == 0;
#else
  static_cast<void>(a);
  static_cast<void>(b);
  errno = ENOSYS;
  return false;
#endif
}

bool przenies(const char* z, const char* na) noexcept {
  return rename(z, na) == 0;
}

bool usun(const char* nazwa) noexcept {
  return unlink(nazwa) == 0;
}

bool przydziel(std::FILE* plik, std::uint64_t od, std::uint64_t ile) {
#ifdef __linux__
  struct statfs system_plikow {};
  if (fstatfs(fileno(plik), &system_plikow) == 0 &&
      (system_plikow.f_type == TMPFS_MAGIC || system_plikow.f_type == RAMFS_MAGIC)) {
    errno = EOPNOTSUPP;
    return false;
  }
  return fallocate(fileno(plik), FALLOC_FL_KEEP_SIZE, static_cast<off_t>(od),
                   static_cast<off_t>(ile)) == 0;
#else
  static_cast<void>(plik);
  static_cast<void>(od);
  static_cast<void>(ile);
  return false;
#endif
}

bool zapisz(std::FILE* plik, std::string_view pierwsze, std::string_view drugie) {
  // The stream has no buffer of its own (bezBufora()), so its descriptor takes the bytes.
  std::array<iovec, 2> czesci{iovec{const_cast<char*>(pierwsze.data()), pierwsze.size()},
                              iovec{const_cast<char*>(drugie.data()), drugie.size()}};
  std::size_t zostalo = pierwsze.size() + drugie.size();
  std::size_t od = 0;  // the first part with bytes still to write
  while (zostalo > 0) {
    while (czesci[od].iov_len == 0) {
      ++od;
    }
    const ssize_t zapisane =
        writev(fileno(plik), czesci.data() + od, static_cast<int>(czesci.size() - od));
    if (zapisane < 0 && errno == EINTR) {
      continue;
    }
    if (zapisane <= 0) {
      if (zapisane == 0) {
        errno = EIO;  // a regular file takes at least a byte or says why not
      }
      return false;
    }
    // A short write goes on from where it stopped.
    zostalo -= static_cast<std::size_t>(zapisane);
    for (auto wziete = static_cast<std::size_t>(zapisane); wziete > 0;) {
      const std::size_t z_tej = std::min(wziete, czesci[od].iov_len);
      czesci[od].iov_base = static_cast<char*>(czesci[od].iov_base) + z_tej;
      czesci[od].iov_len -= z_tej;
      wziete -= z_tej;
      od += czesci[od].iov_len == 0 ? 1U : 0U;
    }
  }
  return true;
}

void obetnij(std::FILE* plik, std::uint64_t dlugosc) {
  [[maybe_unused]] const int oddane = ftruncate(fileno(plik), static_cast<off_t>(dlugosc));
}

void zacznijZapis(std::FILE* plik, std::uint64_t od, std::uint64_t ile) {
#ifdef __linux__
  [[maybe_unused]] const int zaczete = sync_file_range(
      fileno(plik), static_cast<off_t>(od), static_cast<off_t>(ile), SYNC_FILE_RANGE_WRITE);
#else
  static_cast<void>(plik);
  static_cast<void>(od);
  static_cast<void>(ile);
#endif
}

bool utrwal(std::FILE* plik) {
  // Not tried again on EINTR: a failed flush may have dropped the pages it could not write.
  return fdatasync(fileno(plik)) == 0;
}

bool utrwalKatalog(const char* sciezka) {
  const std::string katalog = katalogZ(sciezka);
  const int fd = open(sciezkaKatalogu(katalog), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  const bool utrwalony = fsync(fd) == 0;
  const int kod = errno;
  close(fd);
  errno = kod;
  return utrwalony;
}

BlokadaKatalogow::BlokadaKatalogow(const std::vector<std::string>& sciezki) {
  struct Katalog {
    dev_t urzadzenie;
    ino_t wezel;
    int fd;
    std::size_t plik;  // the first file in it
  };
  std::vector<Katalog> katalogi;
  for (std::size_t i = 0; i < sciezki.size() && blad_ == 0; ++i) {
    const std::string katalog = katalogZ(sciezki[i]);
    // Read access: flock() and fsync() take no descriptor opened only to find the directory.
    const int fd = open(sciezkaKatalogu(katalog), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat stan {};
    if (fd < 0 || fstat(fd, &stan) != 0) {
      blad_ = ostatniBlad();
      ktory_ = i;
      if (fd >= 0) {
        close(fd);
      }
      break;
    }
    const auto ten = std::find_if(katalogi.begin(), katalogi.end(), [&](const Katalog& k) {
      return k.urzadzenie == stan.st_dev && k.wezel == stan.st_ino;
    });
    if (ten != katalogi.end()) {
      close(fd);  // one descriptor for each: two would lock against each other
      continue;
    }
    katalogi.push_back({stan.st_dev, stan.st_ino, fd, i});
  }
  std::sort(katalogi.begin(), katalogi.end(), [](const Katalog& a, const Katalog& b) {
    return a.urzadzenie != b.urzadzenie ? a.urzadzenie < b.urzadzenie : a.wezel < b.wezel;
  });
  for (const Katalog& k : katalogi) {
    uchwyty_.push_back(k.fd);
    pliki_.push_back(k.plik);
    tozsamosci_.push_back(numerWezla(k.urzadzenie, k.wezel));
  }
}

bool BlokadaKatalogow::teSame(const std::vector<std::string>& sciezki) const {
  std::vector<std::string> teraz;
  for (const std::string& sciezka : sciezki) {
    const std::string katalog = katalogZ(sciezka);
    struct stat stan {};
    if (stat(sciezkaKatalogu(katalog), &stan) != 0) {
      return false;
    }
    const std::string tozsamosc = numerWezla(stan.st_dev, stan.st_ino);
    if (std::find(teraz.begin(), teraz.end(), tozsamosc) == teraz.end()) {
      teraz.push_back(tozsamosc);
    }
  }
  std::vector<std::string> zablokowane = tozsamosci_;
  std::sort(teraz.begin(), teraz.end());
  std::sort(zablokowane.begin(), zablokowane.end());
  return teraz == zablokowane;
}

BlokadaKatalogow::~BlokadaKatalogow() {
  for (const std::intptr_t fd : uchwyty_) {
    close(static_cast<int>(fd));  // closing the last descriptor lets its lock go
  }
}

bool BlokadaKatalogow::zablokuj(Rodzaj rodzaj,
                                const std::function<void(std::size_t)>& przed_czekaniem) {
  const int tryb = rodzaj == Rodzaj::wspolna ? LOCK_SH : LOCK_EX;
  for (; zablokowane_ < uchwyty_.size(); ++zablokowane_) {
    const int fd = static_cast<int>(uchwyty_[zablokowane_]);
    int wynik = flock(fd, tryb | LOCK_NB);
    if (wynik != 0 && errno == EWOULDBLOCK) {
      if (przed_czekaniem) {
        przed_czekaniem(pliki_[zablokowane_]);
      }
      do {
        wynik = flock(fd, tryb);
      } while (wynik != 0 && errno == EINTR);
    }
    if (wynik != 0) {
      const int kod = errno;
      ktory_ = pliki_[zablokowane_];
      odblokuj();
      errno = kod;
      return false;
    }
  }
  return true;
}

void BlokadaKatalogow::odblokuj() noexcept {
  for (; zablokowane_ > 0; --zablokowane_) {
    flock(static_cast<int>(uchwyty_[zablokowane_ - 1]), LOCK_UN);
  }
}

KatalogPliku::KatalogPliku(const std::string& sciezka) {
  const std::string katalog = katalogZ(sciezka);
#ifdef O_PATH
  constexpr int kTryb = O_PATH | O_DIRECTORY | O_CLOEXEC;  // enough for unlinkat, no read right
#else
  constexpr int kTryb = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
  uchwyt_ = open(sciezkaKatalogu(katalog), kTryb);
}

KatalogPliku::~KatalogPliku() {
  if (uchwyt_ >= 0) {
    close(uchwyt_);
  }
}

bool KatalogPliku::usunJesliJest(const std::string& nazwa) const {
  if (uchwyt_ < 0) {
    return true;
  }
  struct stat stan {};
  const int fd = uchwyt_;
  if (fstatat(fd, nazwa.c_str(), &stan, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT;
  }
  return unlinkat(fd, nazwa.c_str(), 0) == 0;
}

std::string tozsamoscPliku(const std::string& sciezka, bool za_dowiazaniem) {
  struct stat stan {};
  if ((za_dowiazaniem ? stat(sciezka.c_str(), &stan) : lstat(sciezka.c_str(), &stan)) == 0) {
    return "plik " + numerWezla(stan.st_dev, stan.st_ino);
  }
  const std::string katalog = katalogZ(sciezka);
  char* const pelny = realpath(sciezkaKatalogu(katalog), nullptr);
  if (pelny == nullptr) {
    return "sciezka " + sciezka;
  }
  std::string wynik = std::string("sciezka ") + pelny + "/" + sciezka.substr(katalog.size());
  std::free(pelny);
  return wynik;
}

bool moznaTworzycObok(const std::string& sciezka) {
  const std::string katalog = katalogZ(sciezka);
  return access(sciezkaKatalogu(katalog), W_OK | X_OK) == 0;
}

std::string sciezkaOdczytu(const char* nazwa) {
  struct stat stan {};
  if (lstat(nazwa, &stan) != 0 || !S_ISLNK(stan.st_mode)) {
    return nazwa;
  }
  char* const pelny = realpath(nazwa, nullptr);
  if (pelny == nullptr) {
    return nazwa;
  }
  std::string wynik = pelny;
  std::free(pelny);
  return wynik;
}

BezPrzerwania::BezPrzerwania() {
  const sigset_t konca = sygnalyKonca();
  sigset_t poprzednia;
  pthread_sigmask(SIG_BLOCK, &konca, &poprzednia);
  std::memcpy(poprzednia_maska_, &poprzednia, sizeof poprzednia);
}

BezPrzerwania::~BezPrzerwania() {
  // A signal that came in the meantime is delivered here, to a whole state.
  sigset_t poprzednia;
  std::memcpy(&poprzednia, poprzednia_maska_, sizeof poprzednia);
  pthread_sigmask(SIG_SETMASK, &poprzednia, nullptr);
}

void bezBufora(std::FILE* plik) {
  std::setvbuf(plik, nullptr, _IONBF, 0);
}

std::uint64_t zaZnakiemKonca(const char* /*nazwa*/, std::uint64_t /*dane*/) {
  return 0;
}

bool czytaWszedzie(const StanPliku& stan) {
  return stan.zwykly;
}

std::size_t czytajOd(std::FILE* plik, std::uint64_t od, char* dokad, std::size_t ile, int& blad) {
  std::size_t przeczytane = 0;
  while (przeczytane < ile) {
    const ssize_t n = pread(fileno(plik), dokad + przeczytane, ile - przeczytane,
                            static_cast<off_t>(od + przeczytane));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      blad = errno;
    }
    if (n <= 0) {
      break;
    }
    przeczytane += static_cast<std::size_t>(n);
  }
  return przeczytane;
}

bool bledyNaTerminalu() {
  return isatty(STDERR_FILENO) != 0;
}

std::size_t kolumnyBledow() {
  winsize okno{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &okno) != 0) {
    return 0;
  }
  return okno.ws_col;
}

NaKonsoli piszNaKonsoleZnakow(std::FILE* /*plik*/, std::string_view /*tekst*/) {
  return NaKonsoli::nie_konsola;  // terminals here take the bytes in the user's locale
}

bool wyjscieNaTerminalu() {
  return isatty(STDOUT_FILENO) != 0;
}

void piszBledy(const char* dane, std::size_t ile) noexcept {
  while (ile > 0) {
    const ssize_t zapisane = write(STDERR_FILENO, dane, ile);
    if (zapisane < 0 && errno == EINTR) {
      continue;
    }
    if (zapisane <= 0) {
      return;
    }
    dane += zapisane;
    ile -= static_cast<std::size_t>(zapisane);
  }
}

unsigned procesory() {
#ifdef __linux__
  cpu_set_t dozwolone;
  CPU_ZERO(&dozwolone);
  if (sched_getaffinity(0, sizeof dozwolone, &dozwolone) == 0) {
    return static_cast<unsigned>(CPU_COUNT(&dozwolone));
  }
#endif
  return std::thread::hardware_concurrency();
}

double czekanieNaProcesor() {
  // Linux: the nanoseconds the thread has run and waited on a run queue.
  std::FILE* const plik = std::fopen("/proc/thread-self/schedstat", "r");
  if (plik == nullptr) {
    return -1;
  }
  std::array<char, 128> tekst{};
  const std::size_t ile = std::fread(tekst.data(), 1, tekst.size() - 1, plik);
  std::fclose(plik);
  return udzialCzekania(std::string_view(tekst.data(), ile));
}

std::thread watekBezSygnalow(std::function<void()> praca) {
  // A new thread starts with the mask of the one that makes it.
  struct Maska {
    sigset_t dotad;
    Maska() {
      sigset_t wszystkie;
      sigfillset(&wszystkie);
      pthread_sigmask(SIG_BLOCK, &wszystkie, &dotad);
    }
    ~Maska() { pthread_sigmask(SIG_SETMASK, &dotad, nullptr); }
    Maska(const Maska&) = delete;
    Maska& operator=(const Maska&) = delete;
  } const maska;
  return std::thread(std::move(praca));
}

void zatrzymajKroki() noexcept {
  // One thread: a handler never runs inside a step, which blocks the signals.
}

}  // namespace zgniotek::system
