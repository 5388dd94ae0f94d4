// The common face of every codec the compression benchmark measures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quarlen::bench {

// One record of 16-bit samples, as the digitizer stores them.
struct SampleSpan {
  std::uint16_t const* begin;
  std::uint16_t const* end;
  std::size_t size() const { return static_cast<std::size_t>(end - begin); }
};

// The coded form of one record. A codec keeps whichever buffer suits it
// (64-bit code words or bytes); the buffer is sized once and reused, so it
// may be longer than the code, which takes its first code_bits bits.
struct Encoded {
  std::vector<std::uint64_t> words;
  std::vector<unsigned char> bytes;
  std::uint64_t code_bits = 0;
  std::uint64_t stored_bits = 0;  // what a product would keep: whole words or whole bytes
};

class Codec {
public:
  virtual ~Codec() = default;
  virtual std::string const& name() const = 0;
  // Codes one record into `out`, reusing the buffers it already holds.
  virtual void encode(SampleSpan in, Encoded& out) = 0;
  // Rebuilds the record into [out, out_end); throws on a code it can't decode.
  virtual void decode(Encoded const& in, std::uint16_t* out, std::uint16_t* out_end) = 0;
};

}  // namespace quarlen::bench
