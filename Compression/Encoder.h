// Table-code encoder.
//
// Symbols: each sample, or in difference mode the 16-bit difference of each
// sample and the one before it (the first sample's difference is from 0),
// modulo 2^16. A symbol without an entry in the table is sent as the escape
// code followed by its 16 bits, so every input codes losslessly with any
// table. The code layout is described in CODE_LAYOUT.md.
#ifndef COMPRESSION_ENCODER_H
#define COMPRESSION_ENCODER_H

#include "Compression/Properties.h"
#include "Compression/SymTable.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kt30 {

namespace detail {
struct EncodeBook;
}

class Encoder {
public:
  // Checks the table (validateTable) and keeps what it needs of it.
  Encoder(SymTable const& table, bool use_diffs);
  ~Encoder();
  Encoder(Encoder&&) noexcept;
  Encoder& operator=(Encoder&&) noexcept;

  // Codes the samples [begin, end) into out, from word 0 on, within the words
  // out already has, and returns the number of code bits. The code never
  // takes more than 64 + 16 x (number of samples) bits (rounded up to whole
  // words), so twice a digitizer payload always suffices. If out is too small
  // even for that, throws cet::exception "Encoder" and writes nothing.
  reg_type operator()(adc_type const* begin, adc_type const* end, DataVec& out) const;
  // The same into out_words words at out.
  reg_type operator()(adc_type const* begin, adc_type const* end, reg_type* out,
                      std::size_t out_words) const;

  bool useDiffs() const { return use_diffs_; }

private:
  std::unique_ptr<detail::EncodeBook const> book_;
  bool use_diffs_;
};

// The largest number of words a code of `samples` samples can take, for any
// of the package's coders.
constexpr std::size_t maxCodeWords(std::size_t samples) { return 1 + (samples + 3) / 4; }

}  // namespace kt30

#endif
