// Packing the code characters of the compressed file into bits before they are decoded, and
// the bits read and written eight bytes at a time.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace zgniotek {

// Bytes past the packed bits that a packing writes, and that one 8-byte read of them reaches.
constexpr std::size_t kZapasBitow = 8;

// Eight bytes as a number, the first in the lowest bits, whatever the machine's byte order.
inline std::uint64_t wczytaj64(const std::uint8_t* p) {
  std::uint64_t wartosc = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&wartosc, p, sizeof wartosc);
  } else {
    for (int i = 0; i < 8; ++i) {
      wartosc |= std::uint64_t{p[i]} << (8 * i);
    }
  }
  return wartosc;
}

// A number as its bytes, the lowest bits first, whatever the machine's byte order.
template <typename Liczba>
inline void zapiszLiczbe(std::uint8_t* p, Liczba wartosc) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &wartosc, sizeof wartosc);
  } else {
    for (std::size_t i = 0; i < sizeof wartosc; ++i) {
      p[i] = static_cast<std::uint8_t>(wartosc >> (8 * i));
    }
  }
}

// Eight bytes of a number, the lowest bits first.
inline void zapisz64(std::uint8_t* p, std::uint64_t wartosc) {
  zapiszLiczbe(p, wartosc);
}

// What a packing gives: the number of bits, and whether any byte it skipped was other than a
// line feed (a carriage return, or anything a compression never writes).
struct Spakowane {
  std::size_t bitow;
  bool inne;

  bool operator==(const Spakowane&) const = default;
};

// Packs the code characters ('0' and '1') of `znaki` into `bity`, the first in the lowest bit
// of the first byte, and skips every other byte. `bity` has room for znaki.size() / 8 + 1 +
// kZapasBitow bytes; those after the bits are written too.
Spakowane spakuj(std::string_view znaki, std::uint8_t* bity);

// The same, 32 bytes a step, with SSE2 where the compiler has it (always on x86-64) and by
// hand elsewhere, the other bytes' bits taken out by hand: a line feed among them goes
// without a branch, any more with one.
Spakowane spakujZwykle(std::string_view znaki, std::uint8_t* bity);

// The wide packings need the compiler's per-function targets and its CPU checks (x86-64).
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZGNIOTEK_PAKOWANIE_SZEROKIE 1

// The same, 32 bytes a step with AVX2, the other bytes' bits taken out by one BMI2 bit
// extraction (pext), whatever bytes are among them; only where maAvx2Bmi2().
Spakowane spakujAvx2Bmi2(std::string_view znaki, std::uint8_t* bity);

// The same, 64 bytes a step with AVX-512, whose byte comparisons give their masks straight,
// the other bytes' bits taken out by one 64-bit extraction; only where maAvx512().
Spakowane spakujAvx512(std::string_view znaki, std::uint8_t* bity);

// Whether this machine has AVX-512 with its byte instructions, and AVX2 and BMI2.
bool maAvx512();

// Whether this machine has AVX2 and BMI2.
bool maAvx2Bmi2();

// Whether this machine's bit extraction is fast (older AMD processors have it in microcode,
// many times slower than by hand).
bool szybkaEkstrakcjaBitow();
#endif

// Whether the bit extraction of a processor whose maker is AMD or Hygon (`amd`) or another,
// and whose cpuid leaf 1 gives `eax` (family and model), is fast: AMD's is from family 19h
// (Zen 3) on, everyone else's always.
constexpr bool szybkaEkstrakcja(bool amd, unsigned eax) {
  unsigned rodzina = (eax >> 8) & 0xF;
  if (rodzina == 0xF) {
    rodzina += (eax >> 20) & 0xFF;
  }
  return !amd || rodzina >= 0x19;
}

// The packings spakuj() may take.
enum class RodzajPakowania { zwykle, avx2_bmi2, avx512 };

// The packing for a processor that has AVX2 and BMI2 (`avx2_bmi2`), AVX-512's byte
// instructions beside them (`avx512`), and a fast bit extraction: the widest it can run,
// by bit extraction only where that is fast.
constexpr RodzajPakowania wybierzPakowanie(bool avx2_bmi2, bool avx512, bool szybka_ekstrakcja) {
  if (!avx2_bmi2 || !szybka_ekstrakcja) {
    return RodzajPakowania::zwykle;
  }
  return avx512 ? RodzajPakowania::avx512 : RodzajPakowania::avx2_bmi2;
}

}  // namespace zgniotek
