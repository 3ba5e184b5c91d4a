#include "common/bufor.hpp"

#include <utility>

namespace zgniotek {

BuforZapisu::BuforZapisu(Ujscie ujscie, std::size_t zapas)
    : ujscie_(std::move(ujscie)), bufor_(kRozmiarBuforaZapisu + zapas), pisz_(bufor_.data()) {}

bool BuforZapisu::dalej(char* koniec) {
  pisz_ = koniec;
  if (pisz_ - bufor_.data() < static_cast<std::ptrdiff_t>(kRozmiarBuforaZapisu)) {
    return true;
  }
  return dokoncz();
}

bool BuforZapisu::dokoncz() {
  const auto ile = static_cast<std::size_t>(pisz_ - bufor_.data());
  pisz_ = bufor_.data();
  return ile == 0 || ujscie_(bufor_.data(), ile);
}

}  // namespace zgniotek
