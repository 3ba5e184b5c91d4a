#include "common/plik.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "common/komunikaty.hpp"
#include "common/postep.hpp"
#include "common/system.hpp"

namespace zgniotek {

namespace {

using system::BezPrzerwania;

// Disk space claimed for an output file at once, ahead of its writes (16 MiB): blocks
// allocated in one go cost the file system less than a page at a time as it is written.
constexpr std::uint64_t kPrzydzial = std::uint64_t{16} << 20;
// Bytes of an output whose writing to the disk is started at once, as soon as the writes are
// kOdcinkowWstecz stretches past them (8 MiB, 2): the final flush then waits only for the
// last few, and the newest pages, which the next write may still fill, are left alone.
constexpr std::uint64_t kOdcinekZapisu = std::uint64_t{8} << 20;
constexpr std::uint64_t kOdcinkowWstecz = 2;

// Output files at once, at the most (a compression writes two).
constexpr std::size_t kMaksPlikow = 4;
// Bytes of a path that a slot holds, terminator included: a path of the system's longest
// (4096) and the temporary suffix.
constexpr std::size_t kMaksSciezki = 4096 + 16;

// Where the files of an output are, step by step of its replacement. Each step moves one
// state to the next, and each state can be taken back to the target's earlier file.
enum Etap : std::sig_atomic_t {
  wolne = 0,     // no output in this slot
  pisany,        // the new file at `tymczasowy`; the target as it was
  utworzony,     // the new file at `cel`, where there was nothing; nothing at `tymczasowy`
  zamieniony,    // the new file at `cel`, the earlier one at `tymczasowy`
  z_kopia,       // as pisany, and an empty file at `kopia` keeps that name free
  odlozony,      // the new file at `tymczasowy`, the earlier one at `kopia`, nothing at `cel`
  przeniesiony,  // the new file at `cel`, the earlier one at `kopia`
};

// One output, where an ending signal's handler can read it: the signals wait while a slot
// changes (BezPrzerwania), so the handler finds every slot whole.
struct Miejsce {
  std::array<char, kMaksSciezki> tymczasowy;
  std::array<char, kMaksSciezki> cel;
  std::array<char, kMaksSciezki> kopia;
  volatile std::sig_atomic_t etap;
  volatile std::sig_atomic_t zatwierdzony;  // its replacement has finished: the earlier file goes
};
std::array<Miejsce, kMaksPlikow> miejsca{};

// A test's fault: the steps that remain before the one that fails (0: none), its errno, and
// whether swapping two names counts as impossible.
int krokow_do_awarii = 0;
int kod_awarii = 0;
bool bez_zamiany = false;
int kod_bez_zamiany = ENOSYS;  // how a system that cannot swap says so: ENOSYS or EINVAL
// And whether the steps that take a replacement back, or remove the earlier files after it,
// fail with that errno.
bool cofniecia_zawodza = false;
bool usuniecia_zawodza = false;

// False, with the test's errno, when the test makes this step fail.
bool krokPrzejdzie() {
  if (krokow_do_awarii == 0 || --krokow_do_awarii != 0) {
    return true;
  }
  errno = kod_awarii;
  return false;
}

// False, with the test's errno, when the test makes steps of this kind fail (`zawodza`).
bool przejdzie(bool zawodza) {
  if (zawodza) {
    errno = kod_awarii;
    return false;
  }
  return true;
}

// The errno left by a failed call, or EIO where the call left none.
int ostatniBlad() {
  return errno != 0 ? errno : EIO;
}

// Every change of a slot's state: what the state says is there before the state says it.
void ustawEtap(Miejsce& m, Etap etap) noexcept {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  m.etap = etap;
}

using Cofniecie = PlikDoZapisu::Cofniecie;

// Takes the slot's steps back: the target holds its earlier file again, the new one is gone.
// Where a step fails, the slot's `kopia` names the earlier file, wherever it stayed.
Cofniecie cofnij(Miejsce& m) noexcept {
  Cofniecie wynik = Cofniecie::cofniete;
  switch (m.etap) {
    case pisany:
      system::usun(m.tymczasowy.data());
      break;
    case utworzony:
      if (!przejdzie(cofniecia_zawodza) || !system::usun(m.cel.data())) {
        wynik = Cofniecie::nowy_bez_wczesniejszego;
      }
      break;
    case zamieniony:
      if (!przejdzie(cofniecia_zawodza) || !system::przenies(m.tymczasowy.data(), m.cel.data())) {
        m.kopia = m.tymczasowy;
        wynik = Cofniecie::nowy_zostal;
      }
      break;
    case z_kopia:
      system::usun(m.tymczasowy.data());
      system::usun(m.kopia.data());
      break;
    case odlozony:
      if (!przejdzie(cofniecia_zawodza) || !system::przenies(m.kopia.data(), m.cel.data())) {
        wynik = Cofniecie::brak_celu;
      }
      system::usun(m.tymczasowy.data());
      break;
    case przeniesiony:
      if (!przejdzie(cofniecia_zawodza) || !system::przenies(m.kopia.data(), m.cel.data())) {
        wynik = Cofniecie::nowy_zostal;
      }
      break;
    default:
      break;
  }
  ustawEtap(m, wolne);
  return wynik;
}

// Removes the earlier file once the new one is in place for good; false, with errno, and
// the earlier file's name in `kopia`, where it cannot.
bool dokoncz(Miejsce& m) noexcept {
  bool usuniety = true;
  if (m.etap == zamieniony) {
    m.kopia = m.tymczasowy;
  }
  if (m.etap == zamieniony || m.etap == przeniesiony) {
    usuniety = przejdzie(usuniecia_zawodza) && system::usun(m.kopia.data());
  }
  ustawEtap(m, wolne);
  m.zatwierdzony = 0;
  return usuniety;
}

void zapiszNazwe(std::array<char, kMaksSciezki>& dokad, const std::string& nazwa) {
  std::memcpy(dokad.data(), nazwa.c_str(), nazwa.size() + 1);
}

// Puts the new file of the slot at its target, one undoable step at a time; the errno of
// the step that failed, 0 when the new file is there.
int umiesc(Miejsce& m) {
  {
    const BezPrzerwania krok;
    const bool jest = system::istnieje(m.cel.data());
    if (!jest && errno != 0) {
      return errno;
    }
    if (!jest) {
      if (!krokPrzejdzie() || !system::przenies(m.tymczasowy.data(), m.cel.data())) {
        return ostatniBlad();
      }
      ustawEtap(m, utworzony);
      return 0;
    }
    if (!krokPrzejdzie()) {
      return ostatniBlad();
    }
    errno = bez_zamiany ? kod_bez_zamiany : 0;
    if (!bez_zamiany && system::zamien(m.tymczasowy.data(), m.cel.data())) {
      ustawEtap(m, zamieniony);
      return 0;
    }
    if (errno != ENOSYS && errno != EINVAL) {
      return ostatniBlad();
    }
    // No swap here: the earlier file steps aside under a name of its own first.
    std::string wzor = std::string(m.cel.data()) + ".XXXXXX";
    if (!system::utworzPusty(wzor)) {
      return ostatniBlad();
    }
    zapiszNazwe(m.kopia, wzor);
    ustawEtap(m, z_kopia);
  }
  {
    const BezPrzerwania krok;
    if (!krokPrzejdzie() || !system::przenies(m.cel.data(), m.kopia.data())) {
      return ostatniBlad();
    }
    ustawEtap(m, odlozony);
  }
  const BezPrzerwania krok;
  if (!krokPrzejdzie() || !system::przenies(m.tymczasowy.data(), m.cel.data())) {
    return ostatniBlad();
  }
  ustawEtap(m, przeniesiony);
  return 0;
}

}  // namespace

std::size_t bezCrPrzedLf(char* dane, std::size_t ile, bool koniec, bool& zostaw_cr) {
  std::size_t zostalo = 0;
  for (std::size_t i = 0; i < ile; ++i) {
    if (dane[i] == '\r' && i + 1 < ile && dane[i + 1] == '\n') {
      continue;
    }
    dane[zostalo++] = dane[i];
  }
  zostaw_cr = !koniec && zostalo > 0 && dane[zostalo - 1] == '\r';
  return zostalo - (zostaw_cr ? 1 : 0);
}

PlikDoOdczytu::PlikDoOdczytu(const char* nazwa, bool kazdy_bajt) : nazwa_(nazwa) {
  errno = 0;
  plik_ = kazdy_bajt ? system::otworzKazdyBajt(nazwa) : std::fopen(nazwa, "r");
  bez_cr_ = kazdy_bajt && system::kKonceLiniiCrLf;
  if (plik_ == nullptr) {
    blad_ = ostatniBlad();
    return;
  }
  dlugosc_ = system::dlugoscPliku(plik_);
  wszedzie_ = system::czytaWszedzie(plik_);
  system::stanPliku(plik_, stan_);
  system::bezBufora(plik_);
}

PlikDoOdczytu::~PlikDoOdczytu() {
  if (plik_ != nullptr) {
    std::fclose(plik_);
  }
}

bool PlikDoOdczytu::niezmieniony() const {
  system::StanPliku teraz;
  return plik_ != nullptr && system::stanPliku(plik_, teraz) && teraz == stan_;
}

std::uint64_t PlikDoOdczytu::nieprzeczytane() const {
  if (plik_ == nullptr || blad() != 0 || dlugosc_ == 0) {
    return 0;
  }
  return system::zaZnakiemKonca(nazwa_, przeczytane());
}

std::size_t PlikDoOdczytu::czytaj(char* dokad, std::size_t ile) {
  if (plik_ == nullptr || blad() != 0) {
    return 0;
  }
  errno = 0;
  if (!bez_cr_) {
    const std::size_t przeczytane = std::fread(dokad, 1, ile, plik_);
    if (przeczytane < ile && std::ferror(plik_) != 0) {
      blad_ = ostatniBlad();
    }
    przeczytane_.fetch_add(przeczytane, std::memory_order_relaxed);
    Postep::poOdczycie(*this);
    return przeczytane;
  }
  // A carriage return last goes where the byte after it, which stays to be read, is a line
  // feed; a read that leaves nothing reads on, since no bytes would say the file has ended.
  std::size_t wynik = 0;
  while (wynik == 0 && blad() == 0) {
    const std::size_t przeczytane = std::fread(dokad, 1, ile, plik_);
    if (przeczytane < ile && std::ferror(plik_) != 0) {
      blad_ = ostatniBlad();
    }
    przeczytane_.fetch_add(przeczytane, std::memory_order_relaxed);
    if (przeczytane == 0) {
      break;
    }
    bool lf_dalej = false;
    if (dokad[przeczytane - 1] == '\r') {
      const int nastepny = std::getc(plik_);
      if (nastepny != EOF) {
        std::ungetc(nastepny, plik_);
        lf_dalej = nastepny == '\n';
      }
    }
    bool bez_ostatniego = false;
    wynik = bezCrPrzedLf(dokad, przeczytane, !lf_dalej, bez_ostatniego);
  }
  Postep::poOdczycie(*this);
  return wynik;
}

std::size_t PlikDoOdczytu::czytajOd(std::uint64_t od, char* dokad, std::size_t ile,
                                    std::size_t powtorzone) {
  if (plik_ == nullptr || !wszedzie_ || blad() != 0) {
    return 0;
  }
  int kod = 0;
  const std::size_t przeczytane = system::czytajOd(plik_, od, dokad, ile, kod);
  if (kod != 0) {
    int zaden = 0;
    blad_.compare_exchange_strong(zaden, kod);
  }
  przeczytane_.fetch_add(przeczytane - std::min(przeczytane, powtorzone),
                         std::memory_order_relaxed);
  return przeczytane;
}

PlikDoZapisu::PlikDoZapisu(const char* nazwa) : nazwa_(nazwa) {
  // A directory under the target's name would only refuse the replacement at the very end.
  if (system::jestKatalogiem(nazwa)) {
    blad_ = EISDIR;
    return;
  }
  std::string cel;
  blad_ = system::sciezkaZapisu(nazwa, cel);
  if (blad_ != 0) {
    return;
  }
  std::string wzor = cel + ".XXXXXX";
  if (wzor.size() >= kMaksSciezki) {
    blad_ = ENAMETOOLONG;
    return;
  }
  // The file and its slot come into being together, so that no signal finds one without
  // the other.
  const BezPrzerwania krok;
  const auto wolne_miejsce = std::find_if(miejsca.begin(), miejsca.end(),
                                          [](const Miejsce& m) { return m.etap == wolne; });
  if (wolne_miejsce == miejsca.end()) {
    blad_ = EMFILE;
    return;
  }
  uprawnienia_ = system::uprawnieniaDla(cel.c_str());
  errno = 0;
  plik_ = system::utworzTymczasowy(wzor);
  if (plik_ != nullptr) {
    system::bezBufora(plik_);
  }
  if (plik_ == nullptr) {
    blad_ = ostatniBlad();
    return;
  }
  zapiszNazwe(wolne_miejsce->tymczasowy, wzor);
  zapiszNazwe(wolne_miejsce->cel, cel);
  ustawEtap(*wolne_miejsce, pisany);
  miejsce_ = static_cast<int>(wolne_miejsce - miejsca.begin());
}

PlikDoZapisu::~PlikDoZapisu() {
  porzuc();
}

bool PlikDoZapisu::zapisz(std::string_view pierwsze, std::string_view drugie) {
  if (plik_ == nullptr || blad_ != 0) {
    return false;
  }
  const std::size_t ile = pierwsze.size() + drugie.size();
  przydziel(ile);
  errno = 0;
  if (!system::zapisz(plik_, pierwsze, drugie)) {
    blad_ = ostatniBlad();
    return false;
  }
  zapisane_.store(zapisane_.load(std::memory_order_relaxed) + ile, std::memory_order_release);
  if (!zaczyna_kto_inny_.load(std::memory_order_relaxed)) {
    zacznijZalegle();
  }
  return true;
}

void PlikDoZapisu::zacznijZaZapisami() {
  zaczyna_kto_inny_.store(true, std::memory_order_relaxed);
  zacznijZalegle();
}

// The stretches the writes have left kOdcinkowWstecz behind start on their way to the disk.
// A thread that finds another at it leaves them to that one.
void PlikDoZapisu::zacznijZalegle() {
  const std::unique_lock<std::mutex> zaczynam(zaczynanie_, std::try_to_lock);
  if (!zaczynam.owns_lock() || plik_ == nullptr) {
    return;
  }
  const std::uint64_t zapisane = zapisane_.load(std::memory_order_acquire);
  while ((zaczete_ + (kOdcinkowWstecz + 1) * kOdcinekZapisu) <= zapisane) {
    system::zacznijZapis(plik_, zaczete_, kOdcinekZapisu);
    zaczete_ += kOdcinekZapisu;
  }
}

// Claims the disk space that the next `ile` bytes need, kPrzydzial at a time, past the end of
// the file, where Linux can: zamknij() gives back what the file did not take. Wherever the
// system refuses (no room for a whole step, a file system without it) the writes go on as
// they would without, and a lack of room shows in the writes themselves.
void PlikDoZapisu::przydziel(std::size_t ile) {
  const std::uint64_t zapisane = zapisane_.load(std::memory_order_relaxed);
  if (!przydzielaj_ || zapisane + ile <= przydzielone_) {
    return;
  }
  const std::uint64_t dlugosc = std::max(kPrzydzial, zapisane + ile - przydzielone_);
  if (system::przydziel(plik_, przydzielone_, dlugosc)) {
    przydzielone_ += dlugosc;
  } else {
    przydzielaj_ = false;
  }
}

bool PlikDoZapisu::zamknij() {
  if (plik_ == nullptr) {
    return false;
  }
  errno = 0;
  if (std::fflush(plik_) != 0 && blad_ == 0) {
    blad_ = ostatniBlad();
  }
  // Gives back the space claimed past the end, also what a refused claim may have taken.
  // The file's bytes are whole either way, so a failure here is no failure of the file.
  if (przydzielone_ != 0 || !przydzielaj_) {
    system::obetnij(plik_, zapisane_.load(std::memory_order_relaxed));
  }
  // The permissions come after the last write and the cut, either of which would take a
  // set-group-ID bit away again.
  errno = 0;
  if (blad_ == 0 && !system::nadajUprawnienia(plik_, uprawnienia_)) {
    blad_ = ostatniBlad();
  }
  // The bytes reach the disk before the file can take a name, so that a power cut never
  // leaves a name with a file whose bytes were not written.
  errno = 0;
  if (blad_ == 0 && !system::utrwal(plik_)) {
    blad_ = ostatniBlad();
  }
  errno = 0;
  if (std::fclose(plik_) != 0 && blad_ == 0) {
    blad_ = ostatniBlad();
  }
  plik_ = nullptr;
  return blad_ == 0;
}

bool PlikDoZapisu::podmienRazem(std::initializer_list<PlikDoZapisu*> pliki) {
  for (PlikDoZapisu* plik : pliki) {
    if (plik->plik_ != nullptr || plik->blad_ != 0 || plik->miejsce_ < 0) {
      return false;
    }
    plik->cofniecie_ = Cofniecie::cofniete;
    plik->pozostalosc_.clear();
  }
  PlikDoZapisu* odmowa = nullptr;
  for (PlikDoZapisu* plik : pliki) {
    errno = 0;
    plik->blad_ = umiesc(miejsca[static_cast<std::size_t>(plik->miejsce_)]);
    if (plik->blad_ != 0) {
      odmowa = plik;
      break;
    }
  }
  // The new names reach the disk before the earlier files go: after a power cut each name
  // holds its earlier file or its new one, never nothing. Each directory once.
  std::vector<std::string> utrwalone;
  for (PlikDoZapisu* plik : pliki) {
    if (odmowa != nullptr) {
      break;
    }
    const char* const cel = miejsca[static_cast<std::size_t>(plik->miejsce_)].cel.data();
    const std::string katalog = system::katalogZ(cel);
    if (std::find(utrwalone.begin(), utrwalone.end(), katalog) != utrwalone.end()) {
      continue;
    }
    utrwalone.push_back(katalog);
    errno = 0;
    if (!krokPrzejdzie() || !system::utrwalKatalog(cel)) {
      plik->blad_ = ostatniBlad();
      odmowa = plik;
    }
  }
  {
    // All in place: from here on a signal keeps the new files. Or one refused: every step is
    // taken back, the last file first.
    const BezPrzerwania krok;
    for (PlikDoZapisu* plik : pliki) {
      Miejsce& m = miejsca[static_cast<std::size_t>(plik->miejsce_)];
      if (odmowa == nullptr) {
        m.zatwierdzony = 1;
      }
    }
    if (odmowa != nullptr) {
      for (auto p = std::rbegin(pliki); p != std::rend(pliki); ++p) {
        Miejsce& m = miejsca[static_cast<std::size_t>((*p)->miejsce_)];
        (*p)->cofniecie_ = cofnij(m);
        if ((*p)->cofniecie_ != Cofniecie::cofniete) {
          (*p)->pozostalosc_ = m.kopia.data();
          (*p)->cel_ = m.cel.data();
        }
        (*p)->miejsce_ = -1;
      }
      // What could be put back, as far as it goes; a failure here is not trusted either way.
      for (PlikDoZapisu* plik : pliki) {
        system::utrwalKatalog(plik->cel_.empty() ? plik->nazwa_ : plik->cel_.c_str());
      }
      return false;
    }
  }
  for (PlikDoZapisu* plik : pliki) {
    const BezPrzerwania krok;
    Miejsce& m = miejsca[static_cast<std::size_t>(plik->miejsce_)];
    errno = 0;
    if (!dokoncz(m)) {
      plik->pozostalosc_ = m.kopia.data();
      plik->blad_pozostalosci_ = ostatniBlad();
    }
    plik->miejsce_ = -1;
  }
  return true;
}

void PlikDoZapisu::porzuc() {
  if (plik_ != nullptr) {
    std::fclose(plik_);
    plik_ = nullptr;
  }
  if (miejsce_ >= 0) {
    const BezPrzerwania krok;
    cofnij(miejsca[static_cast<std::size_t>(miejsce_)]);
    miejsce_ = -1;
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

bool zglosPodmiane(std::initializer_list<const PlikDoZapisu*> pliki) {
  const PlikDoZapisu* odmowa = nullptr;
  for (const PlikDoZapisu* plik : pliki) {
    if (plik->blad() != 0 && odmowa == nullptr) {
      odmowa = plik;
    }
  }
  if (odmowa == nullptr) {
    // Done, but an earlier file stayed beside its new one.
    for (const PlikDoZapisu* plik : pliki) {
      if (!plik->pozostalosc().empty()) {
        zglos("Uwaga: plik " + std::string(plik->nazwa()) +
              " jest zapisany, ale nie mozna usunac " + "pliku " + plik->pozostalosc() +
              " z jego wczesniejsza trescia (" + opisBledu(plik->bladPozostalosci()) +
              "); mozna go usunac.");
      }
    }
    return true;
  }
  // The refusal, and where a file could not be put back, what each name holds now.
  std::string linia = bladZapisu(odmowa->nazwa(), odmowa->blad());
  for (const PlikDoZapisu* plik : pliki) {
    const std::string nazwa = plik->nazwa();
    switch (plik->cofniecie()) {
      case PlikDoZapisu::Cofniecie::cofniete:
        break;
      case PlikDoZapisu::Cofniecie::nowy_zostal:
        linia += " Nie mozna przywrocic pliku " + nazwa +
                 ": ma nowa tresc, a wczesniejsza jest w pliku " + plik->pozostalosc() + ".";
        break;
      case PlikDoZapisu::Cofniecie::nowy_bez_wczesniejszego:
        linia += " Nie mozna usunac nowego pliku " + nazwa + ", ktorego wczesniej nie bylo.";
        break;
      case PlikDoZapisu::Cofniecie::brak_celu:
        linia += " Nie mozna przywrocic pliku " + nazwa +
                 ": jego wczesniejsza tresc jest w pliku " + plik->pozostalosc() + ".";
        break;
    }
  }
  zglos(linia);
  return false;
}

void przerwijZapis() noexcept {
  system::zatrzymajKroki();
  for (Miejsce& m : miejsca) {
    if (m.zatwierdzony != 0) {
      dokoncz(m);
    } else {
      cofnij(m);
    }
  }
}

namespace proba {

void ustawBrakZamiany(int kod) {
  kod_bez_zamiany = kod;
}

void ustawAwarie(int ktory, int kod, bool bez_zamiany_nazw, bool cofniecia, bool usuniecia) {
  krokow_do_awarii = ktory;
  kod_awarii = kod;
  bez_zamiany = bez_zamiany_nazw;
  cofniecia_zawodza = cofniecia;
  usuniecia_zawodza = usuniecia;
}

}  // namespace proba

}  // namespace zgniotek
