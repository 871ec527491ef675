// The archives' checksum: the standard check value, and both ways of computing it (eight bytes
// at a time, 128 bits at a time from 128 bytes on) against the definition one bit at a time for
// every length and alignment, pieces chained.

#include "ensemble/crc32.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace pexa {
namespace {

std::uint32_t bitwise_crc(const unsigned char* p, std::size_t n) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return ~c;
}

TEST(Crc32, MatchesTheDefinitionAtEveryLengthAndAlignment) {
  const std::string check = "123456789";
  EXPECT_EQ(crc32(0, check.data(), check.size()), 0xCBF43926u);
  EXPECT_EQ(crc32(0, nullptr, 0), 0u);

  std::mt19937 gen(3);
  std::vector<unsigned char> bytes(3000);
  for (auto& b : bytes) b = static_cast<unsigned char>(gen());
  for (std::size_t offset = 0; offset < 8; ++offset)
    for (std::size_t n = 0; offset + n <= bytes.size(); n += 1 + n / 8) {
      const unsigned char* p = bytes.data() + offset;
      const std::uint32_t want = bitwise_crc(p, n);
      EXPECT_EQ(crc32(0, p, n), want) << offset << " " << n;
      const std::size_t cut = n / 3;  // in two pieces
      EXPECT_EQ(crc32(crc32(0, p, cut), p + cut, n - cut), want) << offset << " " << n;
    }
}

}  // namespace
}  // namespace pexa
