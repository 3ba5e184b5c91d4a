// The program's calls of the system on Windows: files and names, the folders' lock, threads,
// the console.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <string>
#include <utility>
#include <vector>

#include "common/system.hpp"

namespace zgniotek::system {

namespace {

// Names tried for a new file before giving up (each a fresh random one).
constexpr int kProbNazwy = 100;

// Held by a step of a replacement, and for good by the console's handler once it runs.
SRWLOCK kroki = SRWLOCK_INIT;

// errno for the last failed call of the Windows API.
int bladWindows() {
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    default:
      return EIO;
  }
}

// The last failed call of the Windows API, `wywolanie`.
Blad poWindows(Wywolanie wywolanie) {
  return Blad::systemu(wywolanie, bladWindows());
}

// A new file under a fresh name made from `wzor`, open for writing; others may remove it
// while it is open (the console's handler does), and it is gone once its handle closes.
ZBledem<HANDLE> utworzNowy(std::string& wzor) {
  const std::string poczatek = wzor;
  Blad blad = Blad::systemu(Wywolanie::tworzenie, EEXIST);
  for (int proba = 0; proba < kProbNazwy; ++proba) {
    wzor = poczatek;
    if (_mktemp_s(wzor.data(), wzor.size() + 1) != 0) {
      return {INVALID_HANDLE_VALUE, Blad::systemu(Wywolanie::tworzenie, EINVAL)};
    }
    const HANDLE uchwyt = CreateFileA(wzor.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (uchwyt != INVALID_HANDLE_VALUE) {
      return {uchwyt, {}};
    }
    blad = poWindows(Wywolanie::tworzenie);
    if (blad.kod() != EEXIST) {
      break;
    }
  }
  return {INVALID_HANDLE_VALUE, blad};
}

}  // namespace

ZBledem<std::FILE*> otworzDoOdczytu(const char* nazwa, bool kazdy_bajt) {
  std::FILE* const plik = std::fopen(nazwa, kazdy_bajt ? "rb" : "r");
  if (plik == nullptr) {
    return {nullptr, Blad::poWywolaniu(Wywolanie::otwarcie)};
  }
  return {plik, {}};
}

bool jestKatalogiem(const char* nazwa) {
  struct _stat64 stan;
  return _stat64(nazwa, &stan) == 0 && (stan.st_mode & _S_IFDIR) != 0;
}

bool jestNiezwykly(const char* nazwa) {
  struct _stat64 stan;
  return _stat64(nazwa, &stan) == 0 && (stan.st_mode & _S_IFREG) == 0 &&
         (stan.st_mode & _S_IFDIR) == 0;
}

ZBledem<StanPliku> stanPliku(std::FILE* plik) {
  struct _stat64 opis {};
  if (_fstat64(_fileno(plik), &opis) != 0) {
    return {{}, Blad::poWywolaniu(Wywolanie::stan)};
  }
  // No inode here; the times are whole seconds.
  const StanPliku stan{
      static_cast<std::uint64_t>(opis.st_dev),  0,
      (opis.st_mode & _S_IFMT) == _S_IFREG,     static_cast<std::uint64_t>(opis.st_size),
      static_cast<std::int64_t>(opis.st_mtime), 0,
      static_cast<std::int64_t>(opis.st_ctime), 0};
  return {stan, {}};
}

ZBledem<bool> istnieje(const char* nazwa) {
  if (GetFileAttributesA(nazwa) != INVALID_FILE_ATTRIBUTES) {
    return {true, {}};
  }
  const Blad blad = poWindows(Wywolanie::stan);
  if (blad.kod() == ENOENT) {
    return {false, {}};
  }
  return {false, blad};
}

ZBledem<std::string> sciezkaZapisu(const char* nazwa) {
  return {nazwa, {}};
}

unsigned uprawnieniaDla(const char* /*cel*/) {
  return 0;
}

Blad nadajUprawnienia(std::FILE* /*plik*/, unsigned /*tryb*/) {
  return {};
}

ZBledem<std::FILE*> utworzTymczasowy(std::string& wzor) {
  const ZBledem<HANDLE> nowy = utworzNowy(wzor);
  if (nowy.blad) {
    return {nullptr, nowy.blad};
  }
  const HANDLE uchwyt = nowy.wartosc;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(uchwyt), _O_WRONLY | _O_TEXT);
  std::FILE* plik = fd < 0 ? nullptr : _fdopen(fd, "w");
  if (plik == nullptr) {
    const Blad blad = Blad::poWywolaniu(Wywolanie::tworzenie);
    if (fd < 0) {
      CloseHandle(uchwyt);
    } else {
      _close(fd);
    }
    DeleteFileA(wzor.c_str());
    return {nullptr, blad};
  }
  return {plik, {}};
}

Blad utworzPusty(std::string& wzor) {
  const ZBledem<HANDLE> nowy = utworzNowy(wzor);
  if (nowy.blad) {
    return nowy.blad;
  }
  if (CloseHandle(nowy.wartosc) == 0) {
    return poWindows(Wywolanie::tworzenie);
  }
  return {};
}

Blad zamien(const char* /*a*/, const char* /*b*/) noexcept {
  return Blad::systemu(Wywolanie::zamiana, ENOSYS);
}

Blad przenies(const char* z, const char* na) noexcept {
  // Write-through: the move is on the disk when it returns.
  if (MoveFileExA(z, na, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) {
    return {};
  }
  return poWindows(Wywolanie::przeniesienie);
}

Blad usun(const char* nazwa) noexcept {
  if (DeleteFileA(nazwa) != 0) {
    return {};
  }
  return poWindows(Wywolanie::usuniecie);
}

Blad przydziel(std::FILE* /*plik*/, std::uint64_t /*od*/, std::uint64_t /*ile*/) {
  return Blad::systemu(Wywolanie::przydzial, ENOSYS);
}

void obetnij(std::FILE* /*plik*/, std::uint64_t /*dlugosc*/) {}

Blad zapisz(std::FILE* plik, std::string_view pierwsze, std::string_view drugie) {
  // The text stream turns each line feed into a carriage return and a line feed on its way.
  if (std::fwrite(pierwsze.data(), 1, pierwsze.size(), plik) != pierwsze.size() ||
      std::fwrite(drugie.data(), 1, drugie.size(), plik) != drugie.size()) {
    return Blad::poWywolaniu(Wywolanie::zapis);
  }
  return {};
}

void zacznijZapis(std::FILE* /*plik*/, std::uint64_t /*od*/, std::uint64_t /*ile*/) {}

Blad utrwal(std::FILE* plik) {
  // NOLINTNEXTLINE(performance-no-int-to-ptr): a handle kept as a number
  const auto uchwyt = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(plik)));
  if (uchwyt == INVALID_HANDLE_VALUE || FlushFileBuffers(uchwyt) == 0) {
    return poWindows(Wywolanie::utrwalenie);
  }
  return {};
}

Blad utrwalKatalog(const char* /*sciezka*/) {
  return {};  // the moves are written through
}

namespace {

// The volume and file index of the file or directory `sciezka`, as "serial-index", or why it
// cannot be opened to ask.
ZBledem<std::string> identyfikator(const char* sciezka) {
  const HANDLE uchwyt = CreateFileA(sciezka, FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (uchwyt == INVALID_HANDLE_VALUE) {
    return {{}, poWindows(Wywolanie::stan)};
  }
  BY_HANDLE_FILE_INFORMATION informacja{};
  const bool jest = GetFileInformationByHandle(uchwyt, &informacja) != 0;
  const Blad blad = jest ? Blad() : poWindows(Wywolanie::stan);
  CloseHandle(uchwyt);
  if (!jest) {
    return {{}, blad};
  }
  return {std::to_string(informacja.dwVolumeSerialNumber) + "-" +
              std::to_string((std::uint64_t{informacja.nFileIndexHigh} << 32) |
                             informacja.nFileIndexLow),
          {}};
}

}  // namespace

// Windows locks no directory: a mutex named after each directory's identity stands for its
// lock among this user's runs, whatever name or drive reaches the directory. It is exclusive
// either way, which keeps decompressions apart too, for the short time each opens its pair.
Blad BlokadaKatalogow::otworz(const std::vector<std::string>& sciezki) {
  // Each mutex's name, and the first file in its directory.
  std::vector<std::pair<std::string, std::size_t>> nazwy;
  for (std::size_t i = 0; i < sciezki.size(); ++i) {
    const std::string katalog = katalogZ(sciezki[i]);
    const ZBledem<std::string> znany = identyfikator(katalog.empty() ? "." : katalog.c_str());
    if (znany.blad) {
      ktory_ = i;
      return znany.blad;
    }
    const std::string& id = znany.wartosc;
    const std::string nazwa = "Local\\zgniotek-" + id;
    if (std::find_if(nazwy.begin(), nazwy.end(), [&](const auto& n) { return n.first == nazwa; }) ==
        nazwy.end()) {
      nazwy.emplace_back(nazwa, i);
    }
  }
  std::sort(nazwy.begin(), nazwy.end());
  for (const auto& [nazwa, plik] : nazwy) {
    const HANDLE mutex = CreateMutexA(nullptr, FALSE, nazwa.c_str());
    if (mutex == nullptr) {
      ktory_ = plik;
      return poWindows(Wywolanie::blokada);
    }
    uchwyty_.push_back(reinterpret_cast<std::intptr_t>(mutex));
    pliki_.push_back(plik);
    tozsamosci_.push_back(nazwa);
  }
  return {};
}

ZBledem<bool> BlokadaKatalogow::teSame(const std::vector<std::string>& sciezki) {
  std::vector<std::string> teraz;
  for (std::size_t i = 0; i < sciezki.size(); ++i) {
    const std::string katalog = katalogZ(sciezki[i]);
    const ZBledem<std::string> znany = identyfikator(katalog.empty() ? "." : katalog.c_str());
    if (znany.blad) {
      if (znany.blad.kod() == ENOENT || znany.blad.kod() == ENOTDIR) {
        return {false, {}};  // renamed away, or a file in its place
      }
      ktory_ = i;
      return {false, znany.blad};
    }
    const std::string& id = znany.wartosc;
    const std::string nazwa = "Local\\zgniotek-" + id;
    if (std::find(teraz.begin(), teraz.end(), nazwa) == teraz.end()) {
      teraz.push_back(nazwa);
    }
  }
  std::vector<std::string> zablokowane = tozsamosci_;
  std::sort(teraz.begin(), teraz.end());
  std::sort(zablokowane.begin(), zablokowane.end());
  return {teraz == zablokowane, {}};
}

BlokadaKatalogow::~BlokadaKatalogow() {
  odblokuj();
  for (const std::intptr_t mutex : uchwyty_) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): a handle kept as a number
    CloseHandle(reinterpret_cast<HANDLE>(mutex));
  }
}

Blad BlokadaKatalogow::zablokuj(Rodzaj /*rodzaj*/,
                                const std::function<void(std::size_t)>& przed_czekaniem) {
  for (; zablokowane_ < uchwyty_.size(); ++zablokowane_) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): a handle kept as a number
    const auto mutex = reinterpret_cast<HANDLE>(uchwyty_[zablokowane_]);
    DWORD czekanie = WaitForSingleObject(mutex, 0);
    if (czekanie == WAIT_TIMEOUT) {
      if (przed_czekaniem) {
        przed_czekaniem(pliki_[zablokowane_]);
      }
      czekanie = WaitForSingleObject(mutex, INFINITE);
    }
    if (czekanie != WAIT_OBJECT_0 && czekanie != WAIT_ABANDONED) {
      const Blad blad = poWindows(Wywolanie::blokada);
      ktory_ = pliki_[zablokowane_];
      odblokuj();
      return blad;
    }
  }
  return {};
}

void BlokadaKatalogow::odblokuj() noexcept {
  for (; zablokowane_ > 0; --zablokowane_) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): a handle kept as a number
    ReleaseMutex(reinterpret_cast<HANDLE>(uchwyty_[zablokowane_ - 1]));
  }
}

// Windows removes a file by its path alone; a directory renamed while a run waits keeps what
// the run made there.
KatalogPliku::KatalogPliku(const std::string& /*sciezka*/) {}

KatalogPliku::~KatalogPliku() = default;

Blad KatalogPliku::usunJesliJest(const std::string& /*nazwa*/) const {
  return {};
}

std::string tozsamoscPliku(const std::string& sciezka, bool /*za_dowiazaniem*/) {
  const ZBledem<std::string> id = identyfikator(sciezka.c_str());
  if (!id.blad) {
    return "plik " + id.wartosc;
  }
  std::array<char, 32768> pelna{};
  const DWORD dlugosc =
      GetFullPathNameA(sciezka.c_str(), static_cast<DWORD>(pelna.size()), pelna.data(), nullptr);
  std::string wynik = dlugosc == 0 || dlugosc >= pelna.size() ? sciezka : pelna.data();
  // The same file may be written in any case.
  for (char& c : wynik) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return "sciezka " + wynik;
}

bool moznaTworzycObok(const std::string& /*sciezka*/) {
  return true;  // the file's own creation says so where it may not
}

std::string sciezkaOdczytu(const char* nazwa) {
  return nazwa;
}

void bezBufora(std::FILE* /*plik*/) {}

namespace {

// The length of an open regular file; 0 for anything else.
std::uint64_t dlugoscPliku(std::FILE* plik) {
  struct _stat64 opis {};
  if (_fstat64(_fileno(plik), &opis) != 0 || (opis.st_mode & _S_IFMT) != _S_IFREG) {
    return 0;
  }
  return static_cast<std::uint64_t>(opis.st_size);
}

}  // namespace

std::uint64_t zaZnakiemKonca(const char* nazwa, std::uint64_t dane) {
  // The text read drops the carriage return of each CR LF, so the 0x1A it ended at is no
  // earlier in the file than the bytes it gave: the search starts there.
  std::FILE* const plik = std::fopen(nazwa, "rb");
  if (plik == nullptr) {
    return 0;
  }
  std::uint64_t wynik = 0;
  const std::uint64_t dlugosc = dlugoscPliku(plik);
  if (dane < dlugosc && _fseeki64(plik, static_cast<__int64>(dane), SEEK_SET) == 0) {
    std::vector<char> blok(std::size_t{1} << 16);
    std::uint64_t pozycja = dane;
    for (std::size_t ile = 0; (ile = std::fread(blok.data(), 1, blok.size(), plik)) > 0;
         pozycja += ile) {
      const void* znak = std::memchr(blok.data(), 0x1A, ile);
      if (znak != nullptr) {
        pozycja += static_cast<std::uint64_t>(static_cast<const char*>(znak) - blok.data());
        wynik = dlugosc > pozycja ? dlugosc - pozycja : 0;
        break;
      }
    }
  }
  std::fclose(plik);
  return wynik;
}

bool czytaWszedzie(const StanPliku& /*stan*/) {
  return false;
}

ZBledem<std::size_t> czytajOd(std::FILE* /*plik*/, std::uint64_t /*od*/, char* /*dokad*/,
                              std::size_t /*ile*/) {
  return {0, Blad::systemu(Wywolanie::odczyt, ENOSYS)};
}

bool bledyNaTerminalu() {
  return _isatty(_fileno(stderr)) != 0;
}

std::size_t kolumnyBledow() {
  CONSOLE_SCREEN_BUFFER_INFO ekran{};
  if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &ekran) == 0) {
    return 0;
  }
  // The window's columns, 0 (unknown) for a window the console describes oddly.
  const int kolumn = ekran.srWindow.Right - ekran.srWindow.Left + 1;
  return kolumn > 0 ? static_cast<std::size_t>(kolumn) : 0;
}

bool wyjscieNaTerminalu() {
  return _isatty(_fileno(stdout)) != 0;
}

NaKonsoli piszNaKonsoleZnakow(std::FILE* plik, std::string_view tekst) {
  // NOLINTNEXTLINE(performance-no-int-to-ptr): a handle kept as a number
  const auto uchwyt = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(plik)));
  DWORD tryb = 0;
  if (uchwyt == INVALID_HANDLE_VALUE || GetConsoleMode(uchwyt, &tryb) == 0) {
    return NaKonsoli::nie_konsola;
  }
  if (std::fflush(plik) != 0) {
    return NaKonsoli::blad;
  }
  // In parts of whole lines, each converted and written at once.
  constexpr std::size_t kCzesc = std::size_t{1} << 16;
  while (!tekst.empty()) {
    std::size_t ile = tekst.size();
    if (ile > kCzesc) {
      const std::size_t lf = tekst.rfind('\n', kCzesc);
      ile = lf == std::string_view::npos ? kCzesc : lf + 1;
    }
    const int bajtow = static_cast<int>(ile);
    const int znakow = MultiByteToWideChar(CP_UTF8, 0, tekst.data(), bajtow, nullptr, 0);
    std::wstring szerokie(static_cast<std::size_t>(znakow), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, tekst.data(), bajtow, szerokie.data(), znakow);
    for (std::size_t od = 0; od < szerokie.size();) {
      DWORD zapisane = 0;
      if (WriteConsoleW(uchwyt, szerokie.data() + od, static_cast<DWORD>(szerokie.size() - od),
                        &zapisane, nullptr) == 0 ||
          zapisane == 0) {
        return NaKonsoli::blad;
      }
      od += zapisane;
    }
    tekst.remove_prefix(ile);
  }
  return NaKonsoli::zapisane;
}

void piszBledy(const char* dane, std::size_t ile) noexcept {
  while (ile > 0) {
    const unsigned kawalek = ile > 65536 ? 65536u : static_cast<unsigned>(ile);
    const int zapisane = _write(2, dane, kawalek);
    if (zapisane <= 0) {
      return;
    }
    dane += zapisane;
    ile -= static_cast<std::size_t>(zapisane);
  }
}

unsigned procesory() {
  return std::thread::hardware_concurrency();
}

double czekanieNaProcesor() {
  return -1;  // Windows keeps no such count for a thread
}

// The console's handler runs on a thread of its own and waits for the steps anyway.
std::thread watekBezSygnalow(std::function<void()> praca) {
  return std::thread(std::move(praca));
}

BezPrzerwania::BezPrzerwania() {
  AcquireSRWLockExclusive(&kroki);
}

BezPrzerwania::~BezPrzerwania() {
  ReleaseSRWLockExclusive(&kroki);
}

void zatrzymajKroki() noexcept {
  AcquireSRWLockExclusive(&kroki);
}

}  // namespace zgniotek::system
