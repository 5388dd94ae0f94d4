// Decoders of the exponential-code families (see ExpEncode.h).
//
// Each decodes the bit_count bits of code at first_word into exactly the
// samples [out_begin, out_end) and returns their number. The code must hold
// that many samples. It is read from at most `words` words; bit_count above
// 64 x words, or a code that is truncated or corrupted, throws cet::exception
// "ExpDecode". Nothing is written outside the output range and nothing read
// outside the code words. The width is not needed (the code is complete in
// itself) and only kept for the callers' sake.
//
// decodePod decodes a code of any of the three families (the code's first
// word names its family), so a decompressor that calls it for every product
// gets every product back; decodeSubexp0 and decodeSubexp1 accept only their
// own family.
#ifndef COMPRESSION_EXPDECODE_H
#define COMPRESSION_EXPDECODE_H

#include "Compression/ExpEncode.h"
#include "Compression/Properties.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace kt30 {

std::size_t decodePod(std::size_t width, reg_type bit_count, reg_type const* first_word,
                      std::size_t words, adc_type* out_begin, adc_type* out_end);
std::size_t decodePod(std::size_t width, reg_type bit_count, DataVec const& code,
                      adc_type* out_begin, adc_type* out_end);
// Trusts the caller that ceil(bit_count / 64) words are readable.
std::size_t decodePod(std::size_t width, reg_type bit_count, reg_type const* first_word,
                      adc_type* out_begin, adc_type* out_end);

std::size_t decodeSubexp0(std::size_t width, reg_type bit_count, reg_type const* first_word,
                          std::size_t words, adc_type* out_begin, adc_type* out_end);
std::size_t decodeSubexp0(std::size_t width, reg_type bit_count, DataVec const& code,
                          adc_type* out_begin, adc_type* out_end);
std::size_t decodeSubexp0(std::size_t width, reg_type bit_count, reg_type const* first_word,
                          adc_type* out_begin, adc_type* out_end);

std::size_t decodeSubexp1(std::size_t width, reg_type bit_count, reg_type const* first_word,
                          std::size_t words, adc_type* out_begin, adc_type* out_end);
std::size_t decodeSubexp1(std::size_t width, reg_type bit_count, DataVec const& code,
                          adc_type* out_begin, adc_type* out_end);
std::size_t decodeSubexp1(std::size_t width, reg_type bit_count, reg_type const* first_word,
                          adc_type* out_begin, adc_type* out_end);

// The most samples that the bit_count bits of `code`, of any of the three
// families, can hold: the bits after the header word at the family's
// shortest code, or at the width of a stored code; nullopt for a stored code
// of width 0, which spends no bits on a sample. Reads the header word only
// and never throws (see Decoder::maxSamples).
std::optional<std::uint64_t> maxExpSamples(reg_type bit_count, DataVec const& code);

// Decodes a code of any of the three families, as decodePod.
std::size_t decodeExp(reg_type bit_count, reg_type const* first_word, std::size_t words,
                      adc_type* out_begin, adc_type* out_end);

}  // namespace kt30

#endif
