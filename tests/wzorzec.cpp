/*
 * Plain reference models for cutting a file into pieces, compressing it, decoding it, finding its
 * damage and finding codes hidden by others. They trade speed for directness: codes are kept as
 * strings of digits and compared row by row. The compressor cuts its input twice with the same
 * function, once to count bytes and once to write codes, so both passes see the same pieces. The
 * two functions that read compressed data gather digits alike and give up at the same length.
 */
#include "wzorzec.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zgniotek::test {

std::vector<std::string_view> kawalkiWzorcowo(std::string_view plik) {
  std::vector<std::string_view> tresci;
  std::size_t poczatek = 0;
  while (poczatek < plik.size()) {
    std::size_t koniec = std::min(plik.size(), poczatek + kMaksKawalka);
    const std::size_t lf = plik.find('\n', poczatek);
    // The comparison is strict, so a line feed right behind kMaksKawalka other bytes is left out
    // and becomes a piece of its own.
    if (lf != std::string_view::npos && lf < koniec) {
      koniec = lf + 1;
    }
    tresci.push_back(plik.substr(poczatek, koniec - poczatek));
    poczatek = koniec;
  }
  return tresci;
}
std::optional<std::string> dekodujWzorcowo(const Tabele& t, std::string_view skompresowany) {
  std::vector<std::string> kody;
  for (int k = 0; k < t.ilosc_znakow; ++k) {
    kody.emplace_back(t.slownik[static_cast<std::size_t>(k)].data());
  }
  std::string wynik;
  std::string slowo;
  // The accumulator is not reset between pieces, so a code may begin in one and end in the next.
  for (const std::string_view tresc : kawalkiWzorcowo(skompresowany)) {
    for (const char c : tresc) {
      if (c == '0' || c == '1') {
        // Checked before adding: a word of exactly kMaksKodu digits still gets its comparison, and
        // only a further digit fails.
        if (slowo.size() == static_cast<std::size_t>(kMaksKodu)) {
          return std::nullopt;
        }
        slowo += c;
      }
      for (std::size_t k = 0; k < kody.size(); ++k) {
        if (slowo == kody[k]) {
          wynik += static_cast<char>(bajtZnaku(t.znaki[k].wartosc));
          // The scan goes on with an empty accumulator, so of two rows with equal codes only the
          // first writes.
          slowo.clear();
        }
      }
    }
  }
  return wynik;
}
std::optional<Uszkodzenia> uszkodzeniaPlikuWzorcowo(const Tabele& t,
                                                    std::string_view skompresowany) {
  std::vector<std::string> kody;
  for (int k = 0; k < t.ilosc_znakow; ++k) {
    kody.emplace_back(t.slownik[static_cast<std::size_t>(k)].data());
  }
  Uszkodzenia u;
  std::string slowo;
  std::uint64_t wiersz = 1;
  std::uint64_t kolumna = 1;
  std::uint64_t wiersz_slowa = 0;
  for (const char c : skompresowany) {
    if (c == '0' || c == '1') {
      if (slowo.size() == static_cast<std::size_t>(kMaksKodu)) {
        return std::nullopt;
      }
      if (slowo.empty()) {
        // Taken before the digit is added, since only the first digit of a word finds the
        // accumulator empty.
        wiersz_slowa = wiersz;
      }
      slowo += c;
    } else if (c != '\n' && c != '\r') {
      if (u.obce.ile == 0) {
        u.obce = {0, wiersz, kolumna, static_cast<unsigned char>(c)};
      }
      ++u.obce.ile;
    }
    for (const std::string& kod : kody) {
      if (slowo == kod) {
        slowo.clear();
      }
    }
    // The line is advanced last, so a line feed counts as part of the line it ends. Columns count
    // bytes, carriage returns included.
    if (c == '\n') {
      ++wiersz;
      kolumna = 1;
    } else {
      ++kolumna;
    }
  }
  if (!slowo.empty()) {
    u.reszta = {slowo.size(), wiersz_slowa};
  }
  return u;
}

std::array<std::int32_t, kMaksZnakow> zaslaniajaceWzorcowo(const Tabele& t) {
  std::array<std::int32_t, kMaksZnakow> zaslania;
  zaslania.fill(kZadenWiersz);
  const int wierszy = std::clamp(t.ilosc_znakow, 0, kMaksZnakow);
  const auto kod = [&](int k) {
    return std::string_view(t.slownik[static_cast<std::size_t>(k)].data());
  };
  for (int k = 0; k < wierszy; ++k) {
    const std::string_view moj = kod(k);
    if (moj.empty()) {
      continue;
    }
    for (int i = 0; i < wierszy; ++i) {
      const std::string_view inny = kod(i);
      // With codes 0, 01, 0 in rows 0 to 2, rows 1 and 2 both get row 0. Row 0 gets none, because
      // its equal in row 2 comes later.
      if (i == k || inny.empty() || inny.size() > moj.size() ||
          (inny.size() == moj.size() && i > k) || moj.substr(0, inny.size()) != inny) {
        continue;
      }
      std::int32_t& z = zaslania[static_cast<std::size_t>(k)];
      // Only a strictly shorter code replaces the one found, so the earliest row stays among
      // equals.
      if (z == kZadenWiersz || inny.size() < kod(z).size()) {
        z = i;
      }
    }
  }
  return zaslania;
}

KompresjaWzorcowa kompresujWzorcowo(std::string_view plik) {
  struct Wiersz {
    char znak;
    std::int64_t ilosc;
    std::string kod;
    // Index into wagi of the group this row belongs to; it must follow every join and erase there.
    std::size_t grupa;
  };
  std::vector<Wiersz> w;
  std::array<std::size_t, 256> wiersz_znaku;  // each byte value's row, or none
  constexpr std::size_t kBrak = SIZE_MAX;
  wiersz_znaku.fill(kBrak);
  // The cast keeps bytes above 127 from becoming negative indexes where char is signed.
  const auto znajdz = [&](char c) { return wiersz_znaku[static_cast<unsigned char>(c)]; };
  for (const std::string_view kawalek : kawalkiWzorcowo(plik)) {
    for (const char c : kawalek) {
      if (znajdz(c) == kBrak) {
        wiersz_znaku[static_cast<unsigned char>(c)] = w.size();
        w.push_back({c, 0, {}, w.size()});
      }
      if (znajdz(c) != kBrak) {
        ++w[znajdz(c)].ilosc;
      }
    }
  }
  KompresjaWzorcowa wynik;
  for (const Wiersz& x : w) {
    wynik.ekran += std::to_string(wartoscZnaku(static_cast<unsigned char>(x.znak))) + ": " +
                   std::to_string(x.ilosc) + "\n";
  }
  wynik.ekran += "\n";

  // The two lightest groups, the lowest-placed first on ties, join: the lower-placed gets 0,
  // the higher 1, and the groups above the higher move down one place.
  std::vector<std::int64_t> wagi;
  for (const Wiersz& x : w) {
    wagi.push_back(x.ilosc);
  }
  // Counts 2, 1, 1 join places 1 and 2 first, leaving weights 2, 2, and then places 0 and 1; the
  // codes come out as 0, 10, 11.
  while (wagi.size() > 1) {
    std::size_t pierwsza = 0;
    for (std::size_t g = 0; g < wagi.size(); ++g) {
      pierwsza = wagi[g] < wagi[pierwsza] ? g : pierwsza;
    }
    // Starts at the lowest place other than pierwsza, so that the strict comparison below again
    // favours the lower place on ties.
    std::size_t druga = pierwsza == 0 ? 1 : 0;
    for (std::size_t g = 0; g < wagi.size(); ++g) {
      druga = g != pierwsza && wagi[g] < wagi[druga] ? g : druga;
    }
    const std::size_t n1 = std::min(pierwsza, druga);
    const std::size_t n2 = std::max(pierwsza, druga);
    for (Wiersz& x : w) {
      if (x.grupa == n1) {
        // Digits go in front because later joins decide the earlier digits of a code.
        x.kod.insert(x.kod.begin(), '0');
      } else if (x.grupa == n2) {
        x.kod.insert(x.kod.begin(), '1');
        x.grupa = n1;
      } else if (x.grupa > n2) {
        // Matches the erase below, which moves the weights above n2 down by one.
        --x.grupa;
      }
    }
    wagi[n1] += wagi[n2];
    wagi.erase(wagi.begin() + static_cast<std::ptrdiff_t>(n2));
  }
  if (w.size() == 1) {
    w[0].kod = "0";  // a lone character still leaves a mark for each of its bytes
  }
  for (const Wiersz& x : w) {
    wynik.ekran +=
        std::to_string(wartoscZnaku(static_cast<unsigned char>(x.znak))) + ": " + x.kod + "\n";
    // The line feed's row starts with the space alone, so its character does not break the
    // dictionary line.
    wynik.slownik += (x.znak == '\n' ? std::string() : std::string(1, x.znak)) + " " + x.kod + "\n";
  }
  for (const std::string_view kawalek : kawalkiWzorcowo(plik)) {
    for (const char c : kawalek) {
      if (znajdz(c) != kBrak) {
        wynik.skompresowany += w[znajdz(c)].kod;
      }
    }
    // Added after every piece, even one whose own line feed has just been written as a code: the
    // text a, line feed gives 01 and then this line feed.
    wynik.skompresowany += '\n';
  }
  return wynik;
}

}  // namespace zgniotek::test
