#include "decompress/pakowanie.hpp"

#include <bit>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#ifdef ZGNIOTEK_PAKOWANIE_SZEROKIE
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace zgniotek {

namespace {

// Bytes looked at in one step of packing.
constexpr unsigned kZnakowNaZbior = 32;

// Which of the sixteen bytes at `p` are code characters, their lowest bits, and which are
// line feeds: one bit per byte, the first byte in the lowest bit.
void maskiSzesnastu(const char* p, std::uint32_t& wazne, std::uint32_t& bity, std::uint32_t& lf) {
#if defined(__SSE2__) || defined(_M_X64)
  // '0' is 0x30 and '1' is 0x31: no other byte is 0x30 without its lowest bit. The lowest
  // bit of each byte, moved to the top of the byte, gives its bit in the movemask.
  const __m128i bajty = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i kod = _mm_cmpeq_epi8(_mm_and_si128(bajty, _mm_set1_epi8(static_cast<char>(0xFE))),
                                     _mm_set1_epi8(0x30));
  wazne = static_cast<std::uint32_t>(_mm_movemask_epi8(kod));
  bity = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_slli_epi64(bajty, 7)));
  lf = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bajty, _mm_set1_epi8('\n'))));
#else
  wazne = 0;
  bity = 0;
  lf = 0;
  for (unsigned i = 0; i < 16; ++i) {
    wazne |= (p[i] == '0' || p[i] == '1' ? 1u : 0u) << i;
    bity |= static_cast<std::uint32_t>(p[i] & 1) << i;
    lf |= (p[i] == '\n' ? 1u : 0u) << i;
  }
#endif
}

// The code characters among the kZnakowNaZbior bytes at `p`, as bits: the first one in the
// lowest bit. Returns how many there are; every other byte is skipped, and those that are not
// line feeds are added to `obce` as bits. It is a bit extraction (BMI2's pext) by hand, fast
// for the usual one line feed in a step.
unsigned zbierz(const char* p, std::uint64_t& bity, std::uint64_t& obce) {
  std::uint32_t wazne_0 = 0;
  std::uint32_t bity_0 = 0;
  std::uint32_t lf_0 = 0;
  std::uint32_t wazne_1 = 0;
  std::uint32_t bity_1 = 0;
  std::uint32_t lf_1 = 0;
  maskiSzesnastu(p, wazne_0, bity_0, lf_0);
  maskiSzesnastu(p + 16, wazne_1, bity_1, lf_1);
  std::uint64_t inne = ~(std::uint64_t{wazne_0} | std::uint64_t{wazne_1} << 16) & 0xFFFFFFFF;
  obce |= inne & ~(std::uint64_t{lf_0} | std::uint64_t{lf_1} << 16);
  bity = std::uint64_t{bity_0} | std::uint64_t{bity_1} << 16;
  // Most often at most one byte is something else (a line feed): its bit goes without a
  // branch, and the bits above it move down one place.
  const int pierwszy = std::countr_zero(inne | (std::uint64_t{1} << kZnakowNaZbior));
  const std::uint64_t nizej = (std::uint64_t{1} << pierwszy) - 1;
  bity = (bity & nizej) | ((bity >> 1) & ~nizej);
  unsigned ile = inne != 0 ? kZnakowNaZbior - 1 : kZnakowNaZbior;
  // Any others, now a place lower, go from the highest down, so that lower places hold.
  for (inne = (inne & (inne - 1)) >> 1; inne != 0; --ile) {
    const std::uint64_t pod = (std::uint64_t{1} << (std::bit_width(inne) - 1)) - 1;
    bity = (bity & pod) | ((bity >> 1) & ~pod);
    inne &= pod;
  }
  return ile;
}

// The packed bits, stored eight bytes at a time; fewer than eight wait between steps.
class Pakunek {
 public:
  explicit Pakunek(std::uint8_t* bity) : poczatek_(bity), bity_(bity) {}

  // Appends the `ile` lowest bits of `nowe` (at most 56); the bits above them are 0.
  void dopisz(std::uint64_t nowe, unsigned ile) {
    rejestr_ |= nowe << w_rejestrze_;
    w_rejestrze_ += ile;
    zapisz64(bity_, rejestr_);
    bity_ += w_rejestrze_ >> 3;
    rejestr_ >>= w_rejestrze_ & ~7u;
    w_rejestrze_ &= 7;
  }

  // Appends the `ile` lowest bits of `nowe` (up to 64); the bits above them are 0. When
  // the register overflows, what is left of it comes from `nowe`'s top bits.
  void dopiszDo64(std::uint64_t nowe, unsigned ile) {
    const std::uint64_t nizsze = rejestr_ | (nowe << w_rejestrze_);
    const unsigned razem = w_rejestrze_ + ile;
    zapisz64(bity_, nizsze);
    bity_ += razem >> 3;
    // (nowe >> 1) >> (63 - w) is nowe >> (64 - w), 0 for w = 0, without a shift by 64.
    const std::uint64_t gorne = (nowe >> 1) >> (63 - w_rejestrze_);
    const std::uint64_t dolne = nizsze >> (razem & 56u);
    // Chosen by a mask, not a branch: whether the register overflows follows the data, and a
    // branch on it was mispredicted often enough to cost a fifth of the packing's time.
    const std::uint64_t przepelniony = std::uint64_t{0} - (razem >> 6);
    rejestr_ = (gorne & przepelniony) | (dolne & ~przepelniony);
    w_rejestrze_ = razem & 7;
  }

  // Appends the code characters of the bytes from `p` to `koniec` one by one, and a bit to
  // `obce` for any other byte but a line feed; returns the number of bits in all.
  std::size_t dokoncz(const char* p, const char* koniec, std::uint64_t& obce) {
    for (; p != koniec; ++p) {
      if (*p == '0' || *p == '1') {
        dopisz(static_cast<std::uint64_t>(*p & 1), 1);
      } else if (*p != '\n') {
        obce |= 1;
      }
    }
    zapisz64(bity_, rejestr_);
    return static_cast<std::size_t>(bity_ - poczatek_) * 8 + w_rejestrze_;
  }

 private:
  std::uint8_t* const poczatek_;
  std::uint8_t* bity_;
  std::uint64_t rejestr_ = 0;
  unsigned w_rejestrze_ = 0;
};

#ifdef ZGNIOTEK_PAKOWANIE_SZEROKIE
// The code characters among the 32 bytes at `p`, as bits, the first in the lowest bit;
// returns how many there are, and adds the other bytes but line feeds to `obce` as bits. The
// bits of the other bytes are taken out in one instruction.
__attribute__((target("avx2,bmi2,popcnt"))) unsigned zbierzAvx2Bmi2(const char* p,
                                                                    std::uint64_t& bity,
                                                                    std::uint64_t& obce) {
  const __m256i bajty = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i kod = _mm256_cmpeq_epi8(
      _mm256_and_si256(bajty, _mm256_set1_epi8(static_cast<char>(0xFE))), _mm256_set1_epi8(0x30));
  const __m256i lf = _mm256_cmpeq_epi8(bajty, _mm256_set1_epi8('\n'));
  const auto wazne = static_cast<std::uint32_t>(_mm256_movemask_epi8(kod));
  obce |= ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(kod, lf)));
  const auto wszystkie =
      static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_slli_epi64(bajty, 7)));
  bity = _pext_u32(wszystkie, wazne);
  return static_cast<unsigned>(std::popcount(wazne));
}

// The code characters among the 64 bytes at `p`, as bits, the first in the lowest bit;
// returns how many there are, and adds the other bytes but line feeds to `obce` as bits. The
// comparisons give their masks straight.
__attribute__((target("avx512f,avx512bw,bmi2,popcnt"))) unsigned zbierzAvx512(const char* p,
                                                                              std::uint64_t& bity,
                                                                              std::uint64_t& obce) {
  const __m512i bajty = _mm512_loadu_si512(p);
  const std::uint64_t wazne = _mm512_cmpeq_epi8_mask(
      _mm512_and_si512(bajty, _mm512_set1_epi8(static_cast<char>(0xFE))), _mm512_set1_epi8(0x30));
  obce |= ~(wazne | _mm512_cmpeq_epi8_mask(bajty, _mm512_set1_epi8('\n')));
  bity = _pext_u64(_mm512_test_epi8_mask(bajty, _mm512_set1_epi8(1)), wazne);
  return static_cast<unsigned>(std::popcount(wazne));
}
#endif

// The one body of every packing: steps of `kKrok` bytes through `zbierzKrok` (whose bits are
// appended by `Pakunek::dopiszDo64` where a step may give more than 56), then, for a step
// wider than kZnakowNaZbior, one of kZnakowNaZbior through `zbierzPol`, then byte by byte.
// Inlined into each caller, so that it is compiled for the caller's instructions.
template <unsigned kKrok, auto zbierzKrok, auto zbierzPol>
[[gnu::always_inline]] inline Spakowane pakujKrokami(std::string_view znaki, std::uint8_t* bity) {
  Pakunek pakunek(bity);
  const char* p = znaki.data();
  const char* const koniec = p + znaki.size();
  std::uint64_t obce = 0;
  for (; koniec - p >= kKrok; p += kKrok) {
    std::uint64_t nowe = 0;
    const unsigned ile = zbierzKrok(p, nowe, obce);
    if constexpr (kKrok > kZnakowNaZbior) {
      pakunek.dopiszDo64(nowe, ile);
    } else {
      pakunek.dopisz(nowe, ile);
    }
  }
  if constexpr (kKrok > kZnakowNaZbior) {
    if (koniec - p >= kZnakowNaZbior) {
      std::uint64_t nowe = 0;
      const unsigned ile = zbierzPol(p, nowe, obce);
      pakunek.dopisz(nowe, ile);
      p += kZnakowNaZbior;
    }
  }
  const std::size_t bitow = pakunek.dokoncz(p, koniec, obce);
  return {bitow, obce != 0};
}

}  // namespace

Spakowane spakujZwykle(std::string_view znaki, std::uint8_t* bity) {
  return pakujKrokami<kZnakowNaZbior, zbierz, zbierz>(znaki, bity);
}

#ifdef ZGNIOTEK_PAKOWANIE_SZEROKIE
__attribute__((target("avx2,bmi2,popcnt"))) Spakowane spakujAvx2Bmi2(std::string_view znaki,
                                                                     std::uint8_t* bity) {
  return pakujKrokami<kZnakowNaZbior, zbierzAvx2Bmi2, zbierzAvx2Bmi2>(znaki, bity);
}

__attribute__((target("avx512f,avx512bw,avx2,bmi2,popcnt"))) Spakowane spakujAvx512(
    std::string_view znaki, std::uint8_t* bity) {
  return pakujKrokami<2 * kZnakowNaZbior, zbierzAvx512, zbierzAvx2Bmi2>(znaki, bity);  // 64 bytes
}

bool maAvx512() {
  return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0 &&
         maAvx2Bmi2();
}

bool maAvx2Bmi2() {
  return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("bmi2") != 0 &&
         __builtin_cpu_supports("popcnt") != 0;
}

bool szybkaEkstrakcjaBitow() {
  unsigned a = 0;
  unsigned b = 0;
  unsigned c = 0;
  unsigned d = 0;
  if (__get_cpuid(0, &a, &b, &c, &d) == 0) {
    return false;
  }
  // "AuthenticAMD" and "HygonGenuine", in the order ebx, edx, ecx.
  const bool amd = (b == 0x68747541 && d == 0x69746e65 && c == 0x444d4163) ||
                   (b == 0x6f677948 && d == 0x6e65476e && c == 0x656e6975);
  if (__get_cpuid(1, &a, &b, &c, &d) == 0) {
    return false;
  }
  return szybkaEkstrakcja(amd, a);
}
#endif

Spakowane spakuj(std::string_view znaki, std::uint8_t* bity) {
#ifdef ZGNIOTEK_PAKOWANIE_SZEROKIE
  // The packing for this machine, chosen once.
  static const auto pakuj = [] {
    switch (wybierzPakowanie(maAvx2Bmi2(), maAvx512(), szybkaEkstrakcjaBitow())) {
      case RodzajPakowania::avx512:
        return spakujAvx512;
      case RodzajPakowania::avx2_bmi2:
        return spakujAvx2Bmi2;
      case RodzajPakowania::zwykle:
        break;
    }
    return spakujZwykle;
  }();
  return pakuj(znaki, bity);
#else
  return spakujZwykle(znaki, bity);
#endif
}

}  // namespace zgniotek
