// Bit streams inside code words, first bit first.
//
// The code words hold a byte stream: byte b is bits 8(b mod 8) to 8(b mod 8)+7
// of word b / 8 (little-endian bytes in each word). Bit i of the stream is bit
// 7 - (i mod 8) of byte i / 8, so a code sent first-bit-first reads as a
// big-endian number. On a little-endian host the bytes of the words are the
// bytes in memory, which lets the readers load eight of them at once.
#ifndef COMPRESSION_SRC_BITIO_H
#define COMPRESSION_SRC_BITIO_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the code layout is defined on little-endian words; port the loads and stores first"
#endif

namespace kt30::detail {

inline std::uint64_t loadBE64(unsigned char const* p)
{
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return __builtin_bswap64(v);
}

inline void storeBE64(unsigned char* p, std::uint64_t v)
{
  v = __builtin_bswap64(v);
  std::memcpy(p, &v, 8);
}

// Writes bits from a given bit position on into a buffer of cap bytes. The
// caller has made sure that everything it puts fits.
class BitWriter {
public:
  BitWriter(unsigned char* base, std::size_t cap, std::uint64_t start_bit)
    : base_(base), cap_(cap), byte_(start_bit >> 3), pending_(start_bit & 7)
  {
    // Keep the bits already in the partial byte.
    if (pending_ != 0) acc_ = base_[byte_] >> (8 - pending_);
  }

  // Appends the len low bits of v (len <= 56), highest first.
  void put(std::uint64_t v, unsigned len)
  {
    acc_ = (acc_ << len) | v;
    pending_ += len;
    flush();
  }

  std::uint64_t bitPosition() const { return (std::uint64_t{byte_} << 3) + pending_; }

  // Writes the last partial byte, with zero bits after the last bit, and
  // clears the rest of its word.
  void finish()
  {
    if (pending_ != 0) {
      base_[byte_++] = static_cast<unsigned char>(acc_ << (8 - pending_));
      pending_ = 0;
    }
    while ((byte_ & 7) != 0 && byte_ < cap_) base_[byte_++] = 0;
  }

private:
  void flush()
  {
    if (pending_ < 8) return;
    unsigned const bytes = pending_ >> 3;
    std::uint64_t const aligned = acc_ << (64 - pending_);
    if (byte_ + 8 <= cap_) {
      storeBE64(base_ + byte_, aligned);
    } else {
      for (unsigned i = 0; i < bytes; ++i)
        base_[byte_ + i] = static_cast<unsigned char>(aligned >> (56 - 8 * i));
    }
    byte_ += bytes;
    pending_ &= 7;
  }

  unsigned char* base_;
  std::size_t cap_;
  std::size_t byte_;
  unsigned pending_;  // bits in acc_ not yet in memory, at most 63
  std::uint64_t acc_ = 0;
};

// Reads bits of a stream whose memory ends after `bytes` bytes; nothing past
// that is touched (bits there read as zero).
class BitReader {
public:
  BitReader(unsigned char const* base, std::size_t bytes, std::uint64_t start_bit)
    : base_(base), bytes_(bytes), pos_(start_bit)
  {
  }

  // The 64 bits from the current position on, the first in the top bit; at
  // least the top 57 are stream bits (or zero past the memory).
  std::uint64_t peek() const
  {
    std::uint64_t const byte = pos_ >> 3;
    std::uint64_t w;
    if (byte + 8 <= bytes_) {
      w = loadBE64(base_ + byte);
    } else {
      w = 0;
      for (std::uint64_t i = byte; i < byte + 8; ++i) w = (w << 8) | (i < bytes_ ? base_[i] : 0u);
    }
    return w << (pos_ & 7);
  }

  void skip(unsigned n) { pos_ += n; }

  // The next n bits (n <= 56) as a number.
  std::uint64_t read(unsigned n)
  {
    std::uint64_t const v = n == 0 ? 0 : peek() >> (64 - n);
    pos_ += n;
    return v;
  }

  std::uint64_t position() const { return pos_; }
  void seek(std::uint64_t pos) { pos_ = pos; }

private:
  unsigned char const* base_;
  std::uint64_t bytes_;
  std::uint64_t pos_;
};

}  // namespace kt30::detail

#endif
