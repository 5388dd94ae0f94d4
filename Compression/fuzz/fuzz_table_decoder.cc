// The table-code Decoder on arbitrary code, and Encoder/Decoder round trips
// of arbitrary samples, with a trained table and a sparse one.
#include "Compression/Decoder.h"
#include "Compression/Encoder.h"
#include "Compression/SymTable.h"
#include "FuzzInput.h"
#include "cetlib_except/exception.h"

#include <cstdlib>

using namespace kt30;

namespace {

// One table serves both modes: its counts peak around 2000 for plain samples and around 0 for
// differences. Symbols outside the two peaks have no entry and go through the escape.
SymTable trainedTable()
{
  Histogram h(0x10000, 0);
  for (int d = -40; d <= 40; ++d) h[static_cast<std::uint16_t>(2000 + d)] = 1 + 100000 / (1 + d * d);
  // The cast wraps negative differences modulo 2^16, as the encoder does, so d = -1 counts symbol
  // 65535.
  for (int d = -40; d <= 40; ++d) h[static_cast<std::uint16_t>(d)] += 1 + 50000 / (1 + d * d);
  return buildTable(h, 14);
}

// Codes of every length up to 32 bits: the decoder's second level and its
// search for the longest codes.
SymTable longCodeTable()
{
  Histogram h(0x10000, 0);
  // Counts halve from 2^40 down to 2, so each rarer symbol tends to cost one more bit until the
  // 32-bit limit flattens the end of the chain.
  for (unsigned k = 0; k < 40; ++k) h[static_cast<std::uint16_t>(2000 + k)] = std::uint64_t{1} << (40 - k);
  return buildTable(h, 32);
}

// Each decoder is built from the same table as its encoders. An Encoder fixes its mode when built
// while a Decoder takes it per call, so dense serves both plain and diffs. The sparse table holds
// only the codes 00 and 01, which leaves codes starting with a one bit unassigned and gives it no
// escape entry.
struct Coders {
  Encoder plain, diffs, sparse_plain, long_plain;
  Decoder dense, sparse, long_codes;
  Coders()
    : plain(trainedTable(), false)
    , diffs(trainedTable(), true)
    , sparse_plain(SymTable{{0, 0, 2}, {1, 1, 2}}, false)
    , long_plain(longCodeTable(), false)
    , dense(trainedTable())
    , sparse(SymTable{{0, 0, 2}, {1, 1, 2}})
    , long_codes(longCodeTable())
  {
  }
};

}  // namespace

void kt30::fuzz::writeSeeds(char const* dir)
{
  Coders const coders;
  int k = 0;
  for (std::size_t n : {3, 100, 600}) {
    std::vector<adc_type> const x = seedSamples(n, static_cast<unsigned>(n));
    // These values are the option bits the fuzz target tests: 1 for differences, 2 for the sparse
    // table, 4 for the long codes.
    for (unsigned options : {0u, 1u, 2u, 4u}) {
      Encoder const& enc = options == 4   ? coders.long_plain
                           : options == 2 ? coders.sparse_plain
                           : options == 1 ? coders.diffs
                                          : coders.plain;
      DataVec code(maxCodeWords(n));
      reg_type const bits = enc(x.data(), x.data() + n, code);
      code.resize((bits + 63) / 64);
      writeSeed(dir, "decode_" + std::to_string(k++), decodeInput(options, n, code));
    }
    writeSeed(dir, "round_trip_" + std::to_string(k++), roundTripInput(1, x));
  }
}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
  // Built on the first input and reused, since making the tables for every input would slow the
  // fuzzing.
  static Coders const coders;
  fuzz::Input const in = fuzz::split(data, size);
  bool const use_diffs = in.options & 1;
  bool const use_sparse = in.options & 2;
  bool const use_long = in.options & 4;
  // The long table wins over the sparse one, so options 6 picks long_codes; the encoder choice
  // below must keep this order.
  Decoder const& dec = use_long ? coders.long_codes : use_sparse ? coders.sparse : coders.dense;
  if (in.round_trip) {
    Encoder const& enc = use_long     ? coders.long_plain
                         : use_sparse ? coders.sparse_plain
                         : use_diffs  ? coders.diffs
                                      : coders.plain;
    // The sparse and long encoders were built without differences, so the decoder must be told the
    // same: options 3 round-trips with diffs false.
    bool const diffs = !use_sparse && !use_long && use_diffs;
    std::vector<adc_type> const& x = in.values;
    DataVec code(maxCodeWords(x.size()));
    reg_type const bits = enc(x.data(), x.data() + x.size(), code);
    code.resize((bits + 63) / 64);
    std::vector<adc_type> back(x.size());
    dec(bits, code, back.data(), back.data() + back.size(), diffs);
    if (back != x) std::abort();
    // The bound a caller allocates by never falls short of what a code holds.
    if (auto const bound = dec.maxSamples(bits, code); bound && *bound < x.size()) std::abort();
    return 0;
  }
  std::vector<adc_type> out(in.samples);
  reg_type const bits = fuzz::bitCount(in);
  try {
    // Here use_diffs is passed unmasked, so difference mode also runs with the sparse and long
    // tables.
    dec(bits, in.words, out.data(), out.data() + out.size(), use_diffs);
  } catch (cet::exception const&) {
    return 0;
  }
  if (auto const bound = dec.maxSamples(bits, in.words); bound && *bound < out.size()) std::abort();
  return 0;
}
