// The pure functions of a compression on any bytes, on one thread and in memory, compared
// with the rules as they read: the census of the file's parts counted one after another and
// of two halves joined, the codes, the encoding of the parts into exactly the room the table
// gives, and the dictionary's lines read back. No threads, file buffers or decoding tables,
// so that each input takes little time.
//
// Input: one byte for the size of the parts, then the file.

#include <cstring>
#include <vector>

#include "common/wiersz_slownika.hpp"
#include "wspolne.hpp"
#include "wzorzec.hpp"

namespace {

using namespace zgniotek;

// Bytes of guard behind the room the encoder is given, which it must leave as they are.
constexpr std::size_t kStraz = 32;

// The rows of `t`, as the census listing and the code listing show them (the codes empty
// before they are made).
std::string ekran(const Tabele& t) {
  std::string wynik;
  for (int k = 0; k < t.ilosc_znakow; ++k) {
    wynik += liniaSpisu(t.znaki[static_cast<std::size_t>(k)]);
  }
  wynik += "\n";
  for (int k = 0; k < t.ilosc_znakow; ++k) {
    const auto w = static_cast<std::size_t>(k);
    wynik += liniaKodu(t.znaki[w].wartosc, t.slownik[w].data());
  }
  return wynik;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dane, std::size_t ile) {
  if (ile < 1) {
    return 0;
  }
  const std::size_t czesc = 1 + std::size_t{dane[0]} * 5;
  const std::string_view plik(reinterpret_cast<const char*>(dane) + 1, ile - 1);
  const test::KompresjaWzorcowa wzorzec = test::kompresujWzorcowo(plik);

  // The census part after part, and of two halves joined as threads join theirs.
  Spis spis;
  for (std::size_t od = 0; od < plik.size(); od += czesc) {
    spis.policz(plik.substr(od, czesc));
  }
  Spis pierwsza;
  Spis druga;
  pierwsza.policz(plik.substr(0, plik.size() / 2));
  druga.policz(plik.substr(plik.size() / 2));
  pierwsza.dolacz(druga);
  auto t = test::noweTabele();
  pierwsza.zapisz(*t);
  const std::string z_polowek = ekran(*t);
  spis.zapisz(*t);
  fuzz::wymagaj(ekran(*t) == z_polowek);
  utworzKody(*t);
  fuzz::wymagaj(ekran(*t) == wzorzec.ekran);

  // The parts encoded one after another, the unfinished piece carried across them.
  const TablicaKodow kody(*t);
  std::string skompresowany;
  std::size_t w_kawalku = 0;
  std::int64_t bez_wiersza = 0;
  std::vector<char> miejsce;
  for (std::size_t od = 0; od < plik.size(); od += czesc) {
    const std::string_view kawalek = plik.substr(od, czesc);
    miejsce.assign(kody.najwiecejNa(kawalek.size()) + kStraz, '#');
    const char* koniec = kody.zakoduj(kawalek, w_kawalku, miejsce.data(), bez_wiersza);
    fuzz::wymagaj(std::string_view(miejsce.data() + miejsce.size() - kStraz, kStraz) ==
                  std::string(kStraz, '#'));
    skompresowany.append(static_cast<const char*>(miejsce.data()), koniec);
  }
  if (w_kawalku != 0) {
    skompresowany += '\n';  // the last piece, which the end of the file ends
  }
  fuzz::wymagaj(bez_wiersza == 0);
  fuzz::wymagaj(skompresowany == wzorzec.skompresowany);

  // The dictionary, line by line, gives back every row. (Decoding is fuzz_krok's.)
  const std::string slownik = tekstSlownika(*t);
  fuzz::wymagaj(slownik == wzorzec.slownik);
  std::size_t k = 0;
  for (std::size_t od = 0; od < slownik.size(); ++k) {
    const std::size_t koniec = slownik.find('\n', od);
    Kod kod;
    const std::int32_t wartosc =
        wierszSlownika(std::string_view(slownik).substr(od, koniec + 1 - od), kod);
    fuzz::wymagaj(k < kMaksZnakow && wartosc == t->znaki[k].wartosc &&
                  std::strcmp(kod.data(), t->slownik[k].data()) == 0);
    od = koniec + 1;
  }
  fuzz::wymagaj(static_cast<std::int32_t>(k) == t->ilosc_znakow);
  return 0;
}
