#include "common/plik.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "common/system.hpp"

namespace zgniotek {

namespace {

using system::BezPrzerwania;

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

PlikDoOdczytu::PlikDoOdczytu(const char* nazwa, bool kazdy_bajt, SystemPlikow& system)
    : nazwa_(nazwa), system_(&system) {
  const ZBledem<std::FILE*> otwarty = system_->otworzDoOdczytu(nazwa, kazdy_bajt);
  plik_ = otwarty.wartosc;
  bez_cr_ = kazdy_bajt && system::kKonceLiniiCrLf;
  if (plik_ == nullptr) {
    zapamietaj(otwarty.blad);
    return;
  }
  // One look at the file for its state, its length and whether it is read at any offset.
  // Without it no change could be told: the file is not read at all.
  const ZBledem<system::StanPliku> stan = system_->stanPliku(plik_);
  if (stan.blad) {
    static_cast<void>(system_->zamknij(plik_));
    plik_ = nullptr;
    zapamietaj(stan.blad);
    return;
  }
  stan_ = stan.wartosc;
  dlugosc_ = stan_.zwykly ? stan_.dlugosc : 0;
  wszedzie_ = system::czytaWszedzie(stan_);
  system::bezBufora(plik_);
}

PlikDoOdczytu::~PlikDoOdczytu() {
  if (plik_ != nullptr) {
    static_cast<void>(system_->zamknij(plik_));
  }
}

ZBledem<bool> PlikDoOdczytu::niezmieniony() const {
  if (plik_ == nullptr) {
    return {false, blad()};
  }
  const ZBledem<system::StanPliku> teraz = system_->stanPliku(plik_);
  return {!teraz.blad && teraz.wartosc == stan_, teraz.blad};
}

std::uint64_t PlikDoOdczytu::nieprzeczytane() const {
  if (plik_ == nullptr || blad() || dlugosc_ == 0) {
    return 0;
  }
  return system::zaZnakiemKonca(nazwa_, przeczytane());
}

Blad PlikDoOdczytu::blad() const {
  return blad_zapisany_.load(std::memory_order_acquire) ? blad_ : Blad();
}

// Keeps the first failure of any thread: written once, before the flag that shows it.
void PlikDoOdczytu::zapamietaj(const Blad& blad) {
  if (!blad) {
    return;
  }
  const std::lock_guard<std::mutex> zapis(bledy_);
  if (!blad_zapisany_.load(std::memory_order_relaxed)) {
    blad_ = blad;
    blad_zapisany_.store(true, std::memory_order_release);
  }
}

ZBledem<std::size_t> PlikDoOdczytu::czytaj(char* dokad, std::size_t ile) {
  if (plik_ == nullptr || blad()) {
    return {0, blad()};
  }
  if (!bez_cr_) {
    const ZBledem<std::size_t> odczyt = system_->czytaj(plik_, dokad, ile);
    zapamietaj(odczyt.blad);
    przeczytane_.fetch_add(odczyt.wartosc, std::memory_order_relaxed);
    return odczyt;
  }
  // A carriage return last goes where the byte after it, which stays to be read, is a line
  // feed; a read that leaves nothing reads on, since no bytes would say the file has ended.
  ZBledem<std::size_t> wynik{0, {}};
  while (wynik.wartosc == 0 && !wynik.blad) {
    const ZBledem<std::size_t> odczyt = system_->czytaj(plik_, dokad, ile);
    const std::size_t przeczytane = odczyt.wartosc;
    zapamietaj(odczyt.blad);
    wynik.blad = odczyt.blad;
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
    wynik.wartosc = bezCrPrzedLf(dokad, przeczytane, !lf_dalej);
  }
  return wynik;
}

ZBledem<std::size_t> PlikDoOdczytu::czytajOd(std::uint64_t od, char* dokad, std::size_t ile,
                                             std::size_t powtorzone) {
  if (plik_ == nullptr || !wszedzie_ || blad()) {
    const Blad blad = this->blad();
    return {0, blad ? blad : Blad::programu(Wywolanie::odczyt, Odmowa::bez_kodu)};
  }
  const ZBledem<std::size_t> odczyt = system_->czytajOd(plik_, od, dokad, ile);
  zapamietaj(odczyt.blad);
  przeczytane_.fetch_add(odczyt.wartosc - std::min(odczyt.wartosc, powtorzone),
                         std::memory_order_relaxed);
  return odczyt;
}

PlikDoZapisu::PlikDoZapisu(const char* nazwa, SystemPlikow& system)
    : nazwa_(nazwa), system_(&system) {
  // A directory under the target's name would only refuse the replacement at the very end.
  if (system::jestKatalogiem(nazwa)) {
    blad_ = Blad::systemu(Wywolanie::tworzenie, EISDIR);
    return;
  }
  ZBledem<std::string> cel = system_->sciezkaZapisu(nazwa);
  cel_ = std::move(cel.wartosc);
  blad_ = cel.blad;
  if (blad_) {
    return;
  }
  std::string wzor = cel_ + ".XXXXXX";
  if (wzor.size() >= podmiana::kMaksSciezki) {
    blad_ = Blad::systemu(Wywolanie::tworzenie, ENAMETOOLONG);
    return;
  }
  // The file and its slot come into being together, so that no signal finds one without
  // the other.
  const BezPrzerwania krok;
  const int miejsce = podmiana::wolneMiejsce();
  if (miejsce < 0) {
    blad_ = Blad::programu(Wywolanie::tworzenie, Odmowa::wiele_plikow);
    return;
  }
  uprawnienia_ = system::uprawnieniaDla(cel_.c_str());
  const ZBledem<std::FILE*> tymczasowy = system_->utworzTymczasowy(wzor);
  plik_ = tymczasowy.wartosc;
  if (plik_ == nullptr) {
    blad_ = tymczasowy.blad;
    return;
  }
  system::bezBufora(plik_);
  podmiana::zajmij(miejsce, wzor, cel_, system);
  miejsce_ = miejsce;
  katalog_ = std::make_unique<system::KatalogPliku>(wzor);
  tymczasowy_ = wzor.substr(system::katalogZ(wzor).size());
}

PlikDoZapisu::~PlikDoZapisu() {
  porzuc();
}

Blad PlikDoZapisu::zapisz(std::string_view pierwsze, std::string_view drugie) {
  if (plik_ == nullptr || blad_) {
    return blad_ ? blad_ : Blad::programu(Wywolanie::zapis, Odmowa::niezamkniety);
  }
  const std::size_t ile = pierwsze.size() + drugie.size();
  przydziel(ile);
  blad_ = system_->zapisz(plik_, pierwsze, drugie);
  if (blad_) {
    return blad_;
  }
  zapisane_.store(zapisane_.load(std::memory_order_relaxed) + ile, std::memory_order_release);
  if (!zaczyna_kto_inny_.load(std::memory_order_relaxed)) {
    zacznijZalegle();
  }
  return {};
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
  if (system_->przydziel(plik_, przydzielone_, dlugosc)) {
    przydzielaj_ = false;
  } else {
    przydzielone_ += dlugosc;
  }
}

Blad PlikDoZapisu::zamknij() {
  if (plik_ == nullptr) {
    return blad_ ? blad_ : Blad::programu(Wywolanie::zamkniecie, Odmowa::niezamkniety);
  }
  // Each step only while none before it has failed: the first failure is the one said.
  const auto krok = [this](Blad blad) {
    if (!blad_) {
      blad_ = blad;
    }
  };
  krok(system_->oproznij(plik_));
  // The stretches the last writes left behind, which no thread came to start after them.
  zacznijZalegle();
  // Gives back the space claimed past the end, also what a refused claim may have taken.
  // The file's bytes are whole either way, so a failure here is no failure of the file.
  if (przydzielone_ != 0 || !przydzielaj_) {
    system::obetnij(plik_, zapisane_.load(std::memory_order_relaxed));
  }
  // The permissions come after the last write and the cut, either of which would take a
  // set-group-ID bit away again.
  if (!blad_) {
    krok(system_->nadajUprawnienia(plik_, uprawnienia_));
  }
  // The bytes reach the disk before the file can take a name, so that a power cut never
  // leaves a name with a file whose bytes were not written.
  if (!blad_) {
    krok(system_->utrwal(plik_));
  }
  krok(system_->zamknij(plik_));
  plik_ = nullptr;
  return blad_;
}

podmiana::Wynik PlikDoZapisu::podmienRazem(std::initializer_list<PlikDoZapisu*> pliki) {
  std::vector<int> miejsca;
  for (const PlikDoZapisu* plik : pliki) {
    if (plik->plik_ != nullptr || plik->blad_ || plik->miejsce_ < 0) {
      podmiana::Wynik odmowa;
      odmowa.pliki.resize(pliki.size());
      odmowa.odmowa = miejsca.size();
      odmowa.pliki[odmowa.odmowa].blad =
          plik->blad_ ? plik->blad_
                      : Blad::programu(Wywolanie::przeniesienie, Odmowa::niezamkniety);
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
    static_cast<void>(system_->zamknij(plik_));
    plik_ = nullptr;
  }
  if (miejsce_ >= 0) {
    podmiana::porzuc(miejsce_);
    miejsce_ = -1;
    // Where its directory was renamed, its path no longer led to the file.
    if (katalog_) {
      static_cast<void>(katalog_->usunJesliJest(tymczasowy_));
    }
  }
}

}  // namespace zgniotek
