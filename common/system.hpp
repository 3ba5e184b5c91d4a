// The calls of the operating system that the program makes: for the file objects, the
// threads, the console and the directory's lock, one file per system (system_posix.cpp,
// system_windows.cpp). A call that can fail returns what failed (a Blad, empty where nothing
// did) with its result; errno is left as the system leaves it. The ones a signal handler
// calls say so.
#pragma once

#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/blad.hpp"

namespace zgniotek::system {

#ifndef _WIN32
// The signals that end the program, which wait while a replacement takes a step.
inline constexpr std::array<int, 5> kSygnalyKonca{SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE};
#endif

// Bytes of a page (4096). The kernel copies a read or a write several times slower where the
// buffer's place in a page differs by a few bytes from that of the file offset it serves.
constexpr std::size_t kStrona = 4096;

// How far past `adres` (less than kStrona) a buffer starts at the place in a page of the file
// offset `pozycja`.
inline std::size_t doStrony(const char* adres, std::uint64_t pozycja) {
  return static_cast<std::size_t>((pozycja - reinterpret_cast<std::uintptr_t>(adres)) % kStrona);
}

// The directory part of the path `sciezka`, with its slash; empty for a name in the current
// directory.
inline std::string katalogZ(const std::string& sciezka) {
  const std::size_t ukosnik = sciezka.rfind('/');
  return ukosnik == std::string::npos ? std::string() : sciezka.substr(0, ukosnik + 1);
}

// Whether text streams here write a line feed as a carriage return and a line feed, and read
// those back as a line feed (Windows).
#ifdef _WIN32
inline constexpr bool kKonceLiniiCrLf = true;
#else
inline constexpr bool kKonceLiniiCrLf = false;
#endif

// Opens `nazwa` for reading as a text stream; with `kazdy_bajt` so that every byte comes,
// 0x1A too, which a text stream on Windows ends its read at: there as bytes (binary).
ZBledem<std::FILE*> otworzDoOdczytu(const char* nazwa, bool kazdy_bajt);

// Up to `ile` bytes from the stream's place, until all are read or the file ends; how many,
// with what failed where a read did (the bytes before it counted).
ZBledem<std::size_t> czytaj(std::FILE* plik, char* dokad, std::size_t ile);

// Hands what the stream still holds to the system.
Blad oproznij(std::FILE* plik);

// Closes the stream, its last bytes written first; closed whatever fails.
Blad zamknij(std::FILE* plik);

// Whether `nazwa`, links followed, is a directory.
bool jestKatalogiem(const char* nazwa);

// Whether `nazwa`, links followed, is there and is neither a regular file nor a directory (a
// pipe, a device, a socket), looked at without opening it.
bool jestNiezwykly(const char* nazwa);

// What tells one state of a file from another: which file it is, whether it is a regular
// file, its length, and when its bytes and its state last changed.
struct StanPliku {
  std::uint64_t urzadzenie = 0;
  std::uint64_t wezel = 0;
  bool zwykly = false;
  std::uint64_t dlugosc = 0;
  std::int64_t zmiana_s = 0;
  std::int64_t zmiana_ns = 0;
  std::int64_t stan_s = 0;
  std::int64_t stan_ns = 0;

  bool operator==(const StanPliku&) const = default;
};

// The state of the open file, or why the system cannot say.
ZBledem<StanPliku> stanPliku(std::FILE* plik);

// Whether a file or a link is there under `nazwa`, links not followed; with what failed
// where the system cannot tell.
ZBledem<bool> istnieje(const char* nazwa);

// The file that writing to `nazwa` would write to: `nazwa` itself, or where its symbolic
// links lead to a regular file or to nothing (a dangling link, whose target is then made).
// A link is followed only where the system would follow it when the name is opened for
// writing; a refusal is returned as that open's failure. Links to anything else (a device, a
// pipe) are not followed: the name itself is replaced.
ZBledem<std::string> sciezkaZapisu(const char* nazwa);

// Creates a new, empty file named after `wzor` (which ends in XXXXXX), readable and writable
// by its owner alone, and opens it for writing as a text stream.
ZBledem<std::FILE*> utworzTymczasowy(std::string& wzor);

// The permissions that a file replacing `cel` takes: those of the regular file there, or what
// a new file would get under the umask. 0 where the system has no such permissions.
unsigned uprawnieniaDla(const char* cel);

// Gives the open file the permissions `tryb` (from uprawnieniaDla()). Called after its last
// write: Linux clears the set-group-ID bit of a group-executable file when a user without the
// right to set it writes to the file.
Blad nadajUprawnienia(std::FILE* plik, unsigned tryb);

// Creates a new, empty file named after `wzor` (which ends in XXXXXX) and closes it.
Blad utworzPusty(std::string& wzor);

// Swaps the files under the two names in one step. Where the system or the file system
// cannot, a failure with the code ENOSYS or EINVAL (bezZamiany()).
Blad zamien(const char* a, const char* b) noexcept;

// Whether `blad`, of zamien(), says only that the names cannot be swapped here.
inline bool bezZamiany(const Blad& blad) {
  return blad.kod() == ENOSYS || blad.kod() == EINVAL;
}

// Renames `z` to `na`, replacing a file there. Safe in a signal handler.
Blad przenies(const char* z, const char* na) noexcept;

// Removes the file `nazwa`. Safe in a signal handler.
Blad usun(const char* nazwa) noexcept;

// Claims disk space for the bytes `od` to `od + ile` of the file, past its end, without
// changing its length; a failure where the system refuses or cannot, and on a file system in
// memory (tmpfs, ramfs), where a claim only fills pages with zeros that the writes then fill
// again: 4.5 ms for the first 16 MiB, more than a whole small run.
Blad przydziel(std::FILE* plik, std::uint64_t od, std::uint64_t ile);

// Gives back what the file holds past `dlugosc` bytes.
void obetnij(std::FILE* plik, std::uint64_t dlugosc);

// Writes all the bytes of `pierwsze`, then of `drugie`, at the stream's place, in one call
// where the system has one for both, so that the kernel lays them out as one write.
Blad zapisz(std::FILE* plik, std::string_view pierwsze, std::string_view drugie);

// Starts the writing of the file's bytes `od` to `od + ile` to the disk, without waiting for
// it; nothing where the system has no such call.
void zacznijZapis(std::FILE* plik, std::uint64_t od, std::uint64_t ile);

// Waits until the file's bytes, and what reading them back needs, are on the disk. A failure
// is final: the bytes may be lost even if a second call succeeds.
Blad utrwal(std::FILE* plik);

// Waits until the names in the directory that holds `sciezka` (a file's path) are on the
// disk as they are now. Nothing fails where the system makes names durable by itself.
Blad utrwalKatalog(const char* sciezka);

// Takes the stream's own buffer away where its reads and writes pass the bytes unchanged:
// the file objects read and write large blocks, which then reach the system as they are.
// Windows' text streams keep theirs for the line ends they translate.
void bezBufora(std::FILE* plik);

// Bytes of the file `nazwa` that its text stream does not give, having given `dane` bytes:
// on Windows, whose text read ends at the first byte 0x1A, those from that byte on; 0 where
// a text stream gives every byte, or none is there.
std::uint64_t zaZnakiemKonca(const char* nazwa, std::uint64_t dane);

// Whether a file in the state `stan` can be read at any offset by several threads at once: a
// regular file whose bytes pass unchanged (not on Windows, whose text streams change line
// ends).
bool czytaWszedzie(const StanPliku& stan);

// Reads up to `ile` bytes of the file from the offset `od`, without moving the stream,
// until all are read or the file ends; how many, with what failed where a read did (the
// bytes before it counted).
ZBledem<std::size_t> czytajOd(std::FILE* plik, std::uint64_t od, char* dokad, std::size_t ile);

// Whether the console's error stream is a terminal.
bool bledyNaTerminalu();

// Columns of the terminal that the console's error stream is, as it is now; 0 where it is
// none or cannot say.
std::size_t kolumnyBledow();

// Whether the console's standard output is a terminal.
bool wyjscieNaTerminalu();

// What came of writing to a console of characters.
enum class NaKonsoli {
  nie_konsola,  // no such console: the caller writes the bytes as they are
  zapisane,
  blad  // the console refused them
};

// Writes the UTF-8 text `tekst` to `plik` where that is a console that takes characters, not
// bytes (Windows', which takes bytes in a code page of its own, 852 for Polish, and would
// show the letters' bytes as other letters): as those characters, after what `plik` holds.
// Terminals elsewhere, files and pipes take the bytes as they are (nie_konsola).
NaKonsoli piszNaKonsoleZnakow(std::FILE* plik, std::string_view tekst);

// Writes `ile` bytes to the console's error stream unbuffered, as far as it goes. Safe in a
// signal handler.
void piszBledy(const char* dane, std::size_t ile) noexcept;

// Processors this program may run on: those its affinity allows where the system says,
// else those the machine has; 0 when it cannot tell.
unsigned procesory();

// The share of the time since it started that the calling thread has waited for a processor
// while it could have run: near 0 where its processors are free, towards 1 the more other
// work shares them; negative where the system cannot say.
double czekanieNaProcesor();

// That share from Linux's /proc/thread-self/schedstat, whose text begins with the nanoseconds
// the thread has run and those it has waited on a run queue; negative for a text without
// them, or with no time at all.
inline double udzialCzekania(std::string_view schedstat) {
  unsigned long long liczby[2] = {0, 0};
  for (unsigned long long& liczba : liczby) {
    const std::size_t poczatek = schedstat.find_first_not_of(' ');
    if (poczatek == std::string_view::npos || schedstat[poczatek] < '0' ||
        schedstat[poczatek] > '9') {
      return -1;
    }
    schedstat.remove_prefix(poczatek);
    for (; !schedstat.empty() && schedstat[0] >= '0' && schedstat[0] <= '9';
         schedstat.remove_prefix(1)) {
      liczba = liczba * 10 + static_cast<unsigned long long>(schedstat[0] - '0');
    }
  }
  const unsigned long long bieg = liczby[0];
  const unsigned long long czekanie = liczby[1];
  if (bieg + czekanie == 0) {
    return -1;
  }
  return static_cast<double>(czekanie) / static_cast<double>(bieg + czekanie);
}

// A thread that runs `praca` with every signal it can block blocked from its first
// instruction on, so that signal handlers run on the thread that started it, never beside it.
std::thread watekBezSygnalow(std::function<void()> praca);

// A moment's pause of a thread that waits for another, easy on the processor.
inline void chwila() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

// For its lifetime, a signal that ends the program waits: the steps inside leave the files
// and their bookkeeping as a whole, where the handler finds them. Not nested.
class BezPrzerwania {
 public:
  BezPrzerwania();
  ~BezPrzerwania();  // NOLINT(performance-trivially-destructible): empty on Windows alone
  BezPrzerwania(const BezPrzerwania&) = delete;
  BezPrzerwania& operator=(const BezPrzerwania&) = delete;

#ifndef _WIN32
 private:
  // The signal mask before, given back at the end (a sigset_t).
  alignas(8) unsigned char poprzednia_maska_[128] = {};
#endif
};

// The directories that hold the files at `sciezki` (paths of files), each once, opened where
// other runs of this program can meet them, in an order of their identity that is the same
// in every run. zablokuj() then makes the other runs wait: a shared lock (a decompression
// reading the pair) waits only for an exclusive one (a compression putting the pair in
// place), an exclusive one for any. It leaves no file behind. On Windows a mutex named after
// each directory's identity (its volume and file index, however the path names it) stands for
// the lock among the runs of one user's session, exclusive either way.
class BlokadaKatalogow {
 public:
  enum class Rodzaj { wspolna, wylaczna };
  BlokadaKatalogow() = default;
  ~BlokadaKatalogow();
  BlokadaKatalogow(const BlokadaKatalogow&) = delete;
  BlokadaKatalogow& operator=(const BlokadaKatalogow&) = delete;

  // Opens the directories of the files at `sciezki`, once for an object; what failed for the
  // first that could not be opened for the lock and for its flush (one this user may enter
  // but not read), with ktory() naming the index in `sciezki` of the file it holds. On POSIX
  // systems those opened before it are still locked.
  Blad otworz(const std::vector<std::string>& sciezki);

  // The index in `sciezki` of the file whose directory the last failure was about.
  std::size_t ktory() const { return ktory_; }

  // Takes the lock on every directory, one after another in their order, waiting for each;
  // what failed, with ktory() naming the directory, where one cannot be taken. Held until
  // odblokuj() or the end. Before it waits for another run's lock on a directory, it calls
  // `przed_czekaniem` with the index in `sciezki` of a file that directory holds.
  Blad zablokuj(Rodzaj rodzaj, const std::function<void(std::size_t)>& przed_czekaniem = {});
  void odblokuj() noexcept;

  // Whether the directories of the files at `sciezki` are, as they are now, exactly those
  // this lock opened: none renamed away, none made anew under an old name. A directory that
  // is not there makes them not the same; what failed where one could not be looked at,
  // with ktory() naming the index in `sciezki` of its file.
  ZBledem<bool> teSame(const std::vector<std::string>& sciezki);

 private:
  std::vector<std::intptr_t> uchwyty_;   // descriptors, or the system's handles, in their order
  std::vector<std::size_t> pliki_;       // for each, the index of the first file in its directory
  std::vector<std::string> tozsamosci_;  // what tells each directory from every other
  std::size_t zablokowane_ = 0;          // how many of them are locked
  std::size_t ktory_ = 0;
};

// The directory that holds the file at `sciezka`, opened (on POSIX systems) so that a file
// made there can be found and removed by its name there even once the directory has been
// renamed or another made under its name.
class KatalogPliku {
 public:
  explicit KatalogPliku(const std::string& sciezka);
  ~KatalogPliku();  // NOLINT(performance-trivially-destructible): empty on Windows alone
  KatalogPliku(const KatalogPliku&) = delete;
  KatalogPliku& operator=(const KatalogPliku&) = delete;

  // Removes the file named `nazwa` (no slash) in it, where it is still there; nothing fails
  // where it is gone or the system keeps no such handle (Windows, or a directory it cannot
  // open).
  Blad usunJesliJest(const std::string& nazwa) const;

#ifndef _WIN32
 private:
  int uchwyt_ = -1;  // the open directory, or -1
#endif
};

// What tells the file at `sciezka` from every other: its device and inode (on Windows its
// volume and file index) where it is there, else its full path. Two paths that give the same
// lead to one file. Through a last link with `za_dowiazaniem`, else of the link itself.
std::string tozsamoscPliku(const std::string& sciezka, bool za_dowiazaniem);

// Whether this user may make files in the directory that holds the file at `sciezka`.
bool moznaTworzycObok(const std::string& sciezka);

// The path of the file that opening `nazwa` for reading opens: where its links lead, or
// `nazwa` itself.
std::string sciezkaOdczytu(const char* nazwa);

// Called by the handler of an ending signal before it touches the files: waits for a step
// in progress on another thread (Windows' console handler) and keeps the next from starting.
void zatrzymajKroki() noexcept;

}  // namespace zgniotek::system
