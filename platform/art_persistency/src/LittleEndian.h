/*
 * Works by shifts on single bytes, so neither host order nor alignment matters.
 */
#ifndef ART_PERSISTENCY_SRC_LITTLEENDIAN_H
#define ART_PERSISTENCY_SRC_LITTLEENDIAN_H
// Fixed-width little-endian integers at a byte address, whatever the host order.

#include <cstddef>
#include <cstdint>

namespace art::eventfile::detail {

  template <class UInt>
  void storeLittleEndian(std::uint8_t* out, UInt value)
  {
    // Lowest byte first: the 16-bit value 0x0102 is stored as 02 01.
    for (std::size_t i = 0; i < sizeof(UInt); ++i)
      out[i] = static_cast<std::uint8_t>(value >> (8 * i));
  }

  template <class UInt>
  UInt loadLittleEndian(std::uint8_t const* in)
  {
    UInt value = 0;
    // Each byte is widened to UInt before its shift.
    for (std::size_t i = 0; i < sizeof(UInt); ++i)
      value = static_cast<UInt>(value | static_cast<UInt>(UInt{in[i]} << (8 * i)));
    return value;
  }

}

#endif
