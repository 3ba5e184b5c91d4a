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

ZBledem<std::FILE*> otworzDoOdczytu(const char* nazwa, bool /*kazdy_bajt*/) {
  std::FILE* const plik = std::fopen(nazwa, "r");
  if (plik == nullptr) {
    return {nullptr, Blad::poWywolaniu(Wywolanie::otwarcie)};
  }
  return {plik, {}};
}

bool jestKatalogiem(const char* nazwa) {
  struct stat stan;
  return stat(nazwa, &stan) == 0 && S_ISDIR(stan.st_mode);
}

bool jestNiezwykly(const char* nazwa) {
  struct stat stan;
  return stat(nazwa, &stan) == 0 && !S_ISREG(stan.st_mode) && !S_ISDIR(stan.st_mode);
}

ZBledem<StanPliku> stanPliku(std::FILE* plik) {
  struct stat opis {};
  if (fstat(fileno(plik), &opis) != 0) {
    return {{}, Blad::poWywolaniu(Wywolanie::stan)};
  }
  const StanPliku stan{static_cast<std::uint64_t>(opis.st_dev),
                       static_cast<std::uint64_t>(opis.st_ino),
                       S_ISREG(opis.st_mode),
                       static_cast<std::uint64_t>(opis.st_size),
                       opis.st_mtim.tv_sec,
                       opis.st_mtim.tv_nsec,
                       opis.st_ctim.tv_sec,
                       opis.st_ctim.tv_nsec};
  return {stan, {}};
}

ZBledem<bool> istnieje(const char* nazwa) {
  struct stat stan;
  if (lstat(nazwa, &stan) == 0) {
    return {true, {}};
  }
  if (errno == ENOENT) {
    return {false, {}};
  }
  return {false, Blad::poWywolaniu(Wywolanie::stan)};
}

ZBledem<std::string> sciezkaZapisu(const char* nazwa) {
  ZBledem<std::string> wynik{nazwa, {}};
  std::string& cel = wynik.wartosc;
  const auto odmowa = [&wynik](Wywolanie wywolanie, int kod) {
    wynik.blad = Blad::systemu(wywolanie, kod);
    return wynik;
  };
  struct stat stan;
  if (lstat(nazwa, &stan) != 0 || !S_ISLNK(stan.st_mode)) {
    return wynik;
  }
  // The system's own rules decide whether a link is followed (protected symlinks refuse
  // another user's link in a shared directory), for a dangling link as well.
  struct stat koniec;
  if (stat(nazwa, &koniec) == 0) {
    if (!S_ISREG(koniec.st_mode)) {
      return wynik;
    }
    // Writing through the link must be allowed too: opened for writing, not emptied.
    const int fd = open(nazwa, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      return odmowa(Wywolanie::dowiazanie, errno);
    }
    close(fd);
  } else if (errno != ENOENT) {
    // a refused link, a loop of links, a directory that cannot be searched
    return odmowa(Wywolanie::dowiazanie, errno);
  }
  // Each link in turn, as the system goes through them.
  for (int skok = 0; lstat(cel.c_str(), &stan) == 0 && S_ISLNK(stan.st_mode); ++skok) {
    if (skok == kMaksDowiazan) {
      return odmowa(Wywolanie::dowiazanie, ELOOP);
    }
    std::array<char, 4096> cel_linku{};
    const ssize_t dlugosc = readlink(cel.c_str(), cel_linku.data(), cel_linku.size());
    if (dlugosc < 0) {
      return odmowa(Wywolanie::dowiazanie, errno);
    }
    if (static_cast<std::size_t>(dlugosc) == cel_linku.size()) {
      return odmowa(Wywolanie::dowiazanie, ENAMETOOLONG);
    }
    std::string dalej(cel_linku.data(), static_cast<std::size_t>(dlugosc));
    if (!dalej.starts_with('/')) {
      dalej.insert(0, katalogZ(cel));
    }
    cel = skroc(dalej);
  }
  return wynik;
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

Blad nadajUprawnienia(std::FILE* plik, unsigned tryb) {
  if (fchmod(fileno(plik), static_cast<mode_t>(tryb)) != 0) {
    return Blad::poWywolaniu(Wywolanie::uprawnienia);
  }
  return {};
}

ZBledem<std::FILE*> utworzTymczasowy(std::string& wzor) {
  const int fd = mkstemp(wzor.data());
  if (fd < 0) {
    return {nullptr, Blad::poWywolaniu(Wywolanie::tworzenie)};
  }
  std::FILE* plik = fdopen(fd, "w");
  if (plik == nullptr) {
    const Blad blad = Blad::poWywolaniu(Wywolanie::tworzenie);
    close(fd);
    unlink(wzor.c_str());
    return {nullptr, blad};
  }
  return {plik, {}};
}

Blad utworzPusty(std::string& wzor) {
  const int fd = mkstemp(wzor.data());
  if (fd < 0 || close(fd) != 0) {
    return Blad::poWywolaniu(Wywolanie::tworzenie);
  }
  return {};
}

Blad zamien(const char* a, const char* b) noexcept {
#ifdef RENAME_EXCHANGE
  if (renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE) != 0) {
    return Blad::poWywolaniu(Wywolanie::zamiana);
  }
  return {};
#else
  static_cast<void>(a);
  static_cast<void>(b);
  return Blad::systemu(Wywolanie::zamiana, ENOSYS);
#endif
}

Blad przenies(const char* z, const char* na) noexcept {
  if (rename(z, na) != 0) {
    return Blad::poWywolaniu(Wywolanie::przeniesienie);
  }
  return {};
}

Blad usun(const char* nazwa) noexcept {
  if (unlink(nazwa) != 0) {
    return Blad::poWywolaniu(Wywolanie::usuniecie);
  }
  return {};
}

Blad przydziel(std::FILE* plik, std::uint64_t od, std::uint64_t ile) {
#ifdef __linux__
  struct statfs system_plikow {};
  if (fstatfs(fileno(plik), &system_plikow) == 0 &&
      (system_plikow.f_type == TMPFS_MAGIC || system_plikow.f_type == RAMFS_MAGIC)) {
    return Blad::systemu(Wywolanie::przydzial, EOPNOTSUPP);
  }
  if (fallocate(fileno(plik), FALLOC_FL_KEEP_SIZE, static_cast<off_t>(od),
                static_cast<off_t>(ile)) != 0) {
    return Blad::poWywolaniu(Wywolanie::przydzial);
  }
  return {};
#else
  static_cast<void>(plik);
  static_cast<void>(od);
  static_cast<void>(ile);
  return Blad::systemu(Wywolanie::przydzial, EOPNOTSUPP);
#endif
}

Blad zapisz(std::FILE* plik, std::string_view pierwsze, std::string_view drugie) {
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
    if (zapisane < 0) {
      return Blad::poWywolaniu(Wywolanie::zapis);
    }
    if (zapisane == 0) {
      // A regular file takes at least a byte or says why not.
      return Blad::programu(Wywolanie::zapis, Odmowa::bez_kodu);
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
  return {};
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

Blad utrwal(std::FILE* plik) {
  // Not tried again on EINTR: a failed flush may have dropped the pages it could not write.
  if (fdatasync(fileno(plik)) != 0) {
    return Blad::poWywolaniu(Wywolanie::utrwalenie);
  }
  return {};
}

Blad utrwalKatalog(const char* sciezka) {
  const std::string katalog = katalogZ(sciezka);
  const int fd = open(sciezkaKatalogu(katalog), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return Blad::poWywolaniu(Wywolanie::katalog);
  }
  const Blad blad = fsync(fd) == 0 ? Blad() : Blad::poWywolaniu(Wywolanie::katalog);
  close(fd);
  return blad;
}

Blad BlokadaKatalogow::otworz(const std::vector<std::string>& sciezki) {
  struct Katalog {
    dev_t urzadzenie;
    ino_t wezel;
    int fd;
    std::size_t plik;  // the first file in it
  };
  std::vector<Katalog> katalogi;
  Blad blad;
  for (std::size_t i = 0; i < sciezki.size() && !blad; ++i) {
    const std::string katalog = katalogZ(sciezki[i]);
    // Read access: flock() and fsync() take no descriptor opened only to find the directory.
    const int fd = open(sciezkaKatalogu(katalog), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat stan {};
    if (fd < 0 || fstat(fd, &stan) != 0) {
      blad = Blad::poWywolaniu(Wywolanie::katalogi);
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
  return blad;
}

ZBledem<bool> BlokadaKatalogow::teSame(const std::vector<std::string>& sciezki) {
  std::vector<std::string> teraz;
  for (std::size_t i = 0; i < sciezki.size(); ++i) {
    const std::string katalog = katalogZ(sciezki[i]);
    struct stat stan {};
    if (stat(sciezkaKatalogu(katalog), &stan) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) {
        return {false, {}};  // renamed away, or a file in its place
      }
      ktory_ = i;
      return {false, Blad::poWywolaniu(Wywolanie::katalogi)};
    }
    const std::string tozsamosc = numerWezla(stan.st_dev, stan.st_ino);
    if (std::find(teraz.begin(), teraz.end(), tozsamosc) == teraz.end()) {
      teraz.push_back(tozsamosc);
    }
  }
  std::vector<std::string> zablokowane = tozsamosci_;
  std::sort(teraz.begin(), teraz.end());
  std::sort(zablokowane.begin(), zablokowane.end());
  return {teraz == zablokowane, {}};
}

BlokadaKatalogow::~BlokadaKatalogow() {
  for (const std::intptr_t fd : uchwyty_) {
    close(static_cast<int>(fd));  // closing the last descriptor lets its lock go
  }
}

Blad BlokadaKatalogow::zablokuj(Rodzaj rodzaj,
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
      const Blad blad = Blad::poWywolaniu(Wywolanie::blokada);
      ktory_ = pliki_[zablokowane_];
      odblokuj();
      return blad;
    }
  }
  return {};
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

Blad KatalogPliku::usunJesliJest(const std::string& nazwa) const {
  if (uchwyt_ < 0) {
    return {};
  }
  struct stat stan {};
  const int fd = uchwyt_;
  if (fstatat(fd, nazwa.c_str(), &stan, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? Blad() : Blad::poWywolaniu(Wywolanie::stan);
  }
  if (unlinkat(fd, nazwa.c_str(), 0) != 0) {
    return Blad::poWywolaniu(Wywolanie::usuniecie);
  }
  return {};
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

ZBledem<std::size_t> czytajOd(std::FILE* plik, std::uint64_t od, char* dokad, std::size_t ile) {
  ZBledem<std::size_t> wynik{0, {}};
  std::size_t& przeczytane = wynik.wartosc;
  while (przeczytane < ile) {
    const ssize_t n = pread(fileno(plik), dokad + przeczytane, ile - przeczytane,
                            static_cast<off_t>(od + przeczytane));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      wynik.blad = Blad::poWywolaniu(Wywolanie::odczyt);
    }
    if (n <= 0) {
      break;
    }
    przeczytane += static_cast<std::size_t>(n);
  }
  return wynik;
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
