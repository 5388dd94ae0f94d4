/*
 * Measures one codec on a data set's coded records: exactness, size, then encoding and decoding
 * speed. Each record has one Encoded and one output buffer that all passes share, and the untimed
 * first pass lets the codec size them before the clock runs. A standard exception ends the
 * measurement and is reported in the result instead of reaching the caller.
 */
#include "Measure.h"

#include <algorithm>
#include <exception>

namespace quarlen::bench {
namespace {

SampleSpan spanOf(Record const& r) { return {r.data(), r.data() + r.size()}; }

// `encoded` must already hold an entry for each record; it is indexed, not grown.
void encodeAll(Codec& codec, std::vector<Record> const& records, std::vector<Encoded>& encoded) {
  for (std::size_t i = 0; i < records.size(); ++i) codec.encode(spanOf(records[i]), encoded[i]);
}

void decodeAll(Codec& codec, std::vector<Encoded> const& encoded, std::vector<Record>& decoded) {
  for (std::size_t i = 0; i < encoded.size(); ++i)
    codec.decode(encoded[i], decoded[i].data(), decoded[i].data() + decoded[i].size());
}

// Decodes into buffers filled with a pattern first, so that samples a
// decoder leaves unwritten can't pass for right ones.
bool decodesExactly(Codec& codec, std::vector<Encoded> const& encoded, std::vector<Record>& decoded,
                    std::vector<Record> const& original) {
  for (Record& r : decoded) std::fill(r.begin(), r.end(), std::uint16_t{0xA5A5});
  decodeAll(codec, encoded, decoded);
  return decoded == original;
}

}  // namespace

CodecResult measureCodec(Codec& codec, DataSet const& set, TimingPolicy const& policy) {
  CodecResult result;
  result.codec = codec.name();
  std::vector<Encoded> encoded(set.coded.size());
  std::vector<Record> decoded;
  decoded.reserve(set.coded.size());
  // Decoders take the record's length from the output buffer, so each buffer needs its original's
  // size.
  for (Record const& r : set.coded) decoded.emplace_back(r.size());

  try {
    encodeAll(codec, set.coded, encoded);
    result.lossless = decodesExactly(codec, encoded, decoded, set.coded);

    std::uint64_t stored_bits = 0;
    for (Encoded const& e : encoded) stored_bits += e.stored_bits;
    double const samples = static_cast<double>(set.codedSamples());
    // Speeds refer to the raw samples at two bytes each, not to the code: 3 million samples count
    // as 6 MB.
    double const megabytes = 2 * samples / 1e6;
    // Uses stored rather than code bits, so padding counts: 6400 stored bits for 1000 samples give
    // 6.4.
    result.bits_per_sample = samples > 0 ? static_cast<double>(stored_bits) / samples : 0;
    result.encode_mb_per_s = megabytes / bestSecondsPerPass([&] { encodeAll(codec, set.coded, encoded); }, policy);
    result.decode_mb_per_s = megabytes / bestSecondsPerPass([&] { decodeAll(codec, encoded, decoded); }, policy);
    // Coders and buffers were reused many times over: the code of the last
    // pass must still decode exactly.
    result.lossless = decodesExactly(codec, encoded, decoded, set.coded) && result.lossless;
  } catch (std::exception const& e) {
    // Overrides an earlier successful check. Figures computed before the exception stay in the
    // result, so error has to be looked at first.
    result.lossless = false;
    result.error = e.what();
  }
  return result;
}

}  // namespace quarlen::bench
