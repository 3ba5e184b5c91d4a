#include "common/plik.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "common/system.hpp"

namespace zgniotek {

namespace {

using system::BezPrzerwania;
using system::ostatniBlad;

// Disk space claimed for an output file at once, ahead of its writes (16 MiB): blocks
// allocated in one go cost the file system less than a page at a time as it is written.
constexpr std::uint64_t kPrzydzial = std::uint64_t{16} << 20;
}  // namespace

std::size_t bezCrPrzedLf(char* dane, std::size_t ile, bool koniec) {
  std::size_t zostalo = 0;
  for (std::size_t i = 0; i < ile; ++i) {
    if (dane[i] == '\r' && i + 1 < ile && dane[i + 1] == '\n') {
      continue;
    }
    dane[zostalo++] = dane[i];
  }
  const bool przed_lf = !koniec && zostalo > 0 && dane[zostalo - 1] == '\r';
  return zostalo - (przed_lf ? 1 : 0);
}

PlikDoOdczytu::PlikDoOdczytu(const char* nazwa, bool kazdy_bajt) : nazwa_(nazwa) {
  errno = 0;
  plik_ = kazdy_bajt ? system::otworzKazdyBajt(nazwa) : std::fopen(nazwa, "r");
  bez_cr_ = kazdy_bajt && system::kKonceLiniiCrLf;
  if (plik_ == nullptr) {
    blad_ = ostatniBlad();
    return;
  }
  // One look at the file for its state, its length and whether it is read at any offset.
  system::stanPliku(plik_, stan_);
  dlugosc_ = stan_.zwykly ? stan_.dlugosc : 0;
  wszedzie_ = system::czytaWszedzie(stan_);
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
    wynik = bezCrPrzedLf(dokad, przeczytane, !lf_dalej);
  }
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

PlikDoZapisu::PlikDoZapisu(const char* nazwa, NazwyPlikow& nazwy) : nazwa_(nazwa) {
  // A directory under the target's name would only refuse the replacement at the very end.
  if (system::jestKatalogiem(nazwa)) {
    blad_ = EISDIR;
    return;
  }
  std::string& cel = cel_;
  blad_ = system::sciezkaZapisu(nazwa, cel);
  if (blad_ != 0) {
    return;
  }
  std::string wzor = cel + ".XXXXXX";
  if (wzor.size() >= podmiana::kMaksSciezki) {
    blad_ = ENAMETOOLONG;
    return;
  }
  // The file and its slot come into being together, so that no signal finds one without
  // the other.
  const BezPrzerwania krok;
  const int miejsce = podmiana::wolneMiejsce();
  if (miejsce < 0) {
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
  podmiana::zajmij(miejsce, wzor, cel, nazwy);
  miejsce_ = miejsce;
  katalog_ = std::make_unique<system::KatalogPliku>(wzor);
  tymczasowy_ = wzor.substr(system::katalogZ(wzor).size());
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
  // The stretches the last writes left behind, which no thread came to start after them.
  zacznijZalegle();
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

podmiana::Wynik PlikDoZapisu::podmienRazem(std::initializer_list<PlikDoZapisu*> pliki) {
  std::vector<int> miejsca;
  for (const PlikDoZapisu* plik : pliki) {
    if (plik->plik_ != nullptr || plik->blad_ != 0 || plik->miejsce_ < 0) {
      podmiana::Wynik odmowa;
      odmowa.pliki.resize(pliki.size());
      odmowa.odmowa = miejsca.size();
      odmowa.pliki[odmowa.odmowa].blad = plik->blad_ != 0 ? plik->blad_ : EINVAL;
      return odmowa;
    }
    miejsca.push_back(plik->miejsce_);
  }
  podmiana::Wynik wynik = podmiana::podmienRazem(miejsca);
  for (PlikDoZapisu* plik : pliki) {
    plik->miejsce_ = -1;
  }
  return wynik;
}

void PlikDoZapisu::porzuc() {
  if (plik_ != nullptr) {
    std::fclose(plik_);
    plik_ = nullptr;
  }
  if (miejsce_ >= 0) {
    podmiana::porzuc(miejsce_);
    miejsce_ = -1;
    // Where its directory was renamed, its path no longer led to the file.
    if (katalog_) {
      katalog_->usunJesliJest(tymczasowy_);
    }
  }
}

}  // namespace zgniotek
