#include "common/bufor.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/system.hpp"

namespace zgniotek {
namespace {

// What steps gather and what is handed on whole reach the sink in order, whatever the place
// in a page of the bytes handed on: the few places the kernel copies slowly go through the
// buffer, the others straight on. The writes the sink sees start where their file offset is
// in a page, but for the bytes handed on straight.
TEST(BuforZapisu, PrzekazaneZaZebranymiWKolejnosci) {
  constexpr std::size_t kDuzo = kRozmiarBuforaZapisu + 5000;
  for (const std::size_t przed :
       {std::size_t{0}, std::size_t{1}, std::size_t{4095}, std::size_t{70000}}) {
    for (const std::size_t obok :
         {0, 1, 2, 30, 31, 32, 33, 100, 2048, 4063, 4064, 4065, 4066, 4094, 4095}) {
      std::string zapisane;
      int poza_strona = 0;
      BuforZapisu bufor(
          [&](const char* dane, std::size_t ile) {
            poza_strona += system::doStrony(dane, zapisane.size()) != 0 ? 1 : 0;
            zapisane.append(dane, ile);
            return true;
          },
          100);
      std::string oczekiwane;
      for (std::size_t i = 0; i < przed; ++i) {
        char* pisz = bufor.pisz();
        *pisz = static_cast<char>('a' + i % 26);
        oczekiwane += *pisz;
        ASSERT_TRUE(bufor.dalej(pisz + 1));
      }
      // Over a block from a buffer whose start is `obok` bytes past a page's.
      std::vector<char> zrodlo(kDuzo + 2 * system::kStrona);
      char* const dane = zrodlo.data() + system::doStrony(zrodlo.data(), 0) + obok;
      for (std::size_t i = 0; i < kDuzo; ++i) {
        dane[i] = static_cast<char>(i * 7 % 251);
      }
      oczekiwane.append(dane, kDuzo);
      ASSERT_TRUE(bufor.przekaz(dane, kDuzo));
      char* pisz = bufor.pisz();
      std::memcpy(pisz, "koniec", 6);
      oczekiwane += "koniec";
      ASSERT_TRUE(bufor.dalej(pisz + 6) && bufor.dokoncz());
      ASSERT_EQ(zapisane, oczekiwane) << przed << " bytes before, " << obok << " off a page";
      // Only the bytes handed on straight may be off their place: one write at the most.
      const std::size_t roznica = system::doStrony(dane, przed);
      const bool blisko = roznica != 0 && std::min(roznica, system::kStrona - roznica) <= 31;
      EXPECT_LE(poza_strona, blisko ? 0 : 1) << przed << " bytes before, " << obok;
    }
  }
}

// Parts handed on in whole pages reach the sink in order, each write but the last starting a
// page of the file and ending one, from bytes at the place of their offset in a page or far
// from it: what is left of a page goes before the next part, into the room before it, which
// is all the part may lose. Parts of every length, placed anywhere, some gathered by steps
// between them.
TEST(BuforZapisu, PrzekazaneStronamiZaczynajaStrony) {
  std::mt19937_64 losuj(4096);
  for (int proba = 0; proba < 100; ++proba) {
    std::string zapisane;
    int bez_strony = 0;     // writes that do not start and end a page, the last one apart
    int blisko_strony = 0;  // writes from bytes a few off the place of their offset
    std::size_t ostatni = 0;
    BuforZapisu bufor(
        [&](const char* dane, std::size_t ile) {
          bez_strony += ostatni % system::kStrona != 0 ? 1 : 0;
          const std::size_t obok = system::doStrony(dane, zapisane.size());
          blisko_strony += obok != 0 && std::min(obok, system::kStrona - obok) <= 31 ? 1 : 0;
          zapisane.append(dane, ile);
          ostatni = ile;
          return true;
        },
        100);
    std::string oczekiwane;
    const int czesci = 1 + static_cast<int>(losuj() % 12);
    for (int c = 0; c < czesci; ++c) {
      if (losuj() % 4 == 0) {
        char* pisz = bufor.pisz();
        const std::size_t ile = losuj() % 101;
        for (std::size_t i = 0; i < ile; ++i) {
          pisz[i] = static_cast<char>('A' + i % 26);
        }
        oczekiwane.append(pisz, ile);
        ASSERT_TRUE(bufor.dalej(pisz + ile));
      }
      const std::size_t ile =
          losuj() % 3 == 0 ? losuj() % 9000 : losuj() % (3 * kRozmiarBuforaZapisu);
      const std::size_t obok = losuj() % system::kStrona;
      std::vector<char> zrodlo(kPrzedPrzekazem + ile + 3 * system::kStrona, '#');
      char* const dane =
          zrodlo.data() + system::doStrony(zrodlo.data(), 0) + kPrzedPrzekazem + obok;
      for (std::size_t i = 0; i < ile; ++i) {
        dane[i] = static_cast<char>((i * 7 + c) % 251);
      }
      oczekiwane.append(dane, ile);
      // An empty part of a slot that never grew: no room before it.
      ASSERT_TRUE(losuj() % 8 != 0 || bufor.przekazStronami(nullptr, 0));
      ASSERT_TRUE(bufor.przekazStronami(dane, ile));
      ASSERT_EQ(std::string(dane, ile), oczekiwane.substr(oczekiwane.size() - ile))
          << "the part itself was changed";
      ASSERT_TRUE(std::all_of(zrodlo.data(), dane - kPrzedPrzekazem, [](char z) {
        return z == '#';
      })) << "written before the room";
    }
    ASSERT_TRUE(bufor.dokoncz());
    ASSERT_EQ(zapisane, oczekiwane) << "proba " << proba;
    EXPECT_EQ(bez_strony, 0) << "proba " << proba;
    EXPECT_EQ(blisko_strony, 0) << "proba " << proba;
  }
}

}  // namespace
}  // namespace zgniotek
