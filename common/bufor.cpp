#include "common/bufor.hpp"

#include <cassert>
#include <utility>

#include "common/plik.hpp"

namespace zgniotek {

BuforZapisu::BuforZapisu(Ujscie ujscie, std::size_t zapas)
    : ujscie_(std::move(ujscie)),
      zapas_(zapas),
      bufor_(kRozmiarBuforaZapisu + zapas),
      pisz_(bufor_.data()) {}

BuforZapisu::BuforZapisu(PlikDoZapisu& plik, std::size_t zapas)
    : BuforZapisu([&plik](const char* dane, std::size_t ile) { return plik.zapisz(dane, ile); },
                  zapas) {}

bool BuforZapisu::dalej(char* koniec) {
  // A step that wrote past its room has written past the buffer.
  assert(koniec >= pisz_ && static_cast<std::size_t>(koniec - pisz_) <= zapas_);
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

bool BuforZapisu::przekaz(const char* dane, std::size_t ile) {
  return dokoncz() && (ile == 0 || ujscie_(dane, ile));
}

}  // namespace zgniotek
