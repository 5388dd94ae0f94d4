/*
 * Checks the CRC-32C function and its portable variant against fixed check values and against a
 * slow bit-by-bit reference. The reference is compared at eight start offsets and at each length
 * that fits in the buffer, so unaligned starts and short tails are covered. The two variants must
 * agree, and passing the checksum of a first part into the call for the rest must equal one call
 * over the whole.
 */
#include "art_persistency/Crc32c.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using art::eventfile::crc32c;
using art::eventfile::detail::crc32cPortable;

namespace {

  std::vector<std::uint8_t> bytesOf(std::size_t n, std::uint8_t (*f)(std::size_t))
  {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i)
      v[i] = f(i);
    return v;
  }

  // Published CRC-32C check values (the last three from the iSCSI standard).
  TEST(Crc32c, MatchesPublishedCheckValues)
  {
    std::string const digits = "123456789";
    EXPECT_EQ(crc32c(digits.data(), digits.size()), 0xE3069283u);
    EXPECT_EQ(crc32c(nullptr, 0), 0u);
    struct {
      std::vector<std::uint8_t> data;
      std::uint32_t crc;
    } const cases[] = {
      {bytesOf(32, [](std::size_t) -> std::uint8_t { return 0x00; }), 0x8A9136AAu},
      {bytesOf(32, [](std::size_t) -> std::uint8_t { return 0xFF; }), 0x62A8AB43u},
      {bytesOf(32, [](std::size_t i) { return static_cast<std::uint8_t>(i); }), 0x46DD794Eu},
    };
    for (auto const& c : cases) {
      EXPECT_EQ(crc32c(c.data.data(), c.data.size()), c.crc);
      EXPECT_EQ(crc32cPortable(c.data.data(), c.data.size(), 0), c.crc);
    }
  }

  // One bit at a time, straight from the definition.
  std::uint32_t bitwiseCrc32c(std::uint8_t const* p, std::size_t n)
  {
    // Starting from all ones and inverting at the end makes empty input give 0, since ~(~0) is 0.
    std::uint32_t c = ~0u;
    for (std::size_t i = 0; i < n; ++i) {
      c ^= p[i];
      for (int bit = 0; bit < 8; ++bit)
        c = (c & 1u) ? (c >> 1) ^ 0x82F63B78u : c >> 1;
    }
    return ~c;
  }

  TEST(Crc32c, AgreesWithTheDefinitionForEveryLengthAlignmentAndSplit)
  {
    auto const data = bytesOf(80, [](std::size_t i) { return static_cast<std::uint8_t>(i * 131 + 7); });
    for (std::size_t start = 0; start < 8; ++start) {
      for (std::size_t n = 0; start + n <= data.size(); ++n) {
        std::uint32_t const expected = bitwiseCrc32c(data.data() + start, n);
        ASSERT_EQ(crc32c(data.data() + start, n), expected) << "start " << start << " length " << n;
        ASSERT_EQ(crc32cPortable(data.data() + start, n, 0), expected) << "start " << start << " length " << n;
        std::size_t const split = n / 3;
        // A split of n / 3 gives unequal parts, 3 and 7 bytes for n = 10. Below n = 3 the first
        // part is empty and passes on 0.
        ASSERT_EQ(crc32c(data.data() + start + split, n - split, crc32c(data.data() + start, split)), expected)
          << "start " << start << " length " << n << " split " << split;
      }
    }
  }

}
