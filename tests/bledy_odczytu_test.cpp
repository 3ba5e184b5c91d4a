// A read that fails in the middle of a file ends every phase that reads with that failure,
// never with what was read before it as though the file had ended there: the census, the
// encoder, the dictionary and the decoder, on one thread and on several, read in turn and at
// any offset. A write that fails ends the encoder and the decoder with its failure too.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "common/bufor.hpp"
#include "common/kawalki.hpp"
#include "common/system_plikow.hpp"
#include "common/tabele.hpp"
#include "compress/kody.hpp"
#include "compress/spis.hpp"
#include "compress/zapis.hpp"
#include "decompress/dekoder.hpp"
#include "decompress/slownik.hpp"
#include "pomoc.hpp"
#include "system_z_awaria.hpp"
#include "w_pamieci.hpp"

namespace zgniotek {
namespace {

// Bytes of a block the readers take (4 KiB), and where their reads start failing: past the
// first blocks, before the end.
constexpr std::size_t kBlok = 4096;
constexpr std::size_t kAwariaOd = 10 * kBlok + 123;

struct Przypadek {
  const char* nazwa;
  unsigned watki;
  bool wszedzie;  // read at any offset, blocks on several threads
};

class BledyOdczytu : public testing::TestWithParam<Przypadek> {
 protected:
  // Lines of every length over about 64 KiB, some longer than a piece.
  static std::string tekst() {
    std::string wynik;
    for (std::size_t i = 0; wynik.size() < 16 * kBlok; ++i) {
      wynik += std::string(i % 1500, static_cast<char>('a' + i % 7)) + "\n";
    }
    return wynik;
  }
  CzytnikKawalkow czytnik(const std::string& dane, std::size_t awaria_od = kAwariaOd) const {
    return test::czytnikTekstu(dane, kBlok, GetParam().wszedzie, 1000, awaria_od);
  }
};

TEST_P(BledyOdczytu, KonczySpis) {
  Spis spis;
  CzytnikKawalkow c = czytnik(tekst());
  EXPECT_EQ(policzWszystko(spis, c, GetParam().watki), test::bladOdczytuTestu());
  EXPECT_EQ(c.blad(), test::bladOdczytuTestu());
}

// A sink that takes everything.
Blad bezBledu(std::string_view, std::string_view) {
  return {};
}

// A sink whose second write fails, with a failure of its own.
BuforZapisu::Ujscie zawodneUjscie(int& zapisow) {
  return [&zapisow](std::string_view, std::string_view) {
    return ++zapisow == 2 ? Blad::systemu(Wywolanie::zapis, ENOSPC) : Blad();
  };
}

// Text that the encoder and the decoder hand on in several writes before their last.
std::string duzyTekst(const std::string& tekst) {
  std::string wynik;
  while (wynik.size() < 4 * kWyrownanieZapisu) {
    wynik += tekst;
  }
  return wynik;
}

// `dane` encoded with its own codes into `ujscie`, read as the case reads, failing from
// `awaria_od` on.
WynikKodowania zakoduj(const std::string& dane, BuforZapisu::Ujscie ujscie, std::size_t awaria_od) {
  const test::PlikiKompresji para = test::skompresuj(dane, kBlok, 1);
  EXPECT_TRUE(para.zapisane);
  const TablicaKodow kody(*para.tabele);
  BuforZapisu bufor(std::move(ujscie), najwiecejNaKrok(kody));
  CzytnikKawalkow c =
      test::czytnikTekstu(dane, kBlok, BledyOdczytu::GetParam().wszedzie, 1000, awaria_od);
  std::int64_t bez_wiersza = 0;
  return zakodujWszystko(c, kody, BledyOdczytu::GetParam().watki, bufor, bez_wiersza);
}

// The compressed file of `dane` decoded into `ujscie`, read as the case reads, failing from
// its middle on with `awaria`.
WynikDekodowania zdekoduj(const std::string& dane, BuforZapisu::Ujscie ujscie, bool awaria) {
  const test::PlikiKompresji para = test::skompresuj(dane, kBlok, 1);
  EXPECT_TRUE(para.zapisane);
  const TablicaDekodowania tablica(*para.tabele);
  BuforZapisu bufor(std::move(ujscie), tablica.najwiecejNaKrok());
  CzytnikKawalkow c =
      test::czytnikTekstu(para.skompresowany, kBlok, BledyOdczytu::GetParam().wszedzie, 1000,
                          awaria ? para.skompresowany.size() / 2 : test::kNigdy);
  return dekodujWszystko(c, tablica, BledyOdczytu::GetParam().watki, bufor);
}

TEST_P(BledyOdczytu, KonczyKodowanie) {
  const WynikKodowania wynik = zakoduj(tekst(), bezBledu, kAwariaOd);
  EXPECT_EQ(wynik.koniec, Kodowanie::blad_odczytu);
  EXPECT_EQ(wynik.blad, test::bladOdczytuTestu());
}

TEST_P(BledyOdczytu, KonczyDekodowanie) {
  const WynikDekodowania wynik = zdekoduj(tekst(), bezBledu, true);
  EXPECT_EQ(wynik.koniec, Dekodowanie::blad_odczytu);
  EXPECT_EQ(wynik.blad, test::bladOdczytuTestu());
}

TEST_P(BledyOdczytu, ZapisKonczyKodowanie) {
  int zapisow = 0;
  const WynikKodowania wynik = zakoduj(duzyTekst(tekst()), zawodneUjscie(zapisow), test::kNigdy);
  EXPECT_EQ(wynik.koniec, Kodowanie::blad_zapisu);
  EXPECT_EQ(wynik.blad, Blad::systemu(Wywolanie::zapis, ENOSPC));
}

TEST_P(BledyOdczytu, ZapisKonczyDekodowanie) {
  int zapisow = 0;
  const WynikDekodowania wynik = zdekoduj(duzyTekst(tekst()), zawodneUjscie(zapisow), false);
  EXPECT_EQ(wynik.koniec, Dekodowanie::blad_zapisu);
  EXPECT_EQ(wynik.blad, Blad::systemu(Wywolanie::zapis, ENOSPC));
}

TEST_P(BledyOdczytu, KonczySlownik) {
  // A dictionary of fewer rows than the tables hold, cut by the failure.
  std::string slownik;
  for (int k = 0; k < 200; ++k) {
    slownik += std::string(1, static_cast<char>(k)) + " " + std::string(40, '0' + k % 2) + "\n";
  }
  auto t = test::noweTabele();
  MiejscaWierszy miejsca;
  CzytnikKawalkow c(test::zrodloZTekstu(slownik, 1000, slownik.size() / 2), 1024);
  const ZBledem<bool> wynik = wczytajSlownik(c, *t, miejsca);
  EXPECT_EQ(wynik.blad, test::bladOdczytuTestu());
}

// Threads the system does not give change nothing: the census, the encoding and the decoding
// on four threads, with the first thread, the second or every one refused, give what one
// thread gives.
TEST(BrakWatkow, TeSameWyniki) {
  std::string dane;
  for (int i = 0; dane.size() < 40 * kBlok; ++i) {
    dane += std::string(static_cast<std::size_t>(i % 300), static_cast<char>('a' + i % 11)) + "\n";
  }
  const test::PlikiKompresji jeden = test::skompresuj(dane, kBlok, 1, true);
  ASSERT_TRUE(jeden.zapisane);
  for (const int ktory : {1, 2, 0}) {
    test::SystemZAwaria system;
    int startow = 0;
    system.awaria = [&](Wywolanie wywolanie, int) {
      if (wywolanie != Wywolanie::watek) {
        return Blad();
      }
      ++startow;
      return ktory == 0 || startow == ktory ? Blad::systemu(wywolanie, EAGAIN) : Blad();
    };
    const UzyjSystemu uzyj(system);
    const test::PlikiKompresji cztery = test::skompresuj(dane, kBlok, 4, true);
    EXPECT_TRUE(cztery.zapisane) << ktory;
    EXPECT_EQ(cztery.skompresowany, jeden.skompresowany) << ktory;
    EXPECT_EQ(cztery.slownik, jeden.slownik) << ktory;
    const test::Dekompresja tekst =
        test::zdekoduj(*cztery.tabele, cztery.skompresowany, kBlok, 4, true);
    EXPECT_EQ(tekst.koniec, Dekodowanie::gotowe) << ktory;
    EXPECT_EQ(tekst.tekst, dane) << ktory;
    EXPECT_GE(startow, 3) << "the runs on four threads started no threads, " << ktory;
  }
}

INSTANTIATE_TEST_SUITE_P(Odczyty, BledyOdczytu,
                         testing::Values(Przypadek{"jeden_watek_po_kolei", 1, false},
                                         Przypadek{"trzy_watki_po_kolei", 3, false},
                                         Przypadek{"jeden_watek_wszedzie", 1, true},
                                         Przypadek{"trzy_watki_wszedzie", 3, true}),
                         [](const testing::TestParamInfo<Przypadek>& p) {
                           return std::string(p.param.nazwa);
                         });

}  // namespace
}  // namespace zgniotek
