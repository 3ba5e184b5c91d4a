// The replacement of a set of files as one, on its own: its steps against files in memory,
// with an ending signal just after each call on names in turn.
#include "common/podmiana.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zgniotek {
namespace {

using Pliki = std::map<std::string, std::string>;

// Files in memory, by name, and the calls on names as a system makes them, with no memory
// taken in them, as a signal handler needs. Just after the call numbered `sygnal_po` (from
// 1; 0 for none) it raises SIGTERM, which ends the program; once the handler has run, every
// call fails and changes nothing, as in a program that has ended. A file's text tells it
// from the others, and moves with it. With `stany` it notes the files after each call that
// changes them: a journaling file system keeps its changes of names in their order, so
// what a crash may leave on the disk is the files before the first call or after one.
class NazwyWPamieci final : public NazwyPlikow {
 public:
  // Files at once (8), and bytes of a name and of a file's text, terminators included (256:
  // a replacement's record of two files).
  static constexpr std::size_t kPlikow = 8;
  static constexpr std::size_t kBajtow = 256;
  struct Plik {
    std::array<char, kBajtow> nazwa{};
    std::array<char, kBajtow> tresc{};
  };
  using Spis = std::array<Plik, kPlikow>;  // a file with an empty name is none

  bool bez_zamiany = false;  // as a system that cannot swap two names
  int sygnal_po = 0;
  std::set<int> odmowy;  // the calls (from 1) that fail with EIO and change nothing
  volatile std::sig_atomic_t zakonczony = 0;
  std::vector<Pliki>* stany = nullptr;

  explicit NazwyWPamieci(const Pliki& pliki) {
    for (const auto& [nazwa, tresc] : pliki) {
      Plik& plik = wolny();
      wpisz(plik.nazwa, nazwa.c_str());
      wpisz(plik.tresc, tresc.c_str());
    }
  }
  // The files as a map, out of any handler.
  static Pliki jako(const Spis& spis) {
    Pliki pliki;
    for (const Plik& plik : spis) {
      if (plik.nazwa[0] != '\0') {
        pliki[plik.nazwa.data()] = plik.tresc.data();
      }
    }
    return pliki;
  }
  const Spis& spis() const { return spis_; }
  int wywolania() const { return wywolania_; }

  ZBledem<bool> istnieje(const char* nazwa) override {
    return {zakonczony == 0 && znajdz(nazwa) != nullptr, {}};
  }
  Blad zamien(const char* a, const char* b) noexcept override {
    constexpr Wywolanie kTo = Wywolanie::zamiana;
    if (zakonczony != 0) {
      return odmowa(kTo, EIO);
    }
    if (odmawia()) {
      return po(odmowa(kTo, EIO));
    }
    Plik* const pa = znajdz(a);
    Plik* const pb = znajdz(b);
    if (bez_zamiany) {
      return po(odmowa(kTo, ENOSYS));
    }
    if (pa == nullptr || pb == nullptr) {
      return po(odmowa(kTo, ENOENT));
    }
    std::swap(pa->tresc, pb->tresc);
    return po({});
  }
  Blad przenies(const char* z, const char* na) noexcept override {
    constexpr Wywolanie kTo = Wywolanie::przeniesienie;
    if (zakonczony != 0) {
      return odmowa(kTo, EIO);
    }
    if (odmawia()) {
      return po(odmowa(kTo, EIO));
    }
    Plik* const skad = znajdz(z);
    if (skad == nullptr) {
      return po(odmowa(kTo, ENOENT));
    }
    Plik* dokad = znajdz(na);
    if (dokad == nullptr) {
      dokad = skad;
    } else {
      dokad->tresc = skad->tresc;
      skad->nazwa[0] = '\0';
    }
    wpisz(dokad->nazwa, na);
    return po({});
  }
  Blad usun(const char* nazwa) noexcept override {
    constexpr Wywolanie kTo = Wywolanie::usuniecie;
    if (zakonczony != 0) {
      return odmowa(kTo, EIO);
    }
    if (odmawia()) {
      return po(odmowa(kTo, EIO));
    }
    Plik* const plik = znajdz(nazwa);
    if (plik == nullptr) {
      return po(odmowa(kTo, ENOENT));
    }
    plik->nazwa[0] = '\0';
    return po({});
  }
  Blad utworzPusty(std::string& wzor) override {
    constexpr Wywolanie kTo = Wywolanie::tworzenie;
    if (zakonczony != 0) {
      return odmowa(kTo, EIO);
    }
    if (odmawia()) {
      return po(odmowa(kTo, EIO));
    }
    wzor.replace(wzor.size() - 6, 6, "kopia" + std::to_string(++kopii_));
    Plik& plik = wolny();
    wpisz(plik.nazwa, wzor.c_str());
    plik.tresc[0] = '\0';
    return po({});
  }
  Blad utrwalKatalog(const char*) override {
    constexpr Wywolanie kTo = Wywolanie::katalog;
    if (zakonczony != 0) {
      return odmowa(kTo, EIO);
    }
    return po(odmawia() ? odmowa(kTo, EIO) : Blad());
  }
  ZBledem<std::string> tozsamosc(const char* nazwa) override {
    const Plik* const plik = znajdz(nazwa);
    return {plik == nullptr ? std::string() : std::string("tresc ") + plik->tresc.data(), {}};
  }
  Blad zapiszTrwale(const char* nazwa, std::string_view tresc) override {
    constexpr Wywolanie kTo = Wywolanie::zapis;
    if (zakonczony != 0) {
      return odmowa(kTo, EIO);
    }
    if (odmawia()) {
      return po(odmowa(kTo, EIO));
    }
    Plik* plik = znajdz(nazwa);
    if (plik == nullptr) {
      plik = &wolny();
      wpisz(plik->nazwa, nazwa);
    }
    wpisz(plik->tresc, std::string(tresc).c_str());
    return po({});
  }
  ZBledem<std::string> odczytaj(const char* nazwa) override {
    const Plik* const plik = znajdz(nazwa);
    if (plik == nullptr) {
      return {{}, odmowa(Wywolanie::otwarcie, ENOENT)};
    }
    return {plik->tresc.data(), {}};
  }

 private:
  static Blad odmowa(Wywolanie wywolanie, int kod) noexcept {
    return Blad::systemu(wywolanie, kod);
  }
  Plik* znajdz(const char* nazwa) noexcept {
    for (Plik& plik : spis_) {
      if (plik.nazwa[0] != '\0' && std::strcmp(plik.nazwa.data(), nazwa) == 0) {
        return &plik;
      }
    }
    return nullptr;
  }
  Plik& wolny() noexcept {
    for (Plik& plik : spis_) {
      if (plik.nazwa[0] == '\0') {
        return plik;
      }
    }
    std::abort();  // more files than the test's cases make
  }
  // `tekst` as the name or text `dokad`, cut to fit.
  static void wpisz(std::array<char, kBajtow>& dokad, const char* tekst) noexcept {
    const std::size_t ile = std::min(std::strlen(tekst), kBajtow - 1);
    std::memcpy(dokad.data(), tekst, ile);
    dokad[ile] = '\0';
  }
  // Whether the call about to be made is one of `odmowy`.
  bool odmawia() const { return odmowy.count(wywolania_ + 1) != 0; }
  // The signal comes after the call has done what it does, before its caller goes on.
  Blad po(Blad wynik) noexcept {
    if (stany != nullptr && !wynik) {
      stany->push_back(jako(spis_));
    }
    if (++wywolania_ == sygnal_po) {
      std::raise(SIGTERM);
    }
    return wynik;
  }

  Spis spis_{};
  int wywolania_ = 0;
  int kopii_ = 0;
};

// What the handler of the ending signal found once it had cleaned up, as the program's does.
NazwyWPamieci* nazwy_w_sygnale = nullptr;
NazwyWPamieci::Spis po_sygnale{};
volatile std::sig_atomic_t byl_sygnal = 0;

void koniecProgramu(int) {
  przerwijZapis();
  po_sygnale = nazwy_w_sygnale->spis();
  nazwy_w_sygnale->zakonczony = 1;
  byl_sygnal = 1;
}

// SIGTERM handled as above for its lifetime.
class ZKoncemProgramu {
 public:
  explicit ZKoncemProgramu(NazwyWPamieci& nazwy) {
    nazwy_w_sygnale = &nazwy;
    byl_sygnal = 0;
    struct sigaction akcja {};
    akcja.sa_handler = koniecProgramu;
    sigemptyset(&akcja.sa_mask);
    sigaction(SIGTERM, &akcja, &poprzednia_);
  }
  ~ZKoncemProgramu() {
    sigaction(SIGTERM, &poprzednia_, nullptr);
    nazwy_w_sygnale = nullptr;
  }
  ZKoncemProgramu(const ZKoncemProgramu&) = delete;
  ZKoncemProgramu& operator=(const ZKoncemProgramu&) = delete;

 private:
  struct sigaction poprzednia_ {};
};

struct Przypadek {
  const char* nazwa;
  Pliki przed;  // the targets' earlier files
  bool bez_zamiany;
};

void PrintTo(const Przypadek& p, std::ostream* os) {
  *os << p.nazwa;
}

class SygnalPoWywolaniu : public testing::TestWithParam<Przypadek> {};

// The pair a.txt and b.txt replaced as one, with the program ended just after the first call
// on names, then after the second, and so on until the replacement makes no more: whenever
// it ends, the files are the earlier ones or the new ones, and nothing else.
TEST_P(SygnalPoWywolaniu, ZostawiaWczesniejszeAlboNowe) {
  const Przypadek& p = GetParam();
  const Pliki nowe{{"a.txt", "nowy a"}, {"b.txt", "nowy b"}};
  int sygnal_po = 1;
  for (;; ++sygnal_po) {
    ASSERT_LT(sygnal_po, 30) << "the replacement never ends";
    Pliki na_poczatku = p.przed;
    na_poczatku["a.txt.nowy"] = "nowy a";
    na_poczatku["b.txt.nowy"] = "nowy b";
    NazwyWPamieci nazwy(na_poczatku);
    nazwy.bez_zamiany = p.bez_zamiany;
    nazwy.sygnal_po = sygnal_po;
    const int a = podmiana::wolneMiejsce();
    podmiana::zajmij(a, "a.txt.nowy", "a.txt", nazwy);
    const int b = podmiana::wolneMiejsce();
    podmiana::zajmij(b, "b.txt.nowy", "b.txt", nazwy);
    podmiana::Wynik wynik;
    {
      const ZKoncemProgramu koniec(nazwy);
      wynik = podmiana::podmienRazem(std::vector<int>{a, b});
    }
    EXPECT_EQ(podmiana::wolneMiejsce(), 0) << "a slot is left taken";
    if (byl_sygnal == 0) {
      EXPECT_TRUE(wynik.zrobiona);
      EXPECT_EQ(NazwyWPamieci::jako(nazwy.spis()), nowe);
      break;
    }
    const Pliki zostalo = NazwyWPamieci::jako(po_sygnale);
    EXPECT_TRUE(zostalo == p.przed || zostalo == nowe)
        << "the program ended just after call " << sygnal_po << " of " << p.nazwa;
  }
  EXPECT_GE(sygnal_po, 4) << "a pair takes at least two steps and a flush";
}

// The files of a.txt and b.txt: each one's text, or "" where it is not there.
std::pair<std::string, std::string> para(const Pliki& pliki) {
  const auto tresc = [&](const char* nazwa) {
    const auto plik = pliki.find(nazwa);
    return plik == pliki.end() ? std::string() : plik->second;
  };
  return {tresc("a.txt"), tresc("b.txt")};
}

class AwariaPoWywolaniu : public testing::TestWithParam<Przypadek> {};

// A crash (a power cut) may end the replacement of a.txt and b.txt after any call that
// changes names, and a journaling file system keeps those changes in their order: what is
// on the disk is the files before the first call or after one of them. From each such state
// the next run, which first carries out a record of a replacement it finds, sees the earlier
// pair or the new one, never one file of each, and no record is left.
TEST_P(AwariaPoWywolaniu, NastepneUruchomienieWidziJednaPare) {
  const Przypadek& p = GetParam();
  Pliki na_poczatku = p.przed;
  na_poczatku["a.txt.nowy"] = "nowy a";
  na_poczatku["b.txt.nowy"] = "nowy b";
  std::vector<Pliki> stany{na_poczatku};
  NazwyWPamieci nazwy(na_poczatku);
  nazwy.bez_zamiany = p.bez_zamiany;
  nazwy.stany = &stany;
  const int a = podmiana::wolneMiejsce();
  podmiana::zajmij(a, "a.txt.nowy", "a.txt", nazwy);
  const int b = podmiana::wolneMiejsce();
  podmiana::zajmij(b, "b.txt.nowy", "b.txt", nazwy);
  ASSERT_TRUE(podmiana::podmienRazem(std::vector<int>{a, b}).zrobiona);
  nazwy.stany = nullptr;

  const std::pair<std::string, std::string> przed = para(p.przed);
  const std::pair<std::string, std::string> nowe{"nowy a", "nowy b"};
  int dokonczonych = 0;
  for (std::size_t i = 0; i < stany.size(); ++i) {
    NazwyWPamieci po_awarii(stany[i]);
    po_awarii.bez_zamiany = p.bez_zamiany;
    const podmiana::WynikPrzerwanej wynik = podmiana::dokonczPrzerwana("a.txt", po_awarii);
    const Pliki zostalo = NazwyWPamieci::jako(po_awarii.spis());
    EXPECT_NE(wynik.stan, podmiana::Przerwana::odmowa) << "after call " << i;
    EXPECT_TRUE(para(zostalo) == przed || para(zostalo) == nowe)
        << "after call " << i << ": " << para(zostalo).first << ", " << para(zostalo).second;
    EXPECT_EQ(zostalo.count("a.txt.podmiana"), 0u) << "after call " << i;
    dokonczonych += wynik.stan == podmiana::Przerwana::dokonczona ? 1 : 0;
  }
  // Some states had one new file in place beside an earlier one, which the record put right.
  EXPECT_GT(dokonczonych, 0);
}

class AwariaCofniecia : public testing::TestWithParam<Przypadek> {};

// A call of the replacement fails, and then any one call of taking it back fails too: what
// the result says of each file is where its files are. Its target holds its earlier file
// (cofniete; none where there was none), or the new one with the earlier at `pozostalosc`
// (nowy_zostal), or the new one where there was none (nowy_bez_wczesniejszego), or nothing
// with the earlier at `pozostalosc` (brak_celu); no earlier file is lost either way.
TEST_P(AwariaCofniecia, WynikMowiGdzieSaPliki) {
  const Przypadek& p = GetParam();
  Pliki na_poczatku = p.przed;
  na_poczatku["a.txt.nowy"] = "nowy a";
  na_poczatku["b.txt.nowy"] = "nowy b";
  const auto podmien = [&](const std::set<int>& odmowy, NazwyWPamieci& nazwy) {
    nazwy.bez_zamiany = p.bez_zamiany;
    nazwy.odmowy = odmowy;
    const int a = podmiana::wolneMiejsce();
    podmiana::zajmij(a, "a.txt.nowy", "a.txt", nazwy);
    const int b = podmiana::wolneMiejsce();
    podmiana::zajmij(b, "b.txt.nowy", "b.txt", nazwy);
    return podmiana::podmienRazem(std::vector<int>{a, b});
  };
  NazwyWPamieci cala(na_poczatku);
  ASSERT_TRUE(podmien({}, cala).zrobiona);
  const int wywolan = cala.wywolania();
  int nieudanych_cofniec = 0;
  for (int pierwsza = 1; pierwsza <= wywolan; ++pierwsza) {
    for (int druga = pierwsza + 1; druga <= wywolan + 8; ++druga) {
      NazwyWPamieci nazwy(na_poczatku);
      const podmiana::Wynik wynik = podmien({pierwsza, druga}, nazwy);
      EXPECT_EQ(podmiana::wolneMiejsce(), 0) << "a slot is left taken";
      if (wynik.zrobiona) {
        continue;  // the failures came after the last step that counts
      }
      const Pliki zostalo = NazwyWPamieci::jako(nazwy.spis());
      const auto gdzie = [&](const std::string& nazwa) {
        const auto plik = zostalo.find(nazwa);
        return plik == zostalo.end() ? std::string("(brak)") : plik->second;
      };
      for (std::size_t i = 0; i < 2; ++i) {
        const std::string cel = i == 0 ? "a.txt" : "b.txt";
        const std::string nowy = i == 0 ? "nowy a" : "nowy b";
        const auto byl = p.przed.find(cel);
        const std::string wczesniejszy = byl == p.przed.end() ? "(brak)" : byl->second;
        const podmiana::WynikPliku& plik = wynik.pliki[i];
        const std::string przypadek =
            "calls " + std::to_string(pierwsza) + " and " + std::to_string(druga) + " fail, " + cel;
        switch (plik.cofniecie) {
          case podmiana::Cofniecie::cofniete:
            EXPECT_EQ(gdzie(cel), wczesniejszy) << przypadek;
            break;
          case podmiana::Cofniecie::nowy_zostal:
            EXPECT_EQ(gdzie(cel), nowy) << przypadek;
            EXPECT_EQ(gdzie(plik.pozostalosc), wczesniejszy) << przypadek;
            break;
          case podmiana::Cofniecie::nowy_bez_wczesniejszego:
            EXPECT_EQ(gdzie(cel), nowy) << przypadek;
            EXPECT_EQ(wczesniejszy, "(brak)") << przypadek;
            break;
          case podmiana::Cofniecie::brak_celu:
            EXPECT_EQ(gdzie(cel), "(brak)") << przypadek;
            EXPECT_EQ(gdzie(plik.pozostalosc), wczesniejszy) << przypadek;
            break;
        }
        nieudanych_cofniec += plik.cofniecie != podmiana::Cofniecie::cofniete ? 1 : 0;
      }
    }
  }
  // Undoing failed in some of the cases, not only the replacement.
  EXPECT_GT(nieudanych_cofniec, 0);
}

// The files on the disk after each call of the replacement of the earlier a.txt and b.txt,
// as a crash may leave them: the first with the record and nothing else done yet.
std::vector<Pliki> stanyPodmiany(bool bez_zamiany) {
  const Pliki na_poczatku{{"a.txt", "stary a"},
                          {"b.txt", "stary b"},
                          {"a.txt.nowy", "nowy a"},
                          {"b.txt.nowy", "nowy b"}};
  std::vector<Pliki> stany;
  NazwyWPamieci nazwy(na_poczatku);
  nazwy.bez_zamiany = bez_zamiany;
  nazwy.stany = &stany;
  const int a = podmiana::wolneMiejsce();
  podmiana::zajmij(a, "a.txt.nowy", "a.txt", nazwy);
  const int b = podmiana::wolneMiejsce();
  podmiana::zajmij(b, "b.txt.nowy", "b.txt", nazwy);
  podmiana::podmienRazem(std::vector<int>{a, b});
  return stany;
}

// A record that cannot be carried out, or read, is a refusal that touches nothing; where a
// new file is gone (removed by hand), the earlier pair comes back, also where a swap had put
// the first new file in place, but not where its earlier file is nowhere the record says. A
// record left beside a finished replacement only goes.
TEST(DokonczPrzerwana, BezNowegoPlikuAlboZapisu) {
  const std::vector<Pliki> z_zamiana = stanyPodmiany(false);
  const std::vector<Pliki> bez_zamiany = stanyPodmiany(true);
  ASSERT_EQ(z_zamiana[0].count("a.txt.podmiana"), 1u);
  ASSERT_EQ(z_zamiana[1].at("a.txt"), "nowy a");
  struct Przypadek {
    const char* nazwa;
    Pliki przed;
    bool bez_zamiany;
    podmiana::Przerwana stan;
    Pliki po;  // for odmowa: the files as they were
  };
  const auto bez = [](Pliki pliki, const char* nazwa, const char* tresc = nullptr) {
    pliki.erase(nazwa);
    if (tresc != nullptr) {
      pliki[nazwa] = tresc;
    }
    return pliki;
  };
  // Without a swap, the first new file in place: its earlier file is under another name.
  Pliki pierwszy_bez_zamiany;
  for (const Pliki& stan : bez_zamiany) {
    if (stan.count("a.txt.podmiana") != 0 && stan.count("a.txt") != 0 &&
        stan.at("a.txt") == "nowy a") {
      pierwszy_bez_zamiany = stan;
      break;
    }
  }
  ASSERT_FALSE(pierwszy_bez_zamiany.empty());
  const Pliki przed{{"a.txt", "stary a"}, {"b.txt", "stary b"}};
  for (const Przypadek& p : std::vector<Przypadek>{
           {"nowy_usuniety_przed_zamiana", bez(z_zamiana[0], "b.txt.nowy"), false,
            podmiana::Przerwana::cofnieta, przed},
           {"nowy_usuniety_po_pierwszej_zamianie", bez(z_zamiana[1], "b.txt.nowy"), false,
            podmiana::Przerwana::cofnieta, przed},
           {"nieczytelny_zapis", bez(z_zamiana[1], "a.txt.podmiana", "zgniotek: cos innego"), false,
            podmiana::Przerwana::odmowa,
            bez(z_zamiana[1], "a.txt.podmiana", "zgniotek: cos innego")},
           {"wczesniejszy_gdzie_indziej", bez(pierwszy_bez_zamiany, "b.txt.nowy"), true,
            podmiana::Przerwana::odmowa, bez(pierwszy_bez_zamiany, "b.txt.nowy")},
           // A finished replacement whose record could not be removed: it goes, silently.
           {"zbedny_zapis",
            bez(z_zamiana.back(), "a.txt.podmiana", z_zamiana[0].at("a.txt.podmiana").c_str()),
            false, podmiana::Przerwana::zbedna, z_zamiana.back()},
       }) {
    NazwyWPamieci nazwy(p.przed);
    nazwy.bez_zamiany = p.bez_zamiany;
    const podmiana::WynikPrzerwanej wynik = podmiana::dokonczPrzerwana("a.txt", nazwy);
    EXPECT_EQ(wynik.stan, p.stan) << p.nazwa;
    EXPECT_EQ(NazwyWPamieci::jako(nazwy.spis()), p.po) << p.nazwa;
    EXPECT_EQ(wynik.dziennik, "a.txt.podmiana") << p.nazwa;
  }
  // No record: nothing to do.
  NazwyWPamieci bez_zapisu(przed);
  EXPECT_EQ(podmiana::dokonczPrzerwana("a.txt", bez_zapisu).stan, podmiana::Przerwana::brak);
}

std::string nazwaPrzypadku(const testing::TestParamInfo<Przypadek>& info) {
  return info.param.nazwa;
}

// The set-ups of a pair's replacement: which targets had earlier files, and whether the
// system can swap two names.
std::vector<Przypadek> przypadkiPar() {
  return {
      {"obie_byly", {{"a.txt", "stary a"}, {"b.txt", "stary b"}}, false},
      {"obie_byly_bez_zamiany", {{"a.txt", "stary a"}, {"b.txt", "stary b"}}, true},
      {"zadnej_nie_bylo", {}, false},
      {"byla_druga", {{"b.txt", "stary b"}}, false},
      {"byla_pierwsza_bez_zamiany", {{"a.txt", "stary a"}}, true},
  };
}

INSTANTIATE_TEST_SUITE_P(Kroki, AwariaPoWywolaniu, testing::ValuesIn(przypadkiPar()),
                         nazwaPrzypadku);

INSTANTIATE_TEST_SUITE_P(Kroki, AwariaCofniecia, testing::ValuesIn(przypadkiPar()), nazwaPrzypadku);

INSTANTIATE_TEST_SUITE_P(Kroki, SygnalPoWywolaniu, testing::ValuesIn(przypadkiPar()),
                         nazwaPrzypadku);

}  // namespace
}  // namespace zgniotek
