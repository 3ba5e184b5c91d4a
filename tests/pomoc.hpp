// Helpers shared by the unit tests: files held in memory instead of on disk, and the
// folders of the tests that use the disk.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/kawalki.hpp"
#include "common/tabele.hpp"

namespace zgniotek::test {

// Where a source of the tests fails: every read that would give the byte at this offset or
// a later one fails with EIO, having read nothing; kNigdy for none.
constexpr std::size_t kNigdy = std::string::npos;

// The failure of a source's read.
inline Blad bladOdczytuTestu() {
  return Blad::systemu(Wywolanie::odczyt, EIO);
}

// A source that hands out `tekst` at most `najwiecej` bytes per read, as a pipe may.
inline CzytnikKawalkow::Zrodlo zrodloZTekstu(std::string tekst,
                                             std::size_t najwiecej = std::string::npos,
                                             std::size_t awaria_od = kNigdy) {
  auto pozycja = std::make_shared<std::size_t>(0);
  return [tekst = std::move(tekst), pozycja, najwiecej, awaria_od](char* dokad, std::size_t ile) {
    const std::size_t n = std::min({ile, najwiecej, tekst.size() - *pozycja});
    if (n > 0 && *pozycja + n > awaria_od) {
      return ZBledem<std::size_t>{0, bladOdczytuTestu()};
    }
    std::memcpy(dokad, tekst.data() + *pozycja, n);
    *pozycja += n;
    return ZBledem<std::size_t>{n, {}};
  };
}

// The same bytes as a file that can be read at any offset, on several threads at once.
inline CzytnikKawalkow::ZrodloOd zrodloOdZTekstu(std::string tekst,
                                                 std::size_t awaria_od = kNigdy) {
  return [tekst = std::move(tekst), awaria_od](std::uint64_t od, char* dokad, std::size_t ile,
                                               std::size_t) {
    const std::size_t n =
        od >= tekst.size() ? 0 : std::min(ile, tekst.size() - static_cast<std::size_t>(od));
    if (n > 0 && od + n > awaria_od) {
      return ZBledem<std::size_t>{0, bladOdczytuTestu()};
    }
    std::memcpy(dokad, tekst.data() + od, n);
    return ZBledem<std::size_t>{n, {}};
  };
}

// A reader of `tekst` in blocks of `blok` bytes: at any offset, or in turn in reads of at
// most `najwiecej` bytes; its reads fail from `awaria_od` on.
inline CzytnikKawalkow czytnikTekstu(const std::string& tekst, std::size_t blok, bool wszedzie,
                                     std::size_t najwiecej = std::string::npos,
                                     std::size_t awaria_od = kNigdy) {
  return wszedzie ? CzytnikKawalkow(zrodloOdZTekstu(tekst, awaria_od), blok)
                  : CzytnikKawalkow(zrodloZTekstu(tekst, najwiecej, awaria_od), blok);
}

// A new, empty folder under the system's temporary one, named after `nazwa`; empty where
// none can be made. The test removes it.
inline std::filesystem::path nowyKatalog(const std::string& nazwa) {
  std::string wzor =
      (std::filesystem::temp_directory_path() / ("zgniotek-" + nazwa + "-XXXXXX")).string();
  return mkdtemp(wzor.data()) != nullptr ? std::filesystem::path(wzor) : std::filesystem::path();
}

// Every file of the folder `katalog` with its bytes.
inline std::map<std::string, std::string> plikiKatalogu(const std::filesystem::path& katalog) {
  std::map<std::string, std::string> pliki;
  for (const auto& wpis : std::filesystem::directory_iterator(katalog)) {
    std::ifstream plik(wpis.path(), std::ios::binary);
    pliki[wpis.path().filename().string()] = {std::istreambuf_iterator<char>(plik), {}};
  }
  return pliki;
}

// Fresh, zero-filled tables, as at the start of a run (too large for the stack of a test).
inline std::unique_ptr<Tabele> noweTabele() {
  return std::make_unique<Tabele>();
}

// Tables holding the characters `znaki` with the codes `kody`, row by row.
inline std::unique_ptr<Tabele> tabeleZKodami(const std::string& znaki,
                                             const std::vector<std::string>& kody) {
  auto t = noweTabele();
  for (std::size_t k = 0; k < znaki.size(); ++k) {
    t->znaki[k] = {wartoscZnaku(static_cast<unsigned char>(znaki[k])), 0};
    std::memcpy(t->slownik[k].data(), kody[k].c_str(), kody[k].size() + 1);
  }
  t->ilosc_znakow = static_cast<std::int32_t>(znaki.size());
  return t;
}

// The codes of the rows in use, in row order.
inline std::vector<std::string> kody(const Tabele& t) {
  std::vector<std::string> wynik;
  for (int k = 0; k < t.ilosc_znakow; ++k) {
    wynik.emplace_back(t.slownik[static_cast<std::size_t>(k)].data());
  }
  return wynik;
}

}  // namespace zgniotek::test
