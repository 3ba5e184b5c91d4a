// The decoder's step on any dictionary and any compressed file, on one thread and in memory:
// the compressed file decoded part after part into exactly the room the table gives, the
// accumulator carried across the parts, is what the rule gives. No threads or file buffers,
// so that each input takes little time.
//
// Input as fuzz_dekoder's: one byte for the size of the parts, two for the dictionary's
// length (low byte first), the dictionary, then the compressed file.

#include <vector>

#include "common/wiersz_slownika.hpp"
#include "wspolne.hpp"
#include "wzorzec.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dane, std::size_t ile) {
  using namespace zgniotek;
  // Bytes of guard behind the room the decoder is given, which it must leave as they are.
  constexpr std::size_t kStraz = 32;
  if (ile < 3) {
    return 0;
  }
  const std::size_t czesc = 1 + std::size_t{dane[0]} * 5;
  const std::size_t dlugosc = std::min<std::size_t>(dane[1] | dane[2] << 8, ile - 3);
  const std::string_view slownik(reinterpret_cast<const char*>(dane) + 3, dlugosc);
  const std::string_view skompresowany(reinterpret_cast<const char*>(dane) + 3 + dlugosc,
                                       ile - 3 - dlugosc);

  // Each piece of the dictionary a row, as the reader makes them.
  auto t = test::noweTabele();
  for (const std::string_view kawalek : test::kawalkiWzorcowo(slownik)) {
    if (t->ilosc_znakow == kMaksZnakow) {
      return 0;  // more lines than any dictionary has: refused
    }
    const auto k = static_cast<std::size_t>(t->ilosc_znakow++);
    t->znaki[k].wartosc = wierszSlownika(kawalek, t->slownik[k]);
  }

  const TablicaDekodowania tablica(*t);
  Dekoder dekoder(tablica);
  std::string tekst;
  std::vector<char> miejsce;
  bool pasuje = true;
  for (std::size_t od = 0; od < skompresowany.size() && pasuje; od += czesc) {
    const std::string_view czesc_pliku = skompresowany.substr(od, czesc);
    miejsce.assign(tablica.najwiecejNa(czesc_pliku.size()) + kStraz, '#');
    const char* koniec = dekoder.dekoduj(czesc_pliku, miejsce.data());
    fuzz::wymagaj(std::string_view(miejsce.data() + miejsce.size() - kStraz, kStraz) ==
                  std::string(kStraz, '#'));
    pasuje = koniec != nullptr;
    if (pasuje) {
      tekst.append(static_cast<const char*>(miejsce.data()), koniec);
    }
  }
  const std::optional<std::string> wzorzec = test::dekodujWzorcowo(*t, skompresowany);
  fuzz::wymagaj(pasuje ? wzorzec == tekst : !wzorzec.has_value());
  return 0;
}
