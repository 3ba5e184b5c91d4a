#include "common/bufor.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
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

}  // namespace
}  // namespace zgniotek
