/*
 * Computes the CRC-32C of a byte range, with the SSE4.2 instruction where the processor has it and
 * with look-up tables elsewhere. Both ways give the same value, so a file written on one machine
 * checks on another. The crc argument is the result for the bytes that came before, so a checksum
 * can be built piece by piece, starting from 0.
 */
#include "art_persistency/Crc32c.h"

#include <array>
#include <cstring>

namespace {

  constexpr std::uint32_t reflectedPolynomial = 0x82F63B78u;

  // tables[k][b] is the CRC of byte b followed by k zero bytes, so eight input
  // bytes are folded with eight table look-ups instead of eight shift loops.
  using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

  constexpr Tables makeTables()
  {
    Tables t{};
    for (std::uint32_t b = 0; b < 256; ++b) {
      std::uint32_t c = b;
      for (int bit = 0; bit < 8; ++bit)
        c = (c & 1u) ? (c >> 1) ^ reflectedPolynomial : c >> 1;
      t[0][b] = c;
    }
    // One more zero byte steps a CRC by one table look-up, so table k follows from table k - 1.
    for (std::size_t k = 1; k < t.size(); ++k)
      for (std::size_t b = 0; b < 256; ++b)
        t[k][b] = (t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFFu];
    return t;
  }

  constexpr Tables tables = makeTables();

  std::uint32_t loadLittleEndian32(unsigned char const* p)
  {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
  }

}

std::uint32_t art::eventfile::detail::crc32cPortable(void const* data, std::size_t size, std::uint32_t crc) noexcept
{
  auto const* p = static_cast<unsigned char const*>(data);
  // The inversions here and at the return cancel between chained calls, which is what makes
  // piecewise use work.
  std::uint32_t c = ~crc;
  for (; size >= 8; size -= 8, p += 8) {
    // The running CRC is folded into the first four bytes. Byte 0 has seven bytes after it in the
    // block and so uses table 7; byte 7 has none and uses table 0.
    std::uint32_t const low = c ^ loadLittleEndian32(p);
    std::uint32_t const high = loadLittleEndian32(p + 4);
    c = tables[7][low & 0xFFu] ^ tables[6][(low >> 8) & 0xFFu] ^ tables[5][(low >> 16) & 0xFFu] ^
        tables[4][low >> 24] ^ tables[3][high & 0xFFu] ^ tables[2][(high >> 8) & 0xFFu] ^
        tables[1][(high >> 16) & 0xFFu] ^ tables[0][high >> 24];
  }
  for (; size > 0; --size, ++p)
    c = (c >> 8) ^ tables[0][(c ^ *p) & 0xFFu];
  return ~c;
}

#if defined(__x86_64__)

namespace {

  __attribute__((target("sse4.2"))) std::uint32_t crc32cInstruction(void const* data,
                                                                    std::size_t size,
                                                                    std::uint32_t crc) noexcept
  {
    auto const* p = static_cast<unsigned char const*>(data);
    std::uint64_t c = ~crc;
    for (; size >= 8; size -= 8, p += 8) {
      std::uint64_t word;
      // Copied rather than dereferenced, because p may have any alignment.
      std::memcpy(&word, p, sizeof word);
      c = __builtin_ia32_crc32di(c, word);
    }
    auto c32 = static_cast<std::uint32_t>(c);
    for (; size > 0; --size, ++p)
      c32 = __builtin_ia32_crc32qi(c32, *p);
    return ~c32;
  }

  bool detectCrcInstruction()
  {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse4.2");
  }

  // Until this is initialised (a checksum computed by another library's
  // static initialiser) it reads false and the portable form is used.
  bool const haveCrcInstruction = detectCrcInstruction();

}

std::uint32_t art::eventfile::crc32c(void const* data, std::size_t size, std::uint32_t crc) noexcept
{
  return haveCrcInstruction ? crc32cInstruction(data, size, crc) : detail::crc32cPortable(data, size, crc);
}

#else

std::uint32_t art::eventfile::crc32c(void const* data, std::size_t size, std::uint32_t crc) noexcept
{
  return detail::crc32cPortable(data, size, crc);
}

#endif
