#include "app/widok.hpp"

#include <memory>
#include <string>
#include <string_view>

#include "common/kawalki.hpp"
#include "common/komunikaty.hpp"
#include "common/nazwy.hpp"
#include "common/system.hpp"
#include "common/tabele.hpp"
#include "compress/fazy.hpp"
#include "compress/kody.hpp"
#include "compress/objasnienie.hpp"
#include "compress/strona.hpp"

namespace zgniotek {

int pokazKod(Widok widok, std::FILE* wyjscie) {
  const auto tabele_kodu = std::make_unique<Tabele>();
  ZnakiUtf8 utf8;
  std::uint64_t kawalkow = 0;
  std::string poczatek;  // the page's beginning of the text
  // The census of key 1, and beside it the letters of the text and its pieces, each of which
  // ends a line of the compressed file.
  const WynikSpisu spis = policzWejscie(*tabele_kodu, [&](std::string_view ciag) {
    utf8.dodaj(ciag);
    if (widok == Widok::strona && poczatek.size() < kBajtowNaStronie) {
      poczatek.append(ciag.substr(0, kBajtowNaStronie - poczatek.size()));
    }
    Kawalek kawalek{};
    for (std::string_view reszta = ciag; odetnijKawalek(reszta, kawalek);) {
      ++kawalkow;
    }
  });
  if (spis.spis != SpisWejscia::policzony) {
    zglos(odmowaSpisu(spis.spis, spis.blad, CelSpisu::widok));
    return 1;
  }
  std::string tekst;
  if (widok == Widok::kroki) {
    tekst = krokiKodow(*tabele_kodu, utf8);
  } else {
    utworzKody(*tabele_kodu);
    tekst = widok == Widok::tabela  ? tabelaKodow(*tabele_kodu, utf8, kawalkow)
            : widok == Widok::obraz ? drzewoSvg(*tabele_kodu, utf8)
            : widok == Widok::strona
                ? stronaKodu(*tabele_kodu, utf8, poczatek, spis.odczyt.bajtow, kawalkow)
                : drzewoKodow(*tabele_kodu, utf8);
  }
  // The letters of the text are UTF-8, which a Windows console takes as characters.
  switch (system::piszNaKonsoleZnakow(wyjscie, tekst)) {
    case system::NaKonsoli::zapisane:
      return 0;
    case system::NaKonsoli::blad:
      return 1;
    case system::NaKonsoli::nie_konsola:
      break;
  }
  std::fputs(tekst.c_str(), wyjscie);
  return std::fflush(wyjscie) == 0 && std::ferror(wyjscie) == 0 ? 0 : 1;
}

}  // namespace zgniotek
