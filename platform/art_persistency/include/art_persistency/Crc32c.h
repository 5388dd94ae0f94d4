#ifndef ART_PERSISTENCY_CRC32C_H
#define ART_PERSISTENCY_CRC32C_H

#include <cstddef>
#include <cstdint>

namespace art::eventfile {

  // CRC-32C (Castagnoli polynomial, reflected, initial and final value all
  // ones): crc32c("123456789") == 0xE3069283. Passing the result of one call
  // as `crc` continues the checksum over a following block.
  // Uses the processor's CRC-32C instruction where there is one.
  std::uint32_t crc32c(void const* data, std::size_t size, std::uint32_t crc = 0) noexcept;

  namespace detail {
    // The table-driven form, used where the processor has no instruction.
    std::uint32_t crc32cPortable(void const* data, std::size_t size, std::uint32_t crc) noexcept;
  }

}

#endif
