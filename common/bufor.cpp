#include "common/bufor.hpp"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <utility>

#include "common/plik.hpp"
#include "common/system.hpp"

namespace zgniotek {

BuforZapisu::BuforZapisu(Ujscie ujscie, std::size_t zapas)
    : ujscie_(std::move(ujscie)),
      zapas_(zapas),
      bufor_(kRozmiarBuforaZapisu + zapas + system::kStrona),
      poczatek_(bufor_.data() + system::doStrony(bufor_.data(), 0)),
      pisz_(poczatek_) {}

BuforZapisu::BuforZapisu(PlikDoZapisu& plik, std::size_t zapas)
    : BuforZapisu([&plik](const char* dane, std::size_t ile) { return plik.zapisz(dane, ile); },
                  zapas) {}

bool BuforZapisu::dalej(char* koniec) {
  // A step that wrote past its room has written past the buffer.
  assert(koniec >= pisz_ && static_cast<std::size_t>(koniec - pisz_) <= zapas_);
  pisz_ = koniec;
  if (pisz_ - poczatek_ < static_cast<std::ptrdiff_t>(kRozmiarBuforaZapisu)) {
    return true;
  }
  return dokoncz();
}

bool BuforZapisu::oddaj(const char* dane, std::size_t ile) {
  if (ile == 0) {
    return true;
  }
  przekazane_ += ile;
  return ujscie_(dane, ile);
}

void BuforZapisu::zacznijBlok() {
  // The next block starts where a page puts the file offset it is written to.
  poczatek_ = bufor_.data() + system::doStrony(bufor_.data(), przekazane_);
  pisz_ = poczatek_;
}

bool BuforZapisu::dokoncz() {
  const bool dobrze = oddaj(poczatek_, static_cast<std::size_t>(pisz_ - poczatek_));
  zacznijBlok();
  return dobrze;
}

bool BuforZapisu::przekaz(const char* dane, std::size_t ile) {
  if (!dokoncz()) {
    return false;
  }
  // Bytes a few past the place of their offset in a page would be copied slowly: those
  // few go through the buffer, which then starts at the right place.
  if (zaBlisko(dane)) {
    return przepisz(dane, ile, false);
  }
  const bool dobrze = oddaj(dane, ile);
  zacznijBlok();
  return dobrze;
}

bool BuforZapisu::zaBlisko(const char* dane) const {
  const std::size_t obok = system::doStrony(dane, przekazane_);
  return obok != 0 && std::min(obok, system::kStrona - obok) <= kZaBlisko;
}

bool BuforZapisu::przepisz(const char* dane, std::size_t ile, bool stronami) {
  while (ile > 0) {
    const std::size_t czesc =
        std::min(ile, kRozmiarBuforaZapisu - static_cast<std::size_t>(pisz_ - poczatek_));
    std::memcpy(pisz_, dane, czesc);
    pisz_ += czesc;
    dane += czesc;
    ile -= czesc;
    if (!(stronami ? oddajStrony() : dokoncz())) {
      return false;
    }
  }
  return true;
}

bool BuforZapisu::oddajStrony() {
  const auto zebrane = static_cast<std::size_t>(pisz_ - poczatek_);
  const std::size_t strony = zebrane / system::kStrona * system::kStrona;
  const char* const reszta = poczatek_ + strony;
  const bool dobrze = oddaj(poczatek_, strony);
  // Whole pages later, the block starts where it did, before the rest.
  zacznijBlok();
  assert(poczatek_ <= reszta);
  std::memmove(poczatek_, reszta, zebrane - strony);
  pisz_ = poczatek_ + (zebrane - strony);
  return dobrze;
}

bool BuforZapisu::przekazStronami(char* dane, std::size_t ile) {
  static_assert(kPrzedPrzekazem >= system::kStrona, "a page gathered fits before the data");
  if (ile == 0) {
    // Not even room before it need be there.
    return true;
  }
  auto zebrane = static_cast<std::size_t>(pisz_ - poczatek_);
  if (przekazane_ % system::kStrona != 0 || zebrane >= system::kStrona) {
    // Written so far otherwise: whole pages from here on.
    if (!oddajStrony() || przekazane_ % system::kStrona != 0) {
      return przekaz(dane, ile);
    }
    zebrane = static_cast<std::size_t>(pisz_ - poczatek_);
  }
  char* const od = dane - zebrane;
  if (zaBlisko(od)) {
    return przepisz(dane, ile, true);
  }
  std::memmove(od, poczatek_, zebrane);
  const std::size_t wszystkie = zebrane + ile;
  const std::size_t strony = wszystkie / system::kStrona * system::kStrona;
  const bool dobrze = oddaj(od, strony);
  zacznijBlok();
  std::memcpy(pisz_, od + strony, wszystkie - strony);
  pisz_ += wszystkie - strony;
  return dobrze;
}

}  // namespace zgniotek
