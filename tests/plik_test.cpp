// The output files on a real disk: a pair replaced as one, or not at all, whichever step of
// the replacement fails.
#include "common/plik.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "common/kawalki.hpp"
#include "common/komunikaty.hpp"
#include "common/pliki_operacji.hpp"
#include "common/podmiana.hpp"
#include "common/system.hpp"
#include "pomoc.hpp"
#include "system_z_awaria.hpp"

namespace zgniotek {
namespace {

namespace fs = std::filesystem;

// The system's calls on names, with a test's faults: the `ktory`-th step of a replacement (a
// swap, a rename or a directory's flush; from 1, 0 for none) fails with `kod`, and with
// `cofniecia` every rename after it too, as the steps that would take the replacement back.
// With `bez_zamiany` every swap is refused as by a system that has none (`kod_bez_zamiany`).
class NazwyZAwaria final : public test::SystemZAwaria {
 public:
  int ktory = 0;
  int kod = EBUSY;
  bool cofniecia = false;
  bool bez_zamiany = false;
  int kod_bez_zamiany = ENOSYS;

  Blad zamien(const char* a, const char* b) noexcept override {
    if (const Blad blad = przejdzie(Wywolanie::zamiana, false)) {
      return blad;
    }
    if (bez_zamiany) {
      return Blad::systemu(Wywolanie::zamiana, kod_bez_zamiany);
    }
    return SystemZAwaria::zamien(a, b);
  }
  Blad przenies(const char* z, const char* na) noexcept override {
    if (const Blad blad = przejdzie(Wywolanie::przeniesienie, true)) {
      return blad;
    }
    return SystemZAwaria::przenies(z, na);
  }
  Blad utrwalKatalog(const char* sciezka) override {
    if (const Blad blad = przejdzie(Wywolanie::katalog, false)) {
      return blad;
    }
    return SystemZAwaria::utrwalKatalog(sciezka);
  }

 private:
  // A failure with `kod` for the step that fails, and for a rename after it with `cofniecia`.
  Blad przejdzie(Wywolanie wywolanie, bool zmiana_nazwy) noexcept {
    const bool zawodzi = zawiodl_ ? cofniecia && zmiana_nazwy : ++kroki_ == ktory;
    if (zawodzi) {
      zawiodl_ = true;
      return Blad::systemu(wywolanie, kod);
    }
    return {};
  }
  int kroki_ = 0;
  bool zawiodl_ = false;
};

// A fresh directory, removed afterwards.
class Katalog : public testing::Test {
 protected:
  void SetUp() override {
    katalog_ = test::nowyKatalog("plik");
    ASSERT_FALSE(katalog_.empty());
  }
  void TearDown() override { fs::remove_all(katalog_); }

  std::string sciezka(const std::string& nazwa) const { return (katalog_ / nazwa).string(); }
  void zapisz(const std::string& nazwa, const std::string& tresc) const {
    std::ofstream(katalog_ / nazwa, std::ios::binary) << tresc;
  }
  // Every file of the directory with its bytes.
  std::map<std::string, std::string> zawartosc() const { return test::plikiKatalogu(katalog_); }

  fs::path katalog_;
};

struct Para {
  const char* nazwa;
  std::optional<std::string> pierwszy;  // the earlier files, nullopt where there is none
  std::optional<std::string> drugi;
  bool bez_zamiany;              // as on systems that cannot swap two names
  int kod_bez_zamiany = ENOSYS;  // how they say so
};

void PrintTo(const Para& p, std::ostream* os) {
  *os << p.nazwa;
}

class Podmiana : public Katalog, public testing::WithParamInterface<Para> {};

// A fault at each step in turn: until the steps run out every fault leaves the earlier pair
// and nothing else; after that the new pair stands.
TEST_P(Podmiana, CalaParaAlboNic) {
  const Para& p = GetParam();
  std::map<std::string, std::string> przed;
  if (p.pierwszy) {
    przed["a.txt"] = *p.pierwszy;
  }
  if (p.drugi) {
    przed["b.txt"] = *p.drugi;
  }
  const std::string a = sciezka("a.txt");
  const std::string b = sciezka("b.txt");
  int ktory = 1;
  for (;; ++ktory) {
    ASSERT_LT(ktory, 10) << "the replacement never finishes";
    for (const auto& [nazwa, tresc] : przed) {
      zapisz(nazwa, tresc);
    }
    NazwyZAwaria nazwy;
    nazwy.ktory = ktory;
    nazwy.bez_zamiany = p.bez_zamiany;
    nazwy.kod_bez_zamiany = p.kod_bez_zamiany;
    PlikDoZapisu pierwszy(a.c_str(), nazwy);
    PlikDoZapisu drugi(b.c_str(), nazwy);
    ASSERT_TRUE(!pierwszy.zapisz("nowy a\n") && !pierwszy.zamknij());
    ASSERT_TRUE(!drugi.zapisz("nowy b\n") && !drugi.zamknij());
    const podmiana::Wynik wynik = PlikDoZapisu::podmienRazem({&pierwszy, &drugi});
    if (wynik.zrobiona) {
      break;
    }
    EXPECT_EQ(zawartosc(), przed) << "fault at step " << ktory;
    ASSERT_EQ(wynik.pliki.size(), 2u);
    EXPECT_EQ(wynik.pliki[wynik.odmowa].blad.kod(), EBUSY) << "fault at step " << ktory;
    for (const podmiana::WynikPliku& plik : wynik.pliki) {
      EXPECT_EQ(plik.cofniecie, podmiana::Cofniecie::cofniete) << "fault at step " << ktory;
    }
  }
  EXPECT_GE(ktory, 3) << "a pair takes at least two steps";
  EXPECT_EQ(zawartosc(),
            (std::map<std::string, std::string>{{"a.txt", "nowy a\n"}, {"b.txt", "nowy b\n"}}));
}

INSTANTIATE_TEST_SUITE_P(
    Kroki, Podmiana,
    testing::Values(Para{"obie_byly", "stary a\n", "stary b\n", false},
                    Para{"obie_byly_bez_zamiany", "stary a\n", "stary b\n", true},
                    Para{"zadnej_nie_bylo", std::nullopt, std::nullopt, false},
                    Para{"byla_druga", std::nullopt, "stary b\n", false},
                    Para{"byla_pierwsza_bez_zamiany", "stary a\n", std::nullopt, true},
                    // A file system that answers the swap with EINVAL cannot swap either.
                    Para{"obie_byly_zamiana_einval", "stary a\n", "stary b\n", true, EINVAL}),
    [](const auto& info) { return std::string(info.param.nazwa); });

// The way without a swap fails at the second file, and putting the first back fails too:
// the line says which file refused, that the first one has its new text, and where its
// earlier text is.
TEST_F(Katalog, NieudaneCofniecieJestOpisane) {
  zapisz("a.txt", "stary a\n");
  zapisz("b.txt", "stary b\n");
  const std::string a = sciezka("a.txt");  // the files keep their names, not copies
  const std::string b = sciezka("b.txt");
  // a: the swap is refused, an empty file keeps a name free, a goes there, the new a takes
  // its place; b: the same, and its third step fails.
  NazwyZAwaria nazwy;
  nazwy.ktory = 6;
  nazwy.cofniecia = true;
  nazwy.bez_zamiany = true;
  PlikDoZapisu pierwszy(a.c_str(), nazwy);
  PlikDoZapisu drugi(b.c_str(), nazwy);
  ASSERT_TRUE(!pierwszy.zapisz("nowy a\n") && !pierwszy.zamknij());
  ASSERT_TRUE(!drugi.zapisz("nowy b\n") && !drugi.zamknij());

  const podmiana::Wynik wynik = PlikDoZapisu::podmienRazem({&pierwszy, &drugi});

  ASSERT_FALSE(wynik.zrobiona);
  EXPECT_EQ(wynik.odmowa, 1u);
  EXPECT_EQ(wynik.pliki[1].blad.kod(), EBUSY);
  EXPECT_EQ(wynik.pliki[1].cofniecie, podmiana::Cofniecie::brak_celu);
  EXPECT_EQ(wynik.pliki[0].cofniecie, podmiana::Cofniecie::nowy_zostal);
  const std::string wczesniejszy_a = wynik.pliki[0].pozostalosc;
  const std::string wczesniejszy_b = wynik.pliki[1].pozostalosc;
  const std::map<std::string, std::string> pliki = zawartosc();
  EXPECT_EQ(pliki.at("a.txt"), "nowy a\n");
  EXPECT_EQ(pliki.count("b.txt"), 0u);
  EXPECT_EQ(pliki.at(fs::path(wczesniejszy_a).filename().string()), "stary a\n");
  EXPECT_EQ(pliki.at(fs::path(wczesniejszy_b).filename().string()), "stary b\n");
  EXPECT_EQ(pliki.size(), 3u);

  testing::internal::CaptureStderr();
  EXPECT_FALSE(zglosPodmiane(wynik, {a.c_str(), b.c_str()}));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Nie mozna zapisac pliku " + b + ": plik jest w uzyciu. Nie mozna przywrocic pliku " +
                a + ": ma nowa tresc, a wczesniejsza jest w pliku " + wczesniejszy_a +
                ". Nie mozna przywrocic pliku " + b + ": jego wczesniejsza tresc jest w pliku " +
                wczesniejszy_b + ".\n");
}

// The second file refuses after the first has swapped names with its earlier file, and the
// swap back fails: the earlier text is named where it is, under the temporary name.
TEST_F(Katalog, NieudaneCofniecieZamianyJestOpisane) {
  zapisz("a.txt", "stary a\n");
  zapisz("b.txt", "stary b\n");
  const std::string a = sciezka("a.txt");
  const std::string b = sciezka("b.txt");
  NazwyZAwaria nazwy;
  nazwy.ktory = 2;
  nazwy.cofniecia = true;
  PlikDoZapisu pierwszy(a.c_str(), nazwy);
  PlikDoZapisu drugi(b.c_str(), nazwy);
  ASSERT_TRUE(!pierwszy.zapisz("nowy a\n") && !pierwszy.zamknij());
  ASSERT_TRUE(!drugi.zapisz("nowy b\n") && !drugi.zamknij());

  const podmiana::Wynik wynik = PlikDoZapisu::podmienRazem({&pierwszy, &drugi});

  ASSERT_FALSE(wynik.zrobiona);
  EXPECT_EQ(wynik.pliki[0].cofniecie, podmiana::Cofniecie::nowy_zostal);
  EXPECT_EQ(wynik.pliki[1].cofniecie, podmiana::Cofniecie::cofniete);
  const std::string wczesniejszy_a = wynik.pliki[0].pozostalosc;
  ASSERT_TRUE(wczesniejszy_a.starts_with(a + ".")) << wczesniejszy_a;
  EXPECT_EQ(zawartosc(), (std::map<std::string, std::string>{
                             {"a.txt", "nowy a\n"},
                             {fs::path(wczesniejszy_a).filename().string(), "stary a\n"},
                             {"b.txt", "stary b\n"}}));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(zglosPodmiane(wynik, {a.c_str(), b.c_str()}));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Nie mozna zapisac pliku " + b + ": plik jest w uzyciu. Nie mozna przywrocic pliku " +
                a + ": ma nowa tresc, a wczesniejsza jest w pliku " + wczesniejszy_a + ".\n");
}

// A slot that served a finished replacement serves the next file anew: a signal's clean-up
// then removes that file's temporary, as for any file not yet in place.
TEST_F(Katalog, KolejnyPlikWTymSamymMiejscuZnikaPoSygnale) {
  const std::string a = sciezka("a.txt");
  for (int i = 0; i < 2; ++i) {
    PlikDoZapisu plik(a.c_str());
    ASSERT_TRUE(!plik.zapisz("nowy\n") && !plik.zamknij() && plik.podmien().zrobiona);
  }
  PlikDoZapisu niedokonczony(a.c_str());
  ASSERT_FALSE(niedokonczony.zapisz("niedokonczony\n"));
  ASSERT_EQ(zawartosc().size(), 2u);
  przerwijZapis();
  EXPECT_EQ(zawartosc(), (std::map<std::string, std::string>{{"a.txt", "nowy\n"}}));
}

// What a copy of `wejscie` into the pair `a`, `b` came to, through `system`: the first
// failure, or none with the replacement's result.
struct Kopia {
  Blad blad;
  podmiana::Wynik podmiana;
};

Kopia skopiujDoPary(const std::string& wejscie, const std::string& a, const std::string& b,
                    SystemPlikow& system) {
  Kopia kopia;
  PlikDoOdczytu plik(wejscie.c_str(), false, system);
  CzytnikKawalkow czytnik(plik, 64);
  std::string tekst;
  std::string_view ciag;
  while (czytnik.nastepnyCiag(ciag)) {
    tekst += ciag;
  }
  if (czytnik.blad()) {
    kopia.blad = czytnik.blad();
    return kopia;
  }
  PlikDoZapisu pierwszy(a.c_str(), system);
  PlikDoZapisu drugi(b.c_str(), system);
  for (PlikDoZapisu* wyjscie : {&pierwszy, &drugi}) {
    kopia.blad = wyjscie->blad();
    if (!kopia.blad) {
      kopia.blad = wyjscie->zapisz(tekst);
    }
    if (!kopia.blad) {
      kopia.blad = wyjscie->zamknij();
    }
    if (kopia.blad) {
      return kopia;
    }
  }
  kopia.podmiana = PlikDoZapisu::podmienRazem({&pierwszy, &drugi});
  if (!kopia.podmiana.zrobiona) {
    kopia.blad = kopia.podmiana.pliki[kopia.podmiana.odmowa].blad;
  }
  return kopia;
}

// Every call of the system that reading a file and replacing a pair with it makes fails in
// turn, one in each run: a run either replaces the pair (a call it can do without, such as a
// claim of disk space, or a removal whose leftover it names) or says the very failure made,
// with the earlier pair as it was and nothing else left.
TEST_F(Katalog, KazdeWywolanieZawodziPoKolei) {
  const std::map<std::string, std::string> przed{
      {"we.txt", std::string(300, 'x') + "\nnowy tekst\n"},
      {"a.txt", "stary a\n"},
      {"b.txt", "stary b\n"}};
  const std::string a = sciezka("a.txt");
  const std::string b = sciezka("b.txt");
  int odmow = 0;
  int numer = 1;
  for (;; ++numer) {
    ASSERT_LT(numer, 200) << "the copy never runs out of calls";
    for (const auto& [nazwa, tresc] : zawartosc()) {
      fs::remove(sciezka(nazwa));
    }
    for (const auto& [nazwa, tresc] : przed) {
      zapisz(nazwa, tresc);
    }
    test::SystemZAwaria system;
    Blad zrobiona;  // the failure made, and of which call
    system.awaria = [&](Wywolanie wywolanie, int ktore) {
      if (ktore != numer) {
        return Blad();
      }
      zrobiona = Blad::systemu(wywolanie, EIO);
      return zrobiona;
    };
    const Kopia kopia = skopiujDoPary(sciezka("we.txt"), a, b, system);
    const std::map<std::string, std::string> po = zawartosc();
    if (!zrobiona) {
      ASSERT_FALSE(kopia.blad);
      EXPECT_EQ(po, (std::map<std::string, std::string>{{"we.txt", przed.at("we.txt")},
                                                        {"a.txt", przed.at("we.txt")},
                                                        {"b.txt", przed.at("we.txt")}}));
      break;  // past the last call
    }
    if (kopia.blad) {
      ++odmow;
      EXPECT_EQ(kopia.blad, zrobiona) << "call " << numer;
      EXPECT_EQ(po, przed) << "call " << numer;
      continue;
    }
    // Done without the call: a claim of disk space, a look at the input's state (then read
    // in turn), the input's close; or a removal whose leftover the result names.
    const Wywolanie w = zrobiona.wywolanie();
    EXPECT_TRUE(w == Wywolanie::przydzial || w == Wywolanie::stan || w == Wywolanie::zamkniecie ||
                w == Wywolanie::usuniecie)
        << "call " << numer << " failed unseen";
    EXPECT_EQ(po.at("a.txt"), przed.at("we.txt")) << "call " << numer;
    EXPECT_EQ(po.at("b.txt"), przed.at("we.txt")) << "call " << numer;
    std::size_t nazwane = kopia.podmiana.dziennik.empty() ? 0 : 1;
    for (const podmiana::WynikPliku& plik : kopia.podmiana.pliki) {
      nazwane += plik.pozostalosc.empty() ? 0 : 1;
    }
    EXPECT_EQ(po.size(), 3 + nazwane) << "call " << numer;
    EXPECT_EQ(nazwane > 0, w == Wywolanie::usuniecie) << "call " << numer;
  }
  EXPECT_GT(odmow, 10) << "of " << numer - 1 << " calls";
}

// An operation's files refuse it with a value that names the files, for the caller to word:
// an output that leads to an input or to another output, and an output made elsewhere than
// the lock found it; files of their own refuse nothing.
TEST_F(Katalog, PlikiOperacjiOdmawiajaWartoscia) {
  zapisz("we.txt", "tekst\n");
  zapisz("a.txt", "a\n");
  fs::create_symlink("we.txt", katalog_ / "do_wejscia.txt");
  fs::create_symlink("a.txt", katalog_ / "do_a.txt");
  const std::string we = sciezka("we.txt");
  const std::string a = sciezka("a.txt");
  const std::string do_wejscia = sciezka("do_wejscia.txt");
  const std::string do_a = sciezka("do_a.txt");
  const std::string b = sciezka("b.txt");

  const PlikiOperacji wlasne({we.c_str()}, false, {a.c_str(), b.c_str()});
  EXPECT_FALSE(wlasne.odmowa());

  const PlikiOperacji w_wejscie({we.c_str()}, false, {a.c_str(), do_wejscia.c_str()});
  EXPECT_EQ(w_wejscie.odmowa().powod, OdmowaPlikow::Powod::ten_sam_plik);
  EXPECT_STREQ(w_wejscie.odmowa().nazwa, do_wejscia.c_str());
  EXPECT_STREQ(w_wejscie.odmowa().inny, we.c_str());
  EXPECT_TRUE(w_wejscie.odmowa().zapis);
  EXPECT_EQ(opisOdmowy(w_wejscie.odmowa()),
            "Nie mozna zapisac pliku " + do_wejscia + ": to ten sam plik co " + we + ".");

  const PlikiOperacji w_wyjscie({}, false, {a.c_str(), do_a.c_str()});
  EXPECT_EQ(w_wyjscie.odmowa().powod, OdmowaPlikow::Powod::ten_sam_plik);
  EXPECT_STREQ(w_wyjscie.odmowa().nazwa, do_a.c_str());
  EXPECT_STREQ(w_wyjscie.odmowa().inny, a.c_str());

  PlikiOperacji pliki({}, false, {a.c_str()});
  EXPECT_FALSE(pliki.zablokuj(PlikiOperacji::Rodzaj::wylaczna));
  EXPECT_FALSE(pliki.tamGdzieBlokada(a.c_str(), a));
  const OdmowaPlikow gdzie_indziej = pliki.tamGdzieBlokada(a.c_str(), b);
  EXPECT_EQ(gdzie_indziej.powod, OdmowaPlikow::Powod::przeniesiony);
  EXPECT_STREQ(gdzie_indziej.nazwa, a.c_str());
  EXPECT_TRUE(gdzie_indziej.zapis);
}

// The program's own refusals say what they are, not a system's code that no call gave: a
// new file past the last slot, and the replacement of one that was never closed.
TEST_F(Katalog, OdmowyProgramuMajaWlasneSlowa) {
  std::vector<std::unique_ptr<PlikDoZapisu>> otwarte;
  std::vector<std::string> nazwy;
  for (std::size_t i = 0; i < podmiana::kMaksPlikow; ++i) {
    nazwy.push_back(sciezka("plik" + std::to_string(i) + ".txt"));
    otwarte.push_back(std::make_unique<PlikDoZapisu>(nazwy.back().c_str()));
    ASSERT_TRUE(otwarte.back()->otwarty()) << i;
  }
  const std::string nadmiarowy = sciezka("nadmiar.txt");
  const PlikDoZapisu za_wiele(nadmiarowy.c_str());
  EXPECT_FALSE(za_wiele.otwarty());
  EXPECT_EQ(za_wiele.blad(), Blad::programu(Wywolanie::tworzenie, Odmowa::wiele_plikow));
  EXPECT_EQ(bladZapisu("nadmiar.txt", za_wiele.blad()),
            "Nie mozna zapisac pliku nadmiar.txt: za wiele plikow zapisywanych naraz.");

  const podmiana::Wynik wynik = otwarte[0]->podmien();
  EXPECT_FALSE(wynik.zrobiona);
  EXPECT_EQ(wynik.pliki[wynik.odmowa].blad.odmowa(), Odmowa::niezamkniety);
  EXPECT_EQ(bladZapisu("plik0.txt", wynik.pliki[wynik.odmowa].blad),
            "Nie mozna zapisac pliku plik0.txt: plik nie zostal zapisany do konca.");
}

// A file that fails before its replacement takes nothing with it.
TEST_F(Katalog, PorzuconyPlikZnika) {
  zapisz("a.txt", "stary\n");
  {
    const std::string a = sciezka("a.txt");
    PlikDoZapisu plik(a.c_str());
    ASSERT_FALSE(plik.zapisz("nowy\n"));
    EXPECT_EQ(zawartosc().size(), 2U) << "the temporary file beside the target";
  }
  EXPECT_EQ(zawartosc(), (std::map<std::string, std::string>{{"a.txt", "stary\n"}}));
}

// The new file takes the permissions of the one it replaces, or the umask's for a new name.
TEST_F(Katalog, UprawnieniaJakPoprzednie) {
  zapisz("stary.txt", "stary\n");
  ASSERT_EQ(chmod(sciezka("stary.txt").c_str(), 0640), 0);
  // The set-group-ID and sticky bits too, where the system lets this user set them.
  zapisz("grupa.txt", "stary\n");
  const bool grupa = chmod(sciezka("grupa.txt").c_str(), 02750) == 0;
  const mode_t maska = umask(022);
  std::vector<std::pair<std::string, mode_t>> przypadki{{"stary.txt", 0640}, {"nowy.txt", 0644}};
  if (grupa) {
    struct stat stan {};
    ASSERT_EQ(stat(sciezka("grupa.txt").c_str(), &stan), 0);
    przypadki.emplace_back("grupa.txt", stan.st_mode & 07777);
    EXPECT_NE(stan.st_mode & 02000, 0u) << "the system kept no set-group-ID bit";
  }
  for (const auto& [nazwa, tryb] : przypadki) {
    const std::string cel = sciezka(nazwa);
    PlikDoZapisu plik(cel.c_str());
    ASSERT_TRUE(!plik.zapisz("nowy\n") && !plik.zamknij() && plik.podmien().zrobiona) << nazwa;
    struct stat stan {};
    ASSERT_EQ(stat(sciezka(nazwa).c_str(), &stan), 0);
    EXPECT_EQ(stan.st_mode & 07777, tryb) << nazwa;
  }
  umask(maska);
}

// A carriage return and line feed become a line feed, as a text stream on Windows reads
// them; a carriage return last is held back for the next read unless the file ends there.
TEST(BezCrPrzedLf, JakStrumienTekstowy) {
  struct Przypadek {
    std::string dane;
    bool koniec;
    std::string wynik;
  };
  for (const auto& p : std::vector<Przypadek>{
           {"a\r\nb\r\n", false, "a\nb\n"},
           {"a\rb\n", false, "a\rb\n"},  // a lone one stays
           {"a\r\r\n", false, "a\r\n"},  // as does the first of two
           {"a\r", false, "a"},          // held back: a line feed may follow
           {"a\r", true, "a\r"},         // the file ends: it stays
           {"\r", false, ""},
           {"\x1A\r\n\x1A", true, "\x1A\n\x1A"},  // 0x1A is a byte like any other
           {"", true, ""},
       }) {
    std::string dane = p.dane;
    const std::size_t ile = bezCrPrzedLf(dane.data(), dane.size(), p.koniec);
    EXPECT_EQ(dane.substr(0, ile), p.wynik) << testing::PrintToString(p.dane);
  }
}

// The state of an open file, which tells a changed input from the one the census read,
// is the system's to the nanosecond: every field as stat gives it, times set apart from
// whole seconds.
TEST_F(Katalog, StanPlikuJakStat) {
  zapisz("a.txt", "abc\n");
  const std::string a = sciezka("a.txt");
  const struct timespec czasy[2] = {{1'000'000'000, 111}, {1'000'000'001, 222'333'444}};
  ASSERT_EQ(utimensat(AT_FDCWD, a.c_str(), czasy, 0), 0);
  struct stat oczekiwany {};
  ASSERT_EQ(stat(a.c_str(), &oczekiwany), 0);
  std::FILE* plik = std::fopen(a.c_str(), "r");
  ASSERT_NE(plik, nullptr);
  const ZBledem<system::StanPliku> stan = system::stanPliku(plik);
  std::fclose(plik);
  ASSERT_FALSE(stan.blad);
  EXPECT_EQ(stan.wartosc, (system::StanPliku{static_cast<std::uint64_t>(oczekiwany.st_dev),
                                             static_cast<std::uint64_t>(oczekiwany.st_ino), true, 4,
                                             1'000'000'001, 222'333'444, oczekiwany.st_ctim.tv_sec,
                                             oczekiwany.st_ctim.tv_nsec}));
}

// The system's state of an open file as a test changes it: from its second look on, one
// field differs from what the system gives.
class SystemZeZmianaStanu final : public test::SystemZAwaria {
 public:
  std::function<void(system::StanPliku&)> zmiana;

  ZBledem<system::StanPliku> stanPliku(std::FILE* plik) override {
    ZBledem<system::StanPliku> stan = SystemZAwaria::stanPliku(plik);
    if (++spojrzen_ > 1 && zmiana) {
      zmiana(stan.wartosc);
    }
    return stan;
  }

 private:
  int spojrzen_ = 0;
};

// A file is unchanged only while every field of its state is as it was when opened, each
// alone telling a change (its state alone changed within one second of the clock, another
// file as long with the same times, a device that is no longer a regular file), and while
// the system can say.
TEST_F(Katalog, NiezmienionyTylkoPrzyTymSamymStanie) {
  zapisz("a.txt", "abc\n");
  const std::string a = sciezka("a.txt");
  const struct Przypadek {
    const char* nazwa;
    std::function<void(system::StanPliku&)> zmiana;
  } przypadki[] = {
      {"bez_zmiany", [](system::StanPliku&) {}},
      {"inne_urzadzenie", [](system::StanPliku& s) { ++s.urzadzenie; }},
      {"inny_wezel", [](system::StanPliku& s) { ++s.wezel; }},
      {"nie_zwykly", [](system::StanPliku& s) { s.zwykly = false; }},
      {"inna_dlugosc", [](system::StanPliku& s) { ++s.dlugosc; }},
      {"zmiana_w_innej_sekundzie", [](system::StanPliku& s) { ++s.zmiana_s; }},
      {"zmiana_w_tej_samej_sekundzie", [](system::StanPliku& s) { ++s.zmiana_ns; }},
      {"stan_w_innej_sekundzie", [](system::StanPliku& s) { ++s.stan_s; }},
      {"stan_w_tej_samej_sekundzie", [](system::StanPliku& s) { ++s.stan_ns; }},
  };
  for (const Przypadek& p : przypadki) {
    SystemZeZmianaStanu system;
    system.zmiana = p.zmiana;
    const PlikDoOdczytu plik(a.c_str(), false, system);
    ASSERT_TRUE(plik.otwarty()) << p.nazwa;
    const ZBledem<bool> niezmieniony = plik.niezmieniony();
    EXPECT_FALSE(niezmieniony.blad) << p.nazwa;
    EXPECT_EQ(niezmieniony.wartosc, std::string_view(p.nazwa) == "bez_zmiany") << p.nazwa;
  }
  // Where the system cannot give the state, the answer comes with that failure.
  test::SystemZAwaria bez_stanu;
  int spojrzen = 0;
  bez_stanu.awaria = [&](Wywolanie wywolanie, int) {
    return wywolanie == Wywolanie::stan && ++spojrzen > 1 ? Blad::systemu(wywolanie, EIO) : Blad();
  };
  const PlikDoOdczytu plik(a.c_str(), false, bez_stanu);
  EXPECT_EQ(plik.niezmieniony().blad, Blad::systemu(Wywolanie::stan, EIO));
}

// The folders' lock takes the folders in one order, that of their identity, whatever the
// order of the files it is given: two runs whose outputs link crosswise into two folders
// then never hold one each while waiting for the other. With the later folder held here,
// the lock takes the earlier one and waits: the earlier is seen held from here.
TEST_F(Katalog, BlokadaWKolejnosciKatalogow) {
  fs::create_directory(katalog_ / "x");
  fs::create_directory(katalog_ / "y");
  struct stat x {};
  struct stat y {};
  ASSERT_EQ(stat((katalog_ / "x").c_str(), &x), 0);
  ASSERT_EQ(stat((katalog_ / "y").c_str(), &y), 0);
  const bool x_pierwszy = x.st_ino < y.st_ino;
  const fs::path pierwszy = katalog_ / (x_pierwszy ? "x" : "y");
  const fs::path drugi = katalog_ / (x_pierwszy ? "y" : "x");
  for (const bool odwrotnie : {false, true}) {
    const int trzymany = open(drugi.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(flock(trzymany, LOCK_EX), 0);
    // The files in either order: the later folder's first, then the other way round.
    const std::vector<std::string> sciezki =
        odwrotnie
            ? std::vector<std::string>{(pierwszy / "a.txt").string(), (drugi / "b.txt").string()}
            : std::vector<std::string>{(drugi / "a.txt").string(), (pierwszy / "b.txt").string()};
    system::BlokadaKatalogow blokada;
    ASSERT_FALSE(blokada.otworz(sciezki));
    std::thread czekajacy(
        [&] { EXPECT_FALSE(blokada.zablokuj(system::BlokadaKatalogow::Rodzaj::wylaczna)); });
    // Until the lock has taken the earlier folder, the test can take it; then never.
    const int sprawdzany = open(pierwszy.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool zajety = false;
    for (int proba = 0; proba < 60'000 && !zajety; ++proba) {
      zajety = flock(sprawdzany, LOCK_EX | LOCK_NB) != 0;
      if (!zajety) {
        flock(sprawdzany, LOCK_UN);
        usleep(1000);
      }
    }
    EXPECT_TRUE(zajety) << "the earlier folder was never taken while the later one was held";
    close(trzymany);
    czekajacy.join();
    blokada.odblokuj();
    close(sprawdzany);
  }
}

}  // namespace
}  // namespace zgniotek
