#include "ensemble/crc32.hpp"

#include <array>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PEXA_CRC_FOLDING 1
#include <emmintrin.h>
#include <wmmintrin.h>
#endif

namespace pexa {
namespace {

// Table k gives the remainder of a byte followed by k zero bytes, so that eight bytes are
// folded in with eight independent lookups (slicing by eight) instead of eight in a row.
using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr Tables make_tables() {
  Tables t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][i] = c;
  }
  for (std::size_t k = 1; k < 8; ++k)
    for (std::uint32_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  return t;
}
constexpr Tables kTables = make_tables();

// Four bytes as a little-endian number (one load on such machines).
inline std::uint32_t word(const unsigned char* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

// The shift register after `bytes` more bytes, from `reg` (the checksum is its complement).
std::uint32_t sliced(std::uint32_t reg, const unsigned char* p, std::size_t bytes) {
  for (; bytes >= 8; bytes -= 8, p += 8) {
    const std::uint32_t lo = reg ^ word(p), hi = word(p + 4);
    reg = kTables[7][lo & 0xFF] ^ kTables[6][(lo >> 8) & 0xFF] ^ kTables[5][(lo >> 16) & 0xFF] ^
          kTables[4][lo >> 24] ^ kTables[3][hi & 0xFF] ^ kTables[2][(hi >> 8) & 0xFF] ^
          kTables[1][(hi >> 16) & 0xFF] ^ kTables[0][hi >> 24];
  }
  for (; bytes > 0; --bytes, ++p) reg = kTables[0][(reg ^ *p) & 0xFF] ^ (reg >> 8);
  return reg;
}

#ifdef PEXA_CRC_FOLDING
// Carry-less multiplication folds the message 128 bits at a time into a block of 16 bytes that
// leaves the register as the message does: a block a distance d ahead of the next is replaced
// by its two halves times x^(d + 64) and x^d modulo the polynomial (bit-reflected, as the
// register runs), added to the next. Four blocks side by side are folded 512 bits ahead, then
// into one; the last block and the bytes after it go through the tables. The constants are the
// remainders of the usual folding distances for this polynomial (the zip and gzip CRC-32).
[[gnu::target("pclmul,sse2")]] inline __m128i fold(__m128i x, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11));
}

[[gnu::target("pclmul,sse2")]] std::uint32_t folded(std::uint32_t reg, const unsigned char* p,
                                                    std::size_t bytes) {
  const auto load = [](const unsigned char* q) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
  };
  __m128i x0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(reg)));
  __m128i x1 = load(p + 16), x2 = load(p + 32), x3 = load(p + 48);
  p += 64;
  bytes -= 64;
  const __m128i by512 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
  for (; bytes >= 64; bytes -= 64, p += 64) {
    x0 = _mm_xor_si128(fold(x0, by512), load(p));
    x1 = _mm_xor_si128(fold(x1, by512), load(p + 16));
    x2 = _mm_xor_si128(fold(x2, by512), load(p + 32));
    x3 = _mm_xor_si128(fold(x3, by512), load(p + 48));
  }
  const __m128i by128 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
  __m128i x = _mm_xor_si128(fold(x0, by128), x1);
  x = _mm_xor_si128(fold(x, by128), x2);
  x = _mm_xor_si128(fold(x, by128), x3);
  for (; bytes >= 16; bytes -= 16, p += 16) x = _mm_xor_si128(fold(x, by128), load(p));
  alignas(16) unsigned char last[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(last), x);
  return sliced(sliced(0, last, 16), p, bytes);
}

bool folding_available() {
  static const bool available = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
  return available;
}
#endif

}  // namespace

std::uint32_t crc32(std::uint32_t crc, const void* data, std::size_t bytes) {
  const auto* p = static_cast<const unsigned char*>(data);
#ifdef PEXA_CRC_FOLDING
  if (bytes >= 128 && folding_available()) return ~folded(~crc, p, bytes);
#endif
  return ~sliced(~crc, p, bytes);
}

}  // namespace pexa
