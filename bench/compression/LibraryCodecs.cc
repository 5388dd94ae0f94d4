/*
 * Puts the compression library's table and exponential coders behind the benchmark's Codec
 * interface. A shared base sizes the word buffer and turns bit counts into word counts, while its
 * two subclasses supply only the calls into the library. Tables are trained or generated while a
 * codec is constructed, so that work stays out of encode and decode. The same table builder also
 * gives the cost of the optimal prefix code for a histogram.
 */
#include "LibraryCodecs.h"

#include "Targets.h"

#include "Compression/Decoder.h"
#include "Compression/Encoder.h"
#include "Compression/ExpDecode.h"
#include "Compression/ExpEncode.h"
#include "Compression/SymTable.h"

namespace quarlen::bench {
namespace {

// The package's coders write 64-bit words into a vector that the compressor
// sizes to twice the fragment's payload (the digitizer header and the
// samples, in whole 64-bit words); the benchmark sizes it so once per record
// and reuses it, and a product keeps the code's whole words.
class WordCodec : public Codec {
public:
  using Codec::Codec;

  void encode(SampleSpan in, Encoded& out) final {
    // The 16 is the header's bytes and the 7 rounds up to whole words: 8192 samples give 2050
    // words, so the buffer gets 4100. It only grows, so after a longer record the code of a
    // shorter one is followed by old words, and code_bits alone tells where it ends.
    std::size_t const payload_words = (16 + 2 * in.size() + 7) / 8;
    if (out.words.size() < 2 * payload_words) out.words.resize(2 * payload_words);
    out.code_bits = code(in, out.words);
    out.stored_bits = 64 * codeWords(out.code_bits);
  }

  void decode(Encoded const& in, std::uint16_t* out, std::uint16_t* out_end) final {
    // The word count comes from code_bits, not from the buffer's size, which may take in words
    // that aren't part of this code.
    decodeWords(in.code_bits, in.words.data(), codeWords(in.code_bits), out, out_end);
  }

protected:
  // Rounds up: 0 bits take 0 words, 64 take 1 and 65 take 2.
  static std::size_t codeWords(std::uint64_t bits) { return static_cast<std::size_t>((bits + 63) / 64); }
  // Writes the code into `out`, which encode has already sized, and returns its length in bits.
  virtual std::uint64_t code(SampleSpan in, kt30::DataVec& out) = 0;
  virtual void decodeWords(std::uint64_t bits, std::uint64_t const* words, std::size_t n_words, std::uint16_t* out,
                           std::uint16_t* out_end) = 0;
};

class TableCodec final : public WordCodec {
public:
  // Delegates so that the encoder and the decoder are made from one trained table.
  TableCodec(std::vector<Record> const& training, bool use_diffs, unsigned max_code_length)
      : TableCodec(trainTable(training, use_diffs, max_code_length), use_diffs) {}

private:
  TableCodec(kt30::SymTable const& table, bool use_diffs)
      : WordCodec(use_diffs ? kTableDiffsCodec : kTableCodec), encode_(table, use_diffs), decode_(table),
        use_diffs_(use_diffs) {}

  std::uint64_t code(SampleSpan in, kt30::DataVec& out) override { return encode_(in.begin, in.end, out); }
  void decodeWords(std::uint64_t bits, std::uint64_t const* words, std::size_t n_words, std::uint16_t* out,
                   std::uint16_t* out_end) override {
    // The encoder got its mode at construction, but the decoder takes it with each call. The two
    // must agree, or differences would be read as samples.
    decode_(bits, words, n_words, out, out_end, use_diffs_);
  }

  kt30::Encoder encode_;
  kt30::Decoder decode_;
  bool use_diffs_;
};

// The exponential codes as the compressor module drives them: a table
// generated from the code function, rleAndCompress with the ADC width and
// bias 0, and the family's own decoder.
class ExpCodec final : public WordCodec {
public:
  using DecodeFn = std::size_t (*)(std::size_t, kt30::reg_type, kt30::reg_type const*, std::size_t, kt30::adc_type*,
                                   kt30::adc_type*);

  ExpCodec(std::string name, kt30::Func f, DecodeFn decode, unsigned width)
      : WordCodec(std::move(name)), decode_(decode), width_(width) {
    kt30::generateTable(f, table_, 50);
  }

private:
  std::uint64_t code(SampleSpan in, kt30::DataVec& out) override {
    return kt30::rleAndCompress(width_, in.begin, in.end, out, table_, 0);
  }
  void decodeWords(std::uint64_t bits, std::uint64_t const* words, std::size_t n_words, std::uint16_t* out,
                   std::uint16_t* out_end) override {
    decode_(width_, bits, words, n_words, out, out_end);
  }

  kt30::SymTable table_;
  DecodeFn decode_;
  unsigned width_;
};

}  // namespace

kt30::SymTable trainTable(std::vector<Record> const& training, bool use_diffs, unsigned max_code_length) {
  kt30::Histogram histogram(65536, 0);
  // Each record is added by its own call, so no difference is taken across the gap between two
  // records.
  for (Record const& r : training) kt30::addToHistogram(r.data(), r.data() + r.size(), use_diffs, histogram);
  return kt30::buildTable(histogram, max_code_length);
}

// Weights each code length by its symbol's count: counts 2, 1 and 1 with lengths 1, 2 and 2 give 6
// bits for 4 symbols, or 1.5. Table entries beyond the histogram's bins are skipped, and a
// histogram without counts gives 0 instead of a division by zero.
double optimalPrefixCodeBits(std::vector<std::uint64_t> const& histogram, unsigned max_code_length) {
  double bits = 0, symbols = 0;
  for (SymCode const& c : kt30::buildTable(histogram, max_code_length))
    if (c.symbol < histogram.size()) {
      bits += static_cast<double>(histogram[c.symbol]) * static_cast<double>(c.length);
      symbols += static_cast<double>(histogram[c.symbol]);
    }
  return symbols > 0 ? bits / symbols : 0;
}

std::vector<std::unique_ptr<Codec>> makeLibraryCodecs(DataSet const& set, unsigned max_code_length) {
  std::vector<std::unique_ptr<Codec>> codecs;
  codecs.push_back(std::make_unique<TableCodec>(set.training, false, max_code_length));
  codecs.push_back(std::make_unique<TableCodec>(set.training, true, max_code_length));
  struct Family {
    char const* name;
    kt30::Func code;
    ExpCodec::DecodeFn decode;
  };
  // Each code function must stay paired with the decoder of its own family, since ExpCodec takes
  // the two separately and can't tell a mismatch.
  for (Family const& f : {Family{kPodCodec, &kt30::pod, &kt30::decodePod},
                          Family{"subexp0", &kt30::subexp<0>, &kt30::decodeSubexp0},
                          Family{"subexp1", &kt30::subexp<1>, &kt30::decodeSubexp1}})
    codecs.push_back(std::make_unique<ExpCodec>(f.name, f.code, f.decode, set.sample_bits));
  return codecs;
}

}  // namespace quarlen::bench
