#include "app/widok.hpp"

#include <memory>
#include <string>
#include <string_view>

#include "common/kawalki.hpp"
#include "common/komunikaty.hpp"
#include "common/nazwy.hpp"
#include "common/plik.hpp"
#include "common/system.hpp"
#include "common/tabele.hpp"
#include "compress/fazy.hpp"
#include "compress/kody.hpp"
#include "compress/spis.hpp"
#include "compress/tabela.hpp"

namespace zgniotek {

int pokazKod(Widok widok, std::FILE* wyjscie) {
  if (system::jestNiezwykly(nazwa::plik_do_kompresji)) {
    zglos(bladKompresji("to nie jest zwykly plik"));
    return 1;
  }
  PlikDoOdczytu plik(nazwa::plik_do_kompresji);
  Spis spis;
  ZnakiUtf8 utf8;
  std::uint64_t kawalkow = 0;
  CzytnikKawalkow czytnik(plik);
  std::string_view ciag;
  while (czytnik.nastepnyCiag(ciag)) {
    spis.policz(ciag);
    utf8.dodaj(ciag);
    Kawalek kawalek{};
    for (std::string_view reszta = ciag; odetnijKawalek(reszta, kawalek);) {
      ++kawalkow;
    }
  }
  if (plik.blad() != 0) {
    zglosBlad(plik);
    return 1;
  }
  const auto tabele_kodu = std::make_unique<Tabele>();
  spis.zapisz(*tabele_kodu);
  std::string tekst;
  if (widok == Widok::kroki) {
    tekst = krokiKodow(*tabele_kodu, utf8);
  } else {
    utworzKody(*tabele_kodu);
    tekst = widok == Widok::tabela  ? tabelaKodow(*tabele_kodu, utf8, kawalkow)
            : widok == Widok::obraz ? drzewoSvg(*tabele_kodu, utf8)
                                    : drzewoKodow(*tabele_kodu, utf8);
  }
  std::fputs(tekst.c_str(), wyjscie);
  return std::fflush(wyjscie) == 0 && std::ferror(wyjscie) == 0 ? 0 : 1;
}

}  // namespace zgniotek
