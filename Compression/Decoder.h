// Table-code decoder: the inverse of Encoder for the same table.
#ifndef COMPRESSION_DECODER_H
#define COMPRESSION_DECODER_H

#include "Compression/Properties.h"
#include "Compression/SymTable.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace kt30 {

namespace detail {
struct DecodeBook;
}

class Decoder {
public:
  // Checks the table (validateTable) and keeps what it needs of it.
  explicit Decoder(SymTable const& table);
  ~Decoder();
  Decoder(Decoder&&) noexcept;
  Decoder& operator=(Decoder&&) noexcept;

  // Decodes the bit_count bits of code at first_word into exactly the samples
  // [out_begin, out_end) and returns their number. The code must have been
  // made for that many samples, in the same mode (use_diffs) and with the same
  // table. The code is read from at most `words` words; bit_count above
  // 64 x words, or a code that is truncated, corrupted or made otherwise,
  // throws cet::exception "Decoder". Nothing is written outside the output
  // range, nothing read outside the code words; the output's contents are
  // unspecified after an exception.
  std::size_t operator()(reg_type bit_count, reg_type const* first_word, std::size_t words,
                         adc_type* out_begin, adc_type* out_end, bool use_diffs) const;
  std::size_t operator()(reg_type bit_count, DataVec const& code, adc_type* out_begin,
                         adc_type* out_end, bool use_diffs) const;
  // These trust the caller that ceil(bit_count / 64) words are readable.
  std::size_t operator()(reg_type bit_count, reg_type const* first_word, adc_type* out_begin,
                         adc_type* out_end, bool use_diffs) const;
  std::size_t operator()(reg_type bit_count, DataVec::const_iterator first_word,
                         adc_type* out_begin, adc_type* out_end, bool use_diffs) const;

  // The most samples that the bit_count bits of `code` can hold: the bits
  // after the header word at the table's shortest code (the escape
  // included), or at the width of a stored code; nullopt for a stored code of
  // width 0, which spends no bits on a sample. Reads the header word only and
  // never throws: a caller bounds what it allocates for the output with it,
  // before the decoder looks at the code.
  std::optional<std::uint64_t> maxSamples(reg_type bit_count, DataVec const& code) const;

private:
  std::unique_ptr<detail::DecodeBook const> book_;
};

}  // namespace kt30

#endif
