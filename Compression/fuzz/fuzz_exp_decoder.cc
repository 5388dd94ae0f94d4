// The exponential-code decoders on arbitrary code, and rleAndCompress round
// trips of arbitrary samples.
#include "Compression/ExpDecode.h"
#include "Compression/ExpEncode.h"
#include "Compression/Encoder.h"
#include "FuzzInput.h"
#include "cetlib_except/exception.h"

#include <cstdlib>

using namespace kt30;

// One running number names both kinds of seed: each length gives three decode inputs and then a
// round trip, so decode_2 is followed by round_trip_3 and decode_4.
void kt30::fuzz::writeSeeds(char const* dir)
{
  int k = 0;
  ExpFamily const families[] = {ExpFamily::Pod, ExpFamily::Subexp0, ExpFamily::Subexp1};
  for (std::size_t n : {3, 100, 600}) {
    std::vector<adc_type> const x = seedSamples(n, static_cast<unsigned>(n));
    for (unsigned options = 0; options < 3; ++options) {
      DataVec code(maxCodeWords(n));
      reg_type const bits = rleAndCompress(families[options], x.data(), x.data() + n, code.data(), code.size());
      code.resize((bits + 63) / 64);
      // The options value indexes families here and is taken modulo 3 by the fuzz target, so both
      // arrays and its switch must keep the same order.
      writeSeed(dir, "decode_" + std::to_string(k++), decodeInput(options, n, code));
    }
    writeSeed(dir, "round_trip_" + std::to_string(k++), roundTripInput(0, x));
  }
}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
  fuzz::Input const in = fuzz::split(data, size);
  ExpFamily const families[] = {ExpFamily::Pod, ExpFamily::Subexp0, ExpFamily::Subexp1};
  ExpFamily const family = families[in.options % 3];
  if (in.round_trip) {
    std::vector<adc_type> const& x = in.values;
    DataVec code(maxCodeWords(x.size()));
    reg_type const bits = rleAndCompress(family, x.data(), x.data() + x.size(), code.data(), code.size());
    code.resize((bits + 63) / 64);
    std::vector<adc_type> back(x.size());
    // No try block surrounds this call, so a cet::exception on a code that was just encoded ends
    // the process as a finding. The family comes from the code's first word, not from the options.
    decodeExp(bits, code.data(), code.size(), back.data(), back.data() + back.size());
    if (back != x) std::abort();
    // The bound a caller allocates by never falls short of what a code holds.
    if (auto const bound = maxExpSamples(bits, code); bound && *bound < x.size()) std::abort();
    return 0;
  }
  // The sample count, at most 65535, comes from the input and need not agree with the code.
  std::vector<adc_type> out(in.samples);
  reg_type const bits = fuzz::bitCount(in);
  try {
    switch (in.options % 3) {
    case 0: decodePod(12, bits, in.words, out.data(), out.data() + out.size()); break;
    case 1: decodeSubexp0(12, bits, in.words, out.data(), out.data() + out.size()); break;
    default: decodeSubexp1(12, bits, in.words, out.data(), out.data() + out.size()); break;
    }
  } catch (cet::exception const&) {
    // Refusing arbitrary code is a valid outcome; an exception of another type still escapes.
    return 0;
  }
  // Reached only after a successful decode, so the code did hold out.size() samples and a smaller
  // bound is wrong.
  if (auto const bound = maxExpSamples(bits, in.words); bound && *bound < out.size()) std::abort();
  return 0;
}
