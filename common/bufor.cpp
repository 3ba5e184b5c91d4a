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
    : BuforZapisu([&plik](std::string_view pierwsze,
                          std::string_view drugie) { return plik.zapisz(pierwsze, drugie); },
                  zapas) {
  obok_ = [&plik] { plik.zacznijZaZapisami(); };
}

Blad BuforZapisu::dalej(char* koniec) {
  // A step that wrote past its room has written past the buffer.
  assert(koniec >= pisz_ && static_cast<std::size_t>(koniec - pisz_) <= zapas_);
  // Steps that wrote after the rest of a part would come before it.
  assert(reszta_.empty());
  pisz_ = koniec;
  if (pisz_ - poczatek_ < static_cast<std::ptrdiff_t>(kRozmiarBuforaZapisu)) {
    return {};
  }
  return dokoncz();
}

Blad BuforZapisu::oddaj(std::string_view pierwsze, std::string_view drugie) {
  if (pierwsze.empty() && drugie.empty()) {
    return {};
  }
  przekazane_ += pierwsze.size() + drugie.size();
  return ujscie_(pierwsze, drugie);
}

void BuforZapisu::zacznijBlok() {
  // The next block starts where a page puts the file offset it is written to.
  poczatek_ = bufor_.data() + system::doStrony(bufor_.data(), przekazane_);
  pisz_ = poczatek_;
}

std::string_view BuforZapisu::czekajace() const {
  return reszta_.empty() ? std::string_view(poczatek_, static_cast<std::size_t>(pisz_ - poczatek_))
                         : reszta_;
}

Blad BuforZapisu::dokoncz() {
  // The rest of a part handed on comes before anything gathered after it.
  const std::string_view reszta = std::exchange(reszta_, {});
  const Blad blad =
      oddaj(reszta, std::string_view(poczatek_, static_cast<std::size_t>(pisz_ - poczatek_)));
  zacznijBlok();
  return blad;
}

bool BuforZapisu::zaBlisko(const char* dane, std::uint64_t od) {
  const std::size_t obok = system::doStrony(dane, od);
  return obok != 0 && std::min(obok, system::kStrona - obok) <= kZaBlisko;
}

Blad BuforZapisu::oddajWyrownane() {
  const auto zebrane = static_cast<std::size_t>(pisz_ - poczatek_);
  const std::uint64_t granica = (przekazane_ + zebrane) / kWyrownanieZapisu * kWyrownanieZapisu;
  if (granica <= przekazane_) {
    return {};
  }
  const auto ile = static_cast<std::size_t>(granica - przekazane_);
  const char* const reszta = poczatek_ + ile;
  const Blad blad = oddaj(std::string_view(poczatek_, ile));
  // At a multiple of a page later, the block starts where it did, before the rest.
  zacznijBlok();
  assert(poczatek_ <= reszta);
  std::memmove(poczatek_, reszta, zebrane - ile);
  pisz_ = poczatek_ + (zebrane - ile);
  return blad;
}

Blad BuforZapisu::przepisz(const char* dane, std::size_t ile) {
  przejmijReszte();
  while (ile > 0) {
    const std::size_t czesc =
        std::min(ile, kRozmiarBuforaZapisu - static_cast<std::size_t>(pisz_ - poczatek_));
    std::memcpy(pisz_, dane, czesc);
    pisz_ += czesc;
    dane += czesc;
    ile -= czesc;
    if (pisz_ - poczatek_ == static_cast<std::ptrdiff_t>(kRozmiarBuforaZapisu)) {
      if (const Blad blad = oddajWyrownane()) {
        return blad;
      }
    }
  }
  return {};
}

void BuforZapisu::przejmijReszte() {
  if (reszta_.empty()) {
    return;
  }
  // With a rest waiting the block is empty, and has room for less than the alignment.
  std::memcpy(pisz_, reszta_.data(), reszta_.size());
  pisz_ += reszta_.size();
  reszta_ = {};
}

Blad BuforZapisu::przekazWyrownane(const char* dane, std::size_t ile) {
  static_assert(kRozmiarBuforaZapisu >= 2 * kWyrownanieZapisu,
                "a full block reaches a multiple of the alignment past what it keeps");
  if (ile == 0) {
    return {};
  }
  const std::string_view czeka = czekajace();
  const std::uint64_t od = przekazane_ + czeka.size();  // the file offset of `dane`
  const std::uint64_t granica = (od + ile) / kWyrownanieZapisu * kWyrownanieZapisu;
  if (granica <= od || zaBlisko(dane, od)) {
    return przepisz(dane, ile);
  }
  const auto do_granicy = static_cast<std::size_t>(granica - od);
  const Blad blad = oddaj(czeka, std::string_view(dane, do_granicy));
  zacznijBlok();
  reszta_ = std::string_view(dane + do_granicy, ile - do_granicy);
  return blad;
}

char* MiejsceWynikow::zapewnij(std::size_t ile, std::size_t zachowane) {
  if (ile > rozmiar_) {
    // Twice as much at least, so that a room grown step by step is copied only a few times;
    // new char[] leaves the bytes as the system gave them.
    const std::size_t nowy = std::max(ile, 2 * rozmiar_);
    std::unique_ptr<char[]> wieksze(new char[nowy]);
    if (zachowane != 0) {
      std::memcpy(wieksze.get(), dane_.get(), zachowane);
    }
    dane_ = std::move(wieksze);
    rozmiar_ = nowy;
  }
  return dane_.get();
}

}  // namespace zgniotek
