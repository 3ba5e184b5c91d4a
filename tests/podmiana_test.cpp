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
#include <string>
#include <vector>

namespace zgniotek {
namespace {

using Pliki = std::map<std::string, std::string>;

// Files in memory, by name, and the calls on names as a system makes them, with no memory
// taken in them, as a signal handler needs. Just after the call numbered `sygnal_po` (from
// 1; 0 for none) it raises SIGTERM, which ends the program; once the handler has run, every
// call fails and changes nothing, as in a program that has ended.
class NazwyWPamieci final : public NazwyPlikow {
 public:
  // Files at once (8), and bytes of a name and of a file's text, terminators included (32).
  static constexpr std::size_t kPlikow = 8;
  static constexpr std::size_t kBajtow = 32;
  struct Plik {
    std::array<char, kBajtow> nazwa{};
    std::array<char, kBajtow> tresc{};
  };
  using Spis = std::array<Plik, kPlikow>;  // a file with an empty name is none

  bool bez_zamiany = false;  // as a system that cannot swap two names
  int sygnal_po = 0;
  volatile std::sig_atomic_t zakonczony = 0;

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

  bool istnieje(const char* nazwa) override {
    errno = 0;
    return zakonczony == 0 && znajdz(nazwa) != nullptr;
  }
  bool zamien(const char* a, const char* b) noexcept override {
    if (zakonczony != 0) {
      return odmowa(EIO);
    }
    Plik* const pa = znajdz(a);
    Plik* const pb = znajdz(b);
    if (bez_zamiany) {
      return po(odmowa(ENOSYS));
    }
    if (pa == nullptr || pb == nullptr) {
      return po(odmowa(ENOENT));
    }
    std::swap(pa->tresc, pb->tresc);
    return po(true);
  }
  bool przenies(const char* z, const char* na) noexcept override {
    if (zakonczony != 0) {
      return odmowa(EIO);
    }
    Plik* const skad = znajdz(z);
    if (skad == nullptr) {
      return po(odmowa(ENOENT));
    }
    Plik* dokad = znajdz(na);
    if (dokad == nullptr) {
      dokad = skad;
    } else {
      dokad->tresc = skad->tresc;
      skad->nazwa[0] = '\0';
    }
    wpisz(dokad->nazwa, na);
    return po(true);
  }
  bool usun(const char* nazwa) noexcept override {
    if (zakonczony != 0) {
      return odmowa(EIO);
    }
    Plik* const plik = znajdz(nazwa);
    if (plik == nullptr) {
      return po(odmowa(ENOENT));
    }
    plik->nazwa[0] = '\0';
    return po(true);
  }
  bool utworzPusty(std::string& wzor) override {
    if (zakonczony != 0) {
      return odmowa(EIO);
    }
    wzor.replace(wzor.size() - 6, 6, "kopia" + std::to_string(++kopii_));
    Plik& plik = wolny();
    wpisz(plik.nazwa, wzor.c_str());
    plik.tresc[0] = '\0';
    return po(true);
  }
  bool utrwalKatalog(const char*) override { return zakonczony != 0 ? odmowa(EIO) : po(true); }

 private:
  static bool odmowa(int kod) noexcept {
    errno = kod;
    return false;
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
  // The signal comes after the call has done what it does, before its caller goes on.
  bool po(bool wynik) noexcept {
    if (++wywolania_ == sygnal_po) {
      const int kod = errno;
      std::raise(SIGTERM);
      errno = kod;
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

INSTANTIATE_TEST_SUITE_P(
    Kroki, SygnalPoWywolaniu,
    testing::Values(
        Przypadek{"obie_byly", {{"a.txt", "stary a"}, {"b.txt", "stary b"}}, false},
        Przypadek{"obie_byly_bez_zamiany", {{"a.txt", "stary a"}, {"b.txt", "stary b"}}, true},
        Przypadek{"zadnej_nie_bylo", {}, false},
        Przypadek{"byla_druga", {{"b.txt", "stary b"}}, false},
        Przypadek{"byla_pierwsza_bez_zamiany", {{"a.txt", "stary a"}}, true}),
    [](const auto& info) { return std::string(info.param.nazwa); });

}  // namespace
}  // namespace zgniotek
