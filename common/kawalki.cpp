#include "common/kawalki.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "common/plik.hpp"
#include "common/postep.hpp"
#include "common/system.hpp"

// The checksum comes from xxHash, compiled in from its header alone.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace zgniotek {

struct CzytnikKawalkow::Suma {
  XXH3_state_t stan;
};

namespace {

// Length of the piece that starts `dane`, which holds at least kMaksKawalka bytes, or all
// that is left of the file.
std::size_t dlugoscKawalka(std::string_view dane) {
  const std::size_t zasieg = std::min(dane.size(), kMaksKawalka);
  const void* lf = std::memchr(dane.data(), '\n', zasieg);
  if (lf == nullptr) {
    return zasieg;
  }
  return static_cast<std::size_t>(static_cast<const char*>(lf) - dane.data()) + 1;
}

// Where to put the `reszta` bytes carried over to the front of `bufor` (which has
// system::kStrona bytes to spare) so that the bytes read after them, from the offset
// `pozycja` of the file, take the same place in a page as that offset.
std::size_t miejsceReszty(const char* bufor, std::uint64_t pozycja, std::size_t reszta) {
  return system::doStrony(bufor, pozycja - reszta);
}

}  // namespace

Kawalek nastepnyKawalek(std::string_view dane) {
  return {dane.substr(0, dlugoscKawalka(dane))};
}

bool odetnijKawalek(std::string_view& ciag, Kawalek& linia) {
  if (ciag.empty()) {
    return false;
  }
  linia = nastepnyKawalek(ciag);
  ciag.remove_prefix(linia.dane.size());
  return true;
}

CzytnikKawalkow::CzytnikKawalkow(Zrodlo zrodlo, std::size_t rozmiar_bloku)
    : zrodlo_(std::move(zrodlo)),
      blok_(std::max<std::size_t>(rozmiar_bloku, 1)),
      pojemnosc_(blok_ + kMaksKawalka),
      bufor_(pojemnosc_ + system::kStrona) {}

CzytnikKawalkow::CzytnikKawalkow(ZrodloOd zrodlo, std::size_t rozmiar_bloku)
    : CzytnikKawalkow(Zrodlo{}, rozmiar_bloku) {
  zrodlo_od_ = std::move(zrodlo);
}

CzytnikKawalkow::CzytnikKawalkow(PlikDoOdczytu& plik, std::size_t rozmiar_bloku)
    : CzytnikKawalkow(
          [&plik](char* dokad, std::size_t ile) {
            const ZBledem<std::size_t> odczyt = plik.czytaj(dokad, ile);
            Postep::poOdczycie(plik);
            return odczyt;
          },
          rozmiar_bloku) {
  if (plik.czytaWszedzie()) {
    zrodlo_od_ = [&plik](std::uint64_t od, char* dokad, std::size_t ile, std::size_t powtorzone) {
      return plik.czytajOd(od, dokad, ile, powtorzone);
    };
  }
}

CzytnikKawalkow::~CzytnikKawalkow() = default;
CzytnikKawalkow::CzytnikKawalkow(CzytnikKawalkow&&) noexcept = default;
CzytnikKawalkow& CzytnikKawalkow::operator=(CzytnikKawalkow&&) noexcept = default;

void CzytnikKawalkow::sumuj() {
  suma_ = std::make_unique<Suma>();
  XXH3_64bits_reset(&suma_->stan);
}

std::uint64_t CzytnikKawalkow::suma() const {
  return suma_ ? XXH3_64bits_digest(&suma_->stan) : 0;
}

void CzytnikKawalkow::dodajDoSumy(std::string_view dane) {
  if (suma_) {
    XXH3_64bits_update(&suma_->stan, dane.data(), dane.size());
  }
}

bool CzytnikKawalkow::nastepny(Kawalek& linia) {
  if (koniec_ - poczatek_ < kMaksKawalka && !koniec_pliku_) {
    dopelnij();
  }
  if (poczatek_ == koniec_) {
    return false;
  }
  linia = nastepnyKawalek(std::string_view(bufor_.data() + poczatek_, koniec_ - poczatek_));
  poczatek_ += linia.dane.size();
  dodajDoSumy(linia.dane);
  return true;
}

bool CzytnikKawalkow::nastepnyCiag(std::string_view& ciag) {
  if (!koniec_pliku_) {
    dopelnij();
  }
  if (poczatek_ == koniec_) {
    return false;
  }
  std::string_view dane(bufor_.data() + poczatek_, koniec_ - poczatek_);
  dane = dane.substr(0, dlugoscCiagu(dane, koniec_pliku_));
  poczatek_ += dane.size();
  ciag = dane;
  dodajDoSumy(dane);
  return true;
}

bool CzytnikKawalkow::nastepnyCiag(Bajty& dokad, std::string_view& dane) {
  dokad.resize(bufor_.size());
  const std::string_view wczytane = wczytajDo(dokad.data());
  if (wczytane.empty()) {
    return false;
  }
  dane = wczytane.substr(0, dlugoscCiagu(wczytane, koniec_pliku_));
  // The unfinished piece after the run waits here for the next one.
  poczatek_ = 0;
  koniec_ = wczytane.size() - dane.size();
  std::memcpy(bufor_.data(), wczytane.data() + dane.size(), koniec_);
  dodajDoSumy(dane);
  return true;
}

// How much of `dane`, read from the start of a piece, makes whole pieces: all of it at the
// end of the file. A piece ends after every line feed, then after each kMaksKawalka bytes of
// the line; the rest of the last line waits for the next run. Given more than a piece, the
// run is never empty.
std::size_t CzytnikKawalkow::dlugoscCiagu(std::string_view dane, bool koniec_pliku) {
  if (koniec_pliku) {
    return dane.size();
  }
  const std::size_t lf = dane.rfind('\n');
  const std::size_t do_lf = lf == std::string_view::npos ? 0 : lf + 1;
  return do_lf + (dane.size() - do_lf) / kMaksKawalka * kMaksKawalka;
}

// Moves the unread rest to the front and reads until the buffer is full or the file ends,
// so that a whole piece is always in the buffer.
void CzytnikKawalkow::dopelnij() {
  const std::string_view wczytane = wczytajDo(bufor_.data());
  poczatek_ = static_cast<std::size_t>(wczytane.data() - bufor_.data());
  koniec_ = poczatek_ + wczytane.size();
}

// Puts the unread rest near the start of `bufor` (the size of bufor_), where the reads after
// it take the places in a page of their file offsets, and reads after it until there are
// pojemnosc_ bytes or the file ends. Returns the rest and what was read.
std::string_view CzytnikKawalkow::wczytajDo(char* bufor) {
  const std::size_t reszta = koniec_ - poczatek_;
  char* const od = bufor + miejsceReszty(bufor, przeczytane_, reszta);
  std::memmove(od, bufor_.data() + poczatek_, reszta);
  std::size_t ile = reszta;
  while (!koniec_pliku_ && ile < pojemnosc_) {
    const ZBledem<std::size_t> odczyt =
        zrodlo_ ? zrodlo_(od + ile, pojemnosc_ - ile)
                : zrodlo_od_(przeczytane_, od + ile, pojemnosc_ - ile, 0);
    if (odczyt.blad) {
      // Nothing more is handed out: what the file held after it is unknown.
      blad_ = odczyt.blad;
      koniec_pliku_ = true;
      poczatek_ = koniec_ = 0;
      return std::string_view(od, std::size_t{0});
    }
    koniec_pliku_ = odczyt.wartosc == 0;
    przeczytane_ += odczyt.wartosc;
    ile += odczyt.wartosc;
  }
  return {od, ile};
}

// A block starts a page-placed read at most a piece and a page before its first byte, so
// that the run ending the block before, which ends at most a piece before it, is there.
void CzytnikKawalkow::czytajBlok(std::uint64_t numer, Blok& blok) const {
  blok.numer = numer;
  if (!zrodlo_od_) {
    return;
  }
  const std::uint64_t poczatek_bloku = numer * blok_;
  blok.od = poczatek_bloku < kMaksKawalka
                ? 0
                : (poczatek_bloku - kMaksKawalka) / system::kStrona * system::kStrona;
  const std::size_t ile = static_cast<std::size_t>(poczatek_bloku + blok_ - blok.od);
  if (blok.bufor.size() < ile + system::kStrona) {
    blok.bufor.resize(blok_ + kMaksKawalka + 2 * system::kStrona);
  }
  blok.poczatek = system::doStrony(blok.bufor.data(), blok.od);
  const ZBledem<std::size_t> odczyt =
      zrodlo_od_(blok.od, blok.bufor.data() + blok.poczatek, ile,
                 static_cast<std::size_t>(poczatek_bloku - blok.od));
  blok.przeczytane = odczyt.wartosc;
  blok.blad = odczyt.blad;
}

bool CzytnikKawalkow::wezBlok(Blok& blok, std::string_view& dane) {
  if (!zrodlo_od_) {
    return nastepnyCiag(blok.bufor, dane);
  }
  if (koniec_pliku_) {
    return false;
  }
  if (blok.blad) {
    blad_ = blok.blad;
    koniec_pliku_ = true;
    return false;
  }
  const std::uint64_t koniec_bloku = (blok.numer + 1) * blok_;
  const std::uint64_t koniec_odczytu = blok.od + blok.przeczytane;
  const char* const bajty = blok.bufor.data() + blok.poczatek;
  // The run before ended at most a piece before this block: what this block read of it.
  const std::uint64_t od = std::clamp(ciecie_, blok.od, koniec_odczytu);
  const std::string_view reszta(bajty + (od - blok.od),
                                static_cast<std::size_t>(koniec_odczytu - od));
  if (koniec_odczytu < koniec_bloku) {
    // The file ends in this block: the rest is the last run.
    koniec_pliku_ = true;
    dane = reszta;
    ciecie_ = koniec_odczytu;
    dodajDoSumy(dane);
    return !dane.empty();
  }
  dane = reszta.substr(0, dlugoscCiagu(reszta, false));
  ciecie_ = od + dane.size();
  dodajDoSumy(dane);
  return true;
}

}  // namespace zgniotek
