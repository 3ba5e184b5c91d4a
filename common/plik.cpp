#include "common/plik.hpp"

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "common/komunikaty.hpp"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace zgniotek {

namespace {

// Disk space claimed for an output file at once, ahead of its writes (16 MiB): blocks
// allocated in one go cost the file system less than a page at a time as it is written.
constexpr std::uint64_t kPrzydzial = std::uint64_t{16} << 20;

// Temporary files open at once, at the most (a compression writes two).
constexpr std::size_t kMaksTymczasowych = 4;
// Bytes of a temporary file's name, terminator included.
constexpr std::size_t kMaksNazwyTymczasowej = 64;

// The temporary files not yet put in place, where a signal handler can read them: a slot is
// marked taken only once its name is whole, and freed before the file is renamed or removed.
struct Tymczasowy {
  std::array<char, kMaksNazwyTymczasowej> nazwa;
  volatile std::sig_atomic_t zajety;
};
std::array<Tymczasowy, kMaksTymczasowych> tymczasowe{};

int zajmijMiejsce(const std::string& nazwa) {
  if (nazwa.size() >= kMaksNazwyTymczasowej) {
    return -1;
  }
  for (std::size_t i = 0; i < tymczasowe.size(); ++i) {
    if (tymczasowe[i].zajety == 0) {
      std::memcpy(tymczasowe[i].nazwa.data(), nazwa.c_str(), nazwa.size() + 1);
      tymczasowe[i].zajety = 1;
      return static_cast<int>(i);
    }
  }
  return -1;
}

void zwolnijMiejsce(int& miejsce) {
  if (miejsce >= 0) {
    tymczasowe[static_cast<std::size_t>(miejsce)].zajety = 0;
    miejsce = -1;
  }
}

// The errno left by a failed call, or EIO where the call left none.
int ostatniBlad() {
  return errno != 0 ? errno : EIO;
}

#ifdef _WIN32

bool jestKatalogiem(const char* nazwa) {
  struct _stat64 stan;
  return _stat64(nazwa, &stan) == 0 && (stan.st_mode & _S_IFDIR) != 0;
}

// Creates a new, empty temporary file named after `wzor` (which ends in XXXXXX) and opens it
// as a text stream.
std::FILE* utworzTymczasowy(std::string& wzor, const char* /*nazwa*/) {
  const std::string poczatek = wzor;
  for (int proba = 0; proba < 100; ++proba) {
    wzor = poczatek;
    if (_mktemp_s(wzor.data(), wzor.size() + 1) != 0) {
      return nullptr;
    }
    int fd = -1;
    if (_sopen_s(&fd, wzor.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_TEXT, _SH_DENYNO,
                 _S_IREAD | _S_IWRITE) == 0) {
      std::FILE* plik = _fdopen(fd, "w");
      if (plik == nullptr) {
        const int kod = ostatniBlad();
        _close(fd);
        std::remove(wzor.c_str());
        errno = kod;
      }
      return plik;
    }
    if (errno != EEXIST) {
      return nullptr;
    }
  }
  return nullptr;
}

bool przeniesNa(const std::string& z, const char* na) {
  if (MoveFileExA(z.c_str(), na, MOVEFILE_REPLACE_EXISTING) != 0) {
    return true;
  }
  errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
  return false;
}

#else

bool jestKatalogiem(const char* nazwa) {
  struct stat stan;
  return stat(nazwa, &stan) == 0 && S_ISDIR(stan.st_mode);
}

// The permissions a new file gets: those of the file it replaces, or what creating it anew
// would give under the umask.
mode_t uprawnieniaDla(const char* nazwa) {
  struct stat stan;
  if (stat(nazwa, &stan) == 0) {
    return stan.st_mode & 07777;
  }
  const mode_t maska = umask(0);
  umask(maska);
  return 0666 & ~maska;
}

// Creates a new, empty temporary file named after `wzor` (which ends in XXXXXX) with the
// permissions the target `nazwa` should have, and opens it for writing.
std::FILE* utworzTymczasowy(std::string& wzor, const char* nazwa) {
  const int fd = mkstemp(wzor.data());
  if (fd < 0) {
    return nullptr;
  }
  std::FILE* plik = nullptr;
  if (fchmod(fd, uprawnieniaDla(nazwa)) == 0) {
    plik = fdopen(fd, "w");
  }
  if (plik == nullptr) {
    const int kod = ostatniBlad();
    close(fd);
    unlink(wzor.c_str());
    errno = kod;
  }
  return plik;
}

bool przeniesNa(const std::string& z, const char* na) {
  return std::rename(z.c_str(), na) == 0;
}

#endif

}  // namespace

PlikDoOdczytu::PlikDoOdczytu(const char* nazwa) : nazwa_(nazwa) {
  errno = 0;
  plik_ = std::fopen(nazwa, "r");
  if (plik_ == nullptr) {
    blad_ = ostatniBlad();
  }
}

PlikDoOdczytu::~PlikDoOdczytu() {
  if (plik_ != nullptr) {
    std::fclose(plik_);
  }
}

std::size_t PlikDoOdczytu::czytaj(char* dokad, std::size_t ile) {
  if (plik_ == nullptr || blad_ != 0) {
    return 0;
  }
  errno = 0;
  const std::size_t przeczytane = std::fread(dokad, 1, ile, plik_);
  if (przeczytane < ile && std::ferror(plik_) != 0) {
    blad_ = ostatniBlad();
  }
  return przeczytane;
}

PlikDoZapisu::PlikDoZapisu(const char* nazwa) : nazwa_(nazwa) {
  // A directory under the target's name would only refuse the rename at the very end.
  if (jestKatalogiem(nazwa)) {
    blad_ = EISDIR;
    return;
  }
  std::string wzor = std::string(nazwa) + ".XXXXXX";
  errno = 0;
  plik_ = utworzTymczasowy(wzor, nazwa);
  if (plik_ == nullptr) {
    blad_ = ostatniBlad();
    return;
  }
  tymczasowy_ = std::move(wzor);
  miejsce_ = zajmijMiejsce(tymczasowy_);
}

PlikDoZapisu::~PlikDoZapisu() {
  porzuc();
}

bool PlikDoZapisu::zapisz(const char* dane, std::size_t ile) {
  if (plik_ == nullptr || blad_ != 0) {
    return false;
  }
  przydziel(ile);
  errno = 0;
  if (std::fwrite(dane, 1, ile, plik_) != ile) {
    blad_ = ostatniBlad();
    return false;
  }
  zapisane_ += ile;
  return true;
}

// Claims the disk space that the next `ile` bytes need, kPrzydzial at a time, past the end of
// the file, where Linux can: zamknij() gives back what the file did not take. Wherever the
// system refuses (no room for a whole step, a file system without it) the writes go on as
// they would without, and a lack of room shows in the writes themselves.
void PlikDoZapisu::przydziel(std::size_t ile) {
#ifdef __linux__
  if (!przydzielaj_ || zapisane_ + ile <= przydzielone_) {
    return;
  }
  const std::uint64_t dlugosc = std::max(kPrzydzial, zapisane_ + ile - przydzielone_);
  if (fallocate(fileno(plik_), FALLOC_FL_KEEP_SIZE, static_cast<off_t>(przydzielone_),
                static_cast<off_t>(dlugosc)) == 0) {
    przydzielone_ += dlugosc;
  } else {
    przydzielaj_ = false;
  }
#else
  static_cast<void>(ile);
#endif
}

bool PlikDoZapisu::zamknij() {
  if (plik_ == nullptr) {
    return false;
  }
  errno = 0;
  if (std::fflush(plik_) != 0 && blad_ == 0) {
    blad_ = ostatniBlad();
  }
#ifdef __linux__
  // Gives back the space claimed past the end, also what a refused claim may have taken.
  // The file's bytes are whole either way, so a failure here is no failure of the file.
  if (przydzielone_ != 0 || !przydzielaj_) {
    [[maybe_unused]] const int oddane = ftruncate(fileno(plik_), static_cast<off_t>(zapisane_));
  }
#endif
  errno = 0;
  if (std::fclose(plik_) != 0 && blad_ == 0) {
    blad_ = ostatniBlad();
  }
  plik_ = nullptr;
  return blad_ == 0;
}

bool PlikDoZapisu::podmien() {
  if (plik_ != nullptr || blad_ != 0 || tymczasowy_.empty()) {
    return false;
  }
  zwolnijMiejsce(miejsce_);
  errno = 0;
  if (!przeniesNa(tymczasowy_, nazwa_)) {
    blad_ = ostatniBlad();
    return false;
  }
  tymczasowy_.clear();
  return true;
}

void PlikDoZapisu::porzuc() {
  if (plik_ != nullptr) {
    std::fclose(plik_);
    plik_ = nullptr;
  }
  zwolnijMiejsce(miejsce_);
  if (!tymczasowy_.empty()) {
    std::remove(tymczasowy_.c_str());
    tymczasowy_.clear();
  }
}

bool zglosBlad(const PlikDoOdczytu& plik) {
  zglos(bladOdczytu(plik.nazwa(), plik.blad()));
  return false;
}

bool zglosBlad(const PlikDoZapisu& plik) {
  zglos(bladZapisu(plik.nazwa(), plik.blad()));
  return false;
}

void usunPlikiTymczasowe() noexcept {
  for (const Tymczasowy& plik : tymczasowe) {
    if (plik.zajety != 0) {
#ifdef _WIN32
      _unlink(plik.nazwa.data());
#else
      unlink(plik.nazwa.data());
#endif
    }
  }
}

}  // namespace zgniotek
