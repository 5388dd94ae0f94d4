// Every decoder against damaged or mismatched code: truncation, single bit
// flips, a wrong sample count, a bit count beyond the words. Each must throw;
// run under AddressSanitizer this also shows that none reads or writes
// outside the exact-sized code and output buffers.
#include "Compression/Decoder.h"
#include "Compression/Encoder.h"
#include "Compression/ExpDecode.h"
#include "Compression/ExpEncode.h"
#include "TestData.h"
#include "cetlib_except/exception.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kt30;
using kt30::test::Samples;

namespace {

// Puts the table coder and the three exponential families behind one pair of function types, so
// that the same damage can be applied to each of them. coders() builds the encode and decode pairs
// and inputs() the samples; the first test encodes every input with every coder, checks that the
// intact code decodes, then alters the code, its bit count or the sample count and expects
// throwsOn to report an exception. The second test gives valid code to a decoder with the wrong
// settings and looks for the reason in the message.
typedef std::function<reg_type(Samples const&, DataVec&)> EncodeFn;
typedef std::function<void(reg_type, DataVec const&, adc_type*, adc_type*)> DecodeFn;

struct Coder {
  std::string name;
  EncodeFn encode;
  DecodeFn decode;
};

// The training waveform has another seed than the inputs, and the uniform input spans all 16 bits,
// so the table also meets values it was not trained on.
SymTable trained(bool diffs)
{
  Histogram h;
  Samples const s = test::noisyWaveform(20000, 12, 3.0, 5);
  addToHistogram(s.data(), s.data() + s.size(), diffs, h);
  return buildTable(h, 20);
}

std::vector<Coder> coders()
{
  std::vector<Coder> all;
  for (bool diffs : {false, true}) {
    auto table = trained(diffs);
    // Shared pointers let the closures be copied, as std::function requires, and keep the coder
    // alive after this loop and function end.
    auto enc = std::make_shared<Encoder>(table, diffs);
    auto dec = std::make_shared<Decoder>(table);
    all.push_back({diffs ? "table_diffs" : "table_plain",
                   [enc](Samples const& s, DataVec& out) { return (*enc)(s.data(), s.data() + s.size(), out); },
                   [dec, diffs](reg_type bits, DataVec const& code, adc_type* b, adc_type* e) {
                     (*dec)(bits, code, b, e, diffs);
                   }});
  }
  struct Exp {
    char const* name;
    Func f;
    std::size_t (*decode)(std::size_t, reg_type, DataVec const&, adc_type*, adc_type*);
  } const exps[] = {{"pod", pod, decodePod}, {"subexp0", subexp<0>, decodeSubexp0},
                    {"subexp1", subexp<1>, decodeSubexp1}};
  for (Exp const& x : exps) {
    SymTable table;
    generateTable(x.f, table, 50);
    // The function pointer is copied out because x refers to the local array exps, which is gone
    // when the closure runs.
    auto decode = x.decode;
    all.push_back({x.name,
                   [table](Samples const& s, DataVec& out) {
                     return rleAndCompress(12, s.data(), s.data() + s.size(), out, table, 0);
                   },
                   [decode](reg_type bits, DataVec const& code, adc_type* b, adc_type* e) {
                     decode(12, bits, code, b, e);
                   }});
  }
  return all;
}

// Inputs that give each mode: coded with one stream, coded with four, stored.
std::vector<Samples> inputs()
{
  return {test::noisyWaveform(200, 12, 3.0, 8), test::noisyWaveform(600, 12, 3.0, 9),
          test::uniformRandom(150)};
}

// Only cet::exception counts as a refusal; another exception type escapes and fails the test. The
// output has exactly n elements, so a write past the end leaves the allocation.
bool throwsOn(Coder const& c, reg_type bits, DataVec const& code, std::size_t n)
{
  std::vector<adc_type> out(n);
  try {
    c.decode(bits, code, out.data(), out.data() + n);
  } catch (cet::exception const&) {
    return true;
  }
  return false;
}

}  // namespace

TEST(Damage, EveryDecoderRefusesDamagedCode)
{
  for (Coder const& c : coders()) {
    for (Samples const& s : inputs()) {
      SCOPED_TRACE(c.name + " " + std::to_string(s.size()));
      DataVec code(test::callerWords(s.size()));
      reg_type const bits = c.encode(s, code);
      // Trims the generous buffer to the words in use, for example 130 bits to (130 + 63) / 64 = 3
      // words, so that a read past the code also leaves the allocation.
      code.resize((bits + 63) / 64);
      // Without this check a decoder that throws on everything would pass all the expectations
      // below.
      ASSERT_FALSE(throwsOn(c, bits, code, s.size()));

      // Truncated: fewer bits, and fewer words when they are gone.
      for (reg_type cut : {reg_type{1}, reg_type{7}, reg_type{64}, bits / 2, bits - 1}) {
        // The word count follows the reduced bit count: 185 bits cut by 64 leave 121 bits in 2
        // words. The last cut leaves a single bit.
        DataVec shorter(code.begin(), code.begin() + static_cast<long>((bits - cut + 63) / 64));
        EXPECT_TRUE(throwsOn(c, bits - cut, shorter, s.size())) << "cut " << cut;
      }
      // One flipped bit anywhere in the code: the header word's bits, then
      // the stream's, first bit first (the top bit of each byte).
      for (reg_type bit = 0; bit < bits; ++bit) {
        DataVec flipped = code;
        // The stream runs through the bytes from the low end of the word, each from its top bit:
        // bit 64 maps to position 7, bit 71 to 0 and bit 72 to 15.
        unsigned const in_word = bit < 64 ? bit : (bit % 64) / 8 * 8 + 7 - bit % 8;
        flipped[bit / 64] ^= reg_type{1} << in_word;
        EXPECT_TRUE(throwsOn(c, bits, flipped, s.size())) << "bit " << bit;
      }
      // Another number of samples.
      EXPECT_TRUE(throwsOn(c, bits, code, s.size() - 1));
      EXPECT_TRUE(throwsOn(c, bits, code, s.size() + 1));
      EXPECT_TRUE(throwsOn(c, bits, code, 0));
      // A bit count beyond the words, and a lengthened code.
      EXPECT_TRUE(throwsOn(c, bits + 64, code, s.size()));
      DataVec longer = code;
      // With a spare word the extra bit does lie inside the buffer, so the decoder has to notice
      // it from the code itself, not from the buffer's size.
      longer.push_back(0);
      EXPECT_TRUE(throwsOn(c, bits + 1, longer, s.size()));
    }
  }
}

TEST(Damage, MismatchedSettingsAreNamed)
{
  Samples const s = test::noisyWaveform(300, 12, 3.0);
  SymTable const t = trained(false);
  DataVec code(test::callerWords(s.size()));
  reg_type const bits = Encoder(t, false)(s.data(), s.data() + s.size(), code);
  Samples out(s.size());
  // Both returns must have the same type for the lambda's deduced result, hence the explicit
  // std::string.
  auto message = [&](auto&& f) {
    try {
      f();
    } catch (cet::exception const& e) {
      return e.explain_self();
    }
    return std::string("no exception");
  };
  EXPECT_NE(message([&] { Decoder{t}(bits, code, out.data(), out.data() + out.size(), true); })
              .find("difference mode"),
            std::string::npos);
  // The difference mode agrees here, so only the table is wrong.
  EXPECT_NE(message([&] { Decoder{trained(true)}(bits, code, out.data(), out.data() + out.size(), false); })
              .find("another code table"),
            std::string::npos);
  EXPECT_NE(message([&] { decodePod(12, bits, code, out.data(), out.data() + out.size()); })
              .find("no exponential-family code"),
            std::string::npos);
  SymTable pod_table;
  generateTable(pod, pod_table, 50);
  DataVec pod_code(test::callerWords(s.size()));
  reg_type const pod_bits = rleAndCompress(12, s.data(), s.data() + s.size(), pod_code, pod_table, 0);
  EXPECT_NE(message([&] { decodeSubexp1(12, pod_bits, pod_code, out.data(), out.data() + out.size()); })
              .find("of family pod, not subexp1"),
            std::string::npos);
  // The reverse of the decodePod case above: exponential code given to the table decoder.
  EXPECT_NE(message([&] { Decoder{t}(pod_bits, pod_code, out.data(), out.data() + out.size(), false); })
              .find("not made by the table Encoder"),
            std::string::npos);
}
