#include "compress/spis.hpp"

#include <algorithm>
#include <bitset>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

#include "common/porcje.hpp"

namespace zgniotek {

void Spis::dodajZnak(unsigned char bajt) {
  widziany_[bajt] = true;
  kolejnosc_[roznych_++] = bajt;
}

void Spis::policz(std::string_view dane) {
  // A short run while the table of pairs is not taken: each byte counted, each new one a row.
  if (pary_.empty() && dane.size() < kBezPar) {
    for (const char c : dane) {
      const auto bajt = static_cast<unsigned char>(c);
      ++ilosc_[bajt];
      if (!widziany_[bajt]) {
        dodajZnak(bajt);
      }
    }
    return;
  }
  // Two neighbouring bytes make one index of a table of pairs: half the increments of
  // counting the bytes one by one, and the few pairs that a text uses stay in the nearest
  // cache.
  if (pary_.empty()) {
    pary_.assign(kPar, 0);
  }
  std::uint64_t* const pary = pary_.data();
  const auto* p = reinterpret_cast<const unsigned char*>(dane.data());
  const auto* const koniec = p + dane.size();
  for (; koniec - p >= 8; p += 8) {
    std::uint64_t osiem = 0;
    std::memcpy(&osiem, p, sizeof osiem);
    ++pary[osiem & 0xFFFF];
    ++pary[(osiem >> 16) & 0xFFFF];
    ++pary[(osiem >> 32) & 0xFFFF];
    ++pary[osiem >> 48];
  }
  for (; p != koniec; ++p) {
    ++ilosc_[*p];
  }
  par_ += dane.size() / 8 * 4;

  // Characters new in this run take rows in the order they first appear. In a short run
  // they are found byte by byte, and its pairs wait in their table; in a long one the
  // counts tell which are new, and once all are found the rest need not be looked at.
  if (dane.size() < kDlugiCiag) {
    for (const char c : dane) {
      const auto bajt = static_cast<unsigned char>(c);
      if (!widziany_[bajt]) {
        dodajZnak(bajt);
      }
    }
    return;
  }
  przeniesPary();
  int nowych = 0;
  for (std::size_t b = 0; b < 256; ++b) {
    nowych += ilosc_[b] != 0 && !widziany_[b] ? 1 : 0;
  }
  for (const char c : dane) {
    if (nowych == 0) {
      break;
    }
    const auto bajt = static_cast<unsigned char>(c);
    if (!widziany_[bajt]) {
      dodajZnak(bajt);
      --nowych;
    }
  }
}

// Adds the pairs counted since the last time to the counts of their bytes and empties the
// table. The pairs whose upper byte in the index has been met before hold all of
// them unless a new byte is there: only then does it go through the whole table.
void Spis::przeniesPary() {
  const std::uint64_t par = std::exchange(par_, 0);
  if (par == 0) {
    return;
  }
  std::uint64_t przeniesione = 0;
  for (std::size_t gorny = 0; gorny < 256; ++gorny) {
    if (widziany_[gorny]) {
      przeniesione += przeniesPary(gorny);
    }
  }
  for (std::size_t gorny = 0; gorny < 256 && przeniesione != par; ++gorny) {
    if (!widziany_[gorny]) {
      przeniesione += przeniesPary(gorny);
    }
  }
}

// Adds the pairs whose upper byte is `gorny` (the 256 entries from gorny * 256 on) to the
// counts of both their bytes, empties them and returns how many there were.
std::uint64_t Spis::przeniesPary(std::size_t gorny) {
  std::uint64_t* const pary = pary_.data() + gorny * 256;
  std::uint64_t ile = 0;
  for (std::size_t dolny = 0; dolny < 256; ++dolny) {
    ile += pary[dolny];
    ilosc_[dolny] += static_cast<std::int64_t>(pary[dolny]);
    pary[dolny] = 0;
  }
  ilosc_[gorny] += static_cast<std::int64_t>(ile);
  return ile;
}

void Spis::zapisz(Tabele& t) {
  static_assert(kMaksZnakow == 256, "a row for every byte value");
  przeniesPary();
  for (std::size_t k = 0; k < roznych_; ++k) {
    const unsigned char bajt = kolejnosc_[k];
    t.znaki[k] = {wartoscZnaku(bajt), ilosc_[bajt]};
  }
  t.ilosc_znakow = static_cast<std::int32_t>(roznych_);
}

void Spis::dolacz(Spis& dalej) {
  dalej.przeniesPary();
  for (std::size_t i = 0; i < dalej.roznych_; ++i) {
    if (!widziany_[dalej.kolejnosc_[i]]) {
      dodajZnak(dalej.kolejnosc_[i]);
    }
  }
  for (std::size_t bajt = 0; bajt < 256; ++bajt) {
    ilosc_[bajt] += dalej.ilosc_[bajt];
  }
}

void Spis::wyczysc(const std::bitset<256>& znane) {
  przeniesPary();
  ilosc_.fill(0);
  for (std::size_t bajt = 0; bajt < 256; ++bajt) {
    widziany_[bajt] = znane[bajt];
  }
  roznych_ = 0;
}

std::bitset<256> Spis::znane() const {
  std::bitset<256> znane;
  for (std::size_t bajt = 0; bajt < 256; ++bajt) {
    znane[bajt] = widziany_[bajt];
  }
  return znane;
}

Blad Spis::policzWszystko(CzytnikKawalkow& czytnik) {
  std::string_view ciag;
  while (czytnik.nastepnyCiag(ciag)) {
    policz(ciag);
  }
  return czytnik.blad();
}

namespace {

// A run of pieces of the input in a slot of its own, counted apart.
struct PorcjaSpisu {
  Blok blok;              // what the reader read into it
  std::string_view dane;  // the run in it
  std::unique_ptr<Spis> spis = std::make_unique<Spis>();
};

}  // namespace

Blad policzWszystko(Spis& spis, CzytnikKawalkow& czytnik, unsigned watki,
                    const std::function<void()>& czekajac,
                    const std::function<void(std::string_view)>& przy_ciagu) {
  if (watki <= 1) {
    std::string_view ciag;
    while (czytnik.nastepnyCiag(ciag)) {
      spis.policz(ciag);
      if (przy_ciagu) {
        przy_ciagu(ciag);
      }
    }
    return czytnik.blad();
  }
  // A slot for each thread.
  std::vector<PorcjaSpisu> porcje(watki);
  // The byte values that the runs joined so far have met, for the runs counted meanwhile:
  // those come after them, so these take no row there. Values are only ever added.
  std::mutex zamek_znanych;
  std::bitset<256> znane;
  poBlokach(
      czytnik, porcje,
      [&](PorcjaSpisu& p) {
        std::bitset<256> przed;
        {
          const std::lock_guard<std::mutex> blokada(zamek_znanych);
          przed = znane;
        }
        p.spis->wyczysc(przed);
        p.spis->policz(p.dane);
      },
      [&](PorcjaSpisu& p) {
        if (przy_ciagu) {
          przy_ciagu(p.dane);
        }
        spis.dolacz(*p.spis);
        const std::lock_guard<std::mutex> blokada(zamek_znanych);
        znane = spis.znane();
        return true;
      },
      czekajac);
  return czytnik.blad();
}

std::string liniaSpisu(const Znak& znak) {
  char linia[48];
  std::snprintf(linia, sizeof linia, "%" PRId32 ": %" PRId64 "\n", znak.wartosc, znak.ilosc);
  return linia;
}

}  // namespace zgniotek
