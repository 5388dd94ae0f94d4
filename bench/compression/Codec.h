// The common face of every codec the compression benchmark measures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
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
  explicit Codec(std::string name) : name_(std::move(name)) {}
  virtual ~Codec() = default;
  Codec(Codec const&) = delete;
  Codec& operator=(Codec const&) = delete;

  // The name the results are reported under, e.g. "zstd -1".
  std::string const& name() const { return name_; }
  // Codes one record into `out`, reusing the buffers it already holds.
  virtual void encode(SampleSpan in, Encoded& out) = 0;
  // Rebuilds the record into [out, out_end); throws on a code it can't decode.
  virtual void decode(Encoded const& in, std::uint16_t* out, std::uint16_t* out_end) = 0;

private:
  std::string name_;
};

}  // namespace quarlen::bench
