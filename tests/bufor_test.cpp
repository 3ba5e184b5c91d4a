#include "common/bufor.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/system.hpp"

namespace zgniotek {
namespace {

// Whether `z` lies within [od, od + ile).
bool wewnatrz(const char* z, const char* od, std::size_t ile) {
  return std::less_equal<>()(od, z) && std::less<>()(z, od + ile);
}

// Whether bytes at `dane` for the file offset `od` lie a few bytes off its place in a page, as
// the buffer tells those it copies.
bool blisko(const char* dane, std::uint64_t od) {
  const std::size_t obok = system::doStrony(dane, od);
  return obok != 0 && std::min(obok, system::kStrona - obok) <= BuforZapisu::kZaBlisko;
}

// What the sink was given.
struct Zapisy {
  std::string zapisane;
  std::vector<std::uint64_t> konce;  // the file offset after each write
  int blisko_strony = 0;             // pieces from bytes a few off the place of their offset
  std::vector<std::pair<const char*, std::size_t>> kawalki;  // every piece, where it was

  BuforZapisu::Ujscie ujscie() {
    return [this](std::string_view pierwsze, std::string_view drugie) {
      for (const std::string_view kawalek : {pierwsze, drugie}) {
        if (!kawalek.empty()) {
          blisko_strony += blisko(kawalek.data(), zapisane.size()) ? 1 : 0;
          kawalki.emplace_back(kawalek.data(), kawalek.size());
          zapisane.append(kawalek);
        }
      }
      konce.push_back(zapisane.size());
      return Blad();
    };
  }
  // Whether some piece was written straight from the `ile` bytes at `dane`.
  bool prosto(const char* dane, std::size_t ile) const {
    return std::any_of(kawalki.begin(), kawalki.end(),
                       [&](const auto& k) { return wewnatrz(k.first, dane, ile); });
  }
};

// A part handed on after bytes that steps gathered, whatever its place in a page, reaches the
// sink after them and before what follows: the few places the kernel copies slowly go
// through the buffer, the others are written from where they are.
TEST(BuforZapisu, WyrownaneZaZebranymiWKolejnosci) {
  constexpr std::size_t kDuzo = kRozmiarBuforaZapisu + 5000;
  for (const std::size_t przed :
       {std::size_t{0}, std::size_t{1}, std::size_t{4095}, std::size_t{70000}}) {
    for (const std::size_t obok :
         {0, 1, 2, 30, 31, 32, 33, 100, 2048, 4063, 4064, 4065, 4066, 4094, 4095}) {
      Zapisy zapisy;
      BuforZapisu bufor(zapisy.ujscie(), 100);
      std::string oczekiwane;
      for (std::size_t i = 0; i < przed; ++i) {
        char* pisz = bufor.pisz();
        *pisz = static_cast<char>('a' + i % 26);
        oczekiwane += *pisz;
        ASSERT_FALSE(bufor.dalej(pisz + 1));
      }
      // Over a block from a buffer whose start is `obok` bytes past a page's.
      std::vector<char> zrodlo(kDuzo + 2 * system::kStrona);
      char* const dane = zrodlo.data() + system::doStrony(zrodlo.data(), 0) + obok;
      for (std::size_t i = 0; i < kDuzo; ++i) {
        dane[i] = static_cast<char>(i * 7 % 251);
      }
      oczekiwane.append(dane, kDuzo);
      ASSERT_FALSE(bufor.przekazWyrownane(dane, kDuzo));
      bufor.przejmijReszte();
      char* pisz = bufor.pisz();
      std::memcpy(pisz, "koniec", 6);
      oczekiwane += "koniec";
      ASSERT_FALSE(bufor.dalej(pisz + 6) || bufor.dokoncz());
      ASSERT_EQ(zapisy.zapisane, oczekiwane) << przed << " bytes before, " << obok << " off a page";
      EXPECT_EQ(zapisy.blisko_strony, 0) << przed << " bytes before, " << obok;
      EXPECT_EQ(zapisy.prosto(dane, kDuzo), !blisko(dane, przed))
          << przed << " bytes before, " << obok;
    }
  }
}

// Parts of every length, placed anywhere, some with bytes that steps gathered between them,
// reach the sink in order, in writes that each end at a multiple of kWyrownanieZapisu of the
// file but the last; the rest of a part is read from the part itself only until the next
// part is handed on (the test then spoils it), and the last one's until przejmijReszte().
// Each part that reaches such a multiple and is not a few off its place in a page is written,
// at least in part, from where it is, without a copy.
TEST(BuforZapisu, WyrownaneKonczaSieNaWielokrotnosci) {
  std::mt19937_64 losuj(4096);
  for (int proba = 0; proba < 100; ++proba) {
    Zapisy zapisy;
    BuforZapisu bufor(zapisy.ujscie(), 100);
    std::string oczekiwane;
    std::vector<char> poprzednie;
    const int czesci = 1 + static_cast<int>(losuj() % 12);
    for (int c = 0; c < czesci; ++c) {
      if (c == 0 ? losuj() % 2 == 0 : losuj() % 8 == 0) {
        // Steps between parts come after what waits.
        bufor.przejmijReszte();
        char* pisz = bufor.pisz();
        const std::size_t ile = losuj() % 101;
        for (std::size_t i = 0; i < ile; ++i) {
          pisz[i] = static_cast<char>('A' + i % 26);
        }
        oczekiwane.append(pisz, ile);
        ASSERT_FALSE(bufor.dalej(pisz + ile));
      }
      const std::size_t ile =
          losuj() % 3 == 0 ? losuj() % 9000 : losuj() % (3 * kRozmiarBuforaZapisu);
      const std::size_t obok = losuj() % system::kStrona;
      std::vector<char> zrodlo(ile + 2 * system::kStrona);
      char* const dane = zrodlo.data() + system::doStrony(zrodlo.data(), 0) + obok;
      for (std::size_t i = 0; i < ile; ++i) {
        dane[i] = static_cast<char>((i * 7 + c) % 251);
      }
      const std::uint64_t od = oczekiwane.size();
      oczekiwane.append(dane, ile);
      ASSERT_FALSE(bufor.przekazWyrownane(dane, ile));
      ASSERT_EQ(std::string(dane, ile), oczekiwane.substr(oczekiwane.size() - ile))
          << "the part itself was changed";
      if ((od + ile) / kWyrownanieZapisu > od / kWyrownanieZapisu && !blisko(dane, od)) {
        EXPECT_TRUE(zapisy.prosto(dane, ile)) << "proba " << proba << ", part " << c;
      }
      std::fill(poprzednie.begin(), poprzednie.end(), '#');
      poprzednie = std::move(zrodlo);
    }
    bufor.przejmijReszte();
    std::fill(poprzednie.begin(), poprzednie.end(), '#');
    ASSERT_FALSE(bufor.dokoncz());
    ASSERT_EQ(zapisy.zapisane, oczekiwane) << "proba " << proba;
    for (std::size_t z = 0; z + 1 < zapisy.konce.size(); ++z) {
      EXPECT_EQ(zapisy.konce[z] % kWyrownanieZapisu, 0U) << "proba " << proba << ", write " << z;
    }
    EXPECT_EQ(zapisy.blisko_strony, 0) << "proba " << proba;
  }
}

}  // namespace
}  // namespace zgniotek
