// Codes kept on disk stay readable and the coders keep making them bit for
// bit: stored fixtures of every code family, for the ADC widths of the V1720
// and the V1724, are decoded to their samples and the samples coded again to
// exactly the stored words. Every code is decoded by each build of the
// decode loop, the one this machine picks and the one for any x86-64.
//
// The fixtures in fixtures/ were written by this test (run it with
// QUARLEN_WRITE_CODE_FIXTURES set to a directory). They are never to be
// rewritten to make the test pass: a difference means the coders' output
// changed.
//
// Per board model, "<model>.codes" holds the records and their codes, and
// "<model>-plain.table", "<model>-diffs.table" and "<model>-long.table" the
// table files the table codes use. The codes file is little-endian: the
// eight bytes "QLCODES1", a 32-bit record count, and per record a 32-bit
// sample count, the 16-bit samples, then per family (in kFamilies' order) a
// 64-bit bit count, a 32-bit word count and the 64-bit words.
#include "Compression/Decoder.h"
#include "Compression/Encoder.h"
#include "Compression/ExpDecode.h"
#include "Compression/ExpEncode.h"
#include "Compression/SymTable.h"
#include "Compression/src/StreamDecode.h"
#include "TestData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using namespace kt30;
using kt30::test::Samples;

namespace {

struct Model {
  char const* name;
  unsigned bits;
};

Model const kModels[] = {{"V1720", 12}, {"V1724", 14}};

void PrintTo(Model const& m, std::ostream* os) { *os << m.name; }

// The code tables of a model, as the table codes use them.
struct Tables {
  SymTable plain, diffs, long_codes;
};

struct Coded {
  reg_type bits = 0;
  DataVec words;
};

// One code family, with the coder and the decoders that must accept its codes.
struct Family {
  char const* name;
  Coded (*encode)(Tables const&, Samples const&);
  void (*decode)(Tables const&, Coded const&, adc_type*, adc_type*);
};

Coded finish(DataVec words, reg_type bits)
{
  words.resize((bits + 63) / 64);
  return Coded{bits, std::move(words)};
}

Coded tableEncode(SymTable const& t, bool diffs, Samples const& s)
{
  DataVec out(test::callerWords(s.size()));
  reg_type const bits = Encoder(t, diffs)(s.data(), s.data() + s.size(), out);
  return finish(std::move(out), bits);
}

Coded expEncode(ExpFamily f, Samples const& s)
{
  DataVec out(test::callerWords(s.size()));
  reg_type const bits = rleAndCompress(f, s.data(), s.data() + s.size(), out.data(), out.size());
  return finish(std::move(out), bits);
}

Family const kFamilies[] = {
  {"table plain", [](Tables const& t, Samples const& s) { return tableEncode(t.plain, false, s); },
   [](Tables const& t, Coded const& c, adc_type* b, adc_type* e) { Decoder(t.plain)(c.bits, c.words, b, e, false); }},
  {"table diffs", [](Tables const& t, Samples const& s) { return tableEncode(t.diffs, true, s); },
   [](Tables const& t, Coded const& c, adc_type* b, adc_type* e) { Decoder(t.diffs)(c.bits, c.words, b, e, true); }},
  {"table long codes", [](Tables const& t, Samples const& s) { return tableEncode(t.long_codes, false, s); },
   [](Tables const& t, Coded const& c, adc_type* b, adc_type* e) {
     Decoder(t.long_codes)(c.bits, c.words, b, e, false);
   }},
  {"pod", [](Tables const&, Samples const& s) { return expEncode(ExpFamily::Pod, s); },
   [](Tables const&, Coded const& c, adc_type* b, adc_type* e) { decodePod(0, c.bits, c.words, b, e); }},
  {"subexp0", [](Tables const&, Samples const& s) { return expEncode(ExpFamily::Subexp0, s); },
   [](Tables const&, Coded const& c, adc_type* b, adc_type* e) { decodeSubexp0(0, c.bits, c.words, b, e); }},
  {"subexp1", [](Tables const&, Samples const& s) { return expEncode(ExpFamily::Subexp1, s); },
   [](Tables const&, Coded const& c, adc_type* b, adc_type* e) { decodeSubexp1(0, c.bits, c.words, b, e); }},
};
constexpr std::size_t kFamilyCount = std::size(kFamilies);

struct Record {
  Samples samples;
  Coded codes[kFamilyCount];
};

std::string fixtureDir() { return QUARLEN_CODE_FIXTURE_DIR; }

// --- Making the fixtures -------------------------------------------------

// The waveforms' baseline, around which the long-code table has its codes.
adc_type baseline(unsigned bits) { return test::noisyWaveform(1, bits, 0.0)[0]; }

// Records that reach every path of the coders: one and four streams and the
// sizes around the switch, empty and one-sample records, escapes, long
// codes, pod escapes, quiet and noisy records (other pod parameters), and
// records that only the stored form holds.
std::vector<Samples> makeRecords(unsigned bits)
{
  adc_type const top = static_cast<adc_type>((1u << bits) - 1);
  std::vector<Samples> r;
  r.push_back(test::noisyWaveform(2000, bits, 2.5, 11));
  r.push_back(test::noisyWaveform(3000, bits, 9.0, 12));
  r.push_back(test::noisyWaveform(1001, bits, 0.4, 13));
  r.push_back(test::noisyWaveform(1500, bits, 60.0, 14));
  for (std::size_t n : {0, 1, 3, 200, 255, 256, 257})
    r.push_back(test::noisyWaveform(n, bits, 2.5, 20 + static_cast<unsigned>(n)));
  r.push_back(Samples(300, 0));
  Samples swing(500);
  for (std::size_t i = 0; i < swing.size(); ++i) swing[i] = i % 7 < 3 ? top : 0;
  r.push_back(swing);
  r.push_back(test::uniformRandom(600, 31));
  Samples narrow = test::uniformRandom(400, 32);
  for (adc_type& v : narrow) v &= top;
  r.push_back(narrow);
  // Mostly the long-code table's one-bit symbol, and among it every symbol
  // of the table (codes up to 30 bits, past both lookup levels) and symbols
  // without an entry: short enough to be coded, in four streams and in one.
  for (std::size_t n : {1200, 120}) {
    Samples mixed(n, static_cast<adc_type>(baseline(bits) - 15));
    for (std::size_t i = 0; i < n; i += 8) {
      int const d = static_cast<int>(i / 8 % 33) - 16;  // -16 to 16: all 31 codes and two escapes
      mixed[i] = static_cast<adc_type>(baseline(bits) + (d == 16 ? 400 : d));
    }
    r.push_back(mixed);
  }
  return r;
}

Tables makeTables(unsigned bits)
{
  Samples const training = test::noisyWaveform(20000, bits, 2.5, 5);
  Histogram plain, diffs;
  addToHistogram(training.data(), training.data() + training.size(), false, plain);
  addToHistogram(training.data(), training.data() + training.size(), true, diffs);
  // Counts 1, 1, 2, 4, ... around the baseline give codes of 1 to 30 bits.
  Histogram doubling(65536, 0);
  adc_type const centre = baseline(bits);
  std::uint64_t count = 1;
  for (int k = 15; k >= -15; --k) {
    doubling[static_cast<adc_type>(centre + (k % 2 ? k : -k))] = count;
    if (k != 15) count *= 2;
  }
  return Tables{buildTable(plain, 20), buildTable(diffs, 20), buildTable(doubling, 32)};
}

template <class T>
void put(std::ostream& out, T v)
{
  unsigned char b[sizeof(T)];
  for (std::size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
  out.write(reinterpret_cast<char const*>(b), sizeof b);
}

void writeFixtures(std::string const& dir, Model const& m)
{
  Tables const t = makeTables(m.bits);
  std::string const base = dir + "/" + m.name;
  writeTable(base + "-plain.table", t.plain);
  writeTable(base + "-diffs.table", t.diffs);
  writeTable(base + "-long.table", t.long_codes);
  std::ofstream out(base + ".codes", std::ios::binary | std::ios::trunc);
  std::vector<Samples> const records = makeRecords(m.bits);
  out.write("QLCODES1", 8);
  put<std::uint32_t>(out, static_cast<std::uint32_t>(records.size()));
  for (Samples const& s : records) {
    put<std::uint32_t>(out, static_cast<std::uint32_t>(s.size()));
    for (adc_type v : s) put<std::uint16_t>(out, v);
    for (Family const& f : kFamilies) {
      Coded const c = f.encode(t, s);
      put<std::uint64_t>(out, c.bits);
      put<std::uint32_t>(out, static_cast<std::uint32_t>(c.words.size()));
      for (reg_type w : c.words) put<std::uint64_t>(out, w);
    }
  }
  ASSERT_TRUE(out.flush()) << base << ".codes";
}

// --- Reading them --------------------------------------------------------

class Reader {
public:
  explicit Reader(std::string const& path) : path_(path)
  {
    std::ifstream in(path, std::ios::binary);
    bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  template <class T>
  T get()
  {
    if (pos_ + sizeof(T) > bytes_.size()) throw std::runtime_error(path_ + " ends early");
    T v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
      v |= static_cast<T>(static_cast<T>(static_cast<unsigned char>(bytes_[pos_++])) << (8 * i));
    return v;
  }

  bool startsWith(std::string const& magic)
  {
    if (bytes_.compare(0, magic.size(), magic) != 0) return false;
    pos_ = magic.size();
    return true;
  }
  bool atEnd() const { return pos_ == bytes_.size(); }

private:
  std::string path_;
  std::string bytes_;
  std::size_t pos_ = 0;
};

std::vector<Record> readRecords(std::string const& path)
{
  Reader r(path);
  if (!r.startsWith("QLCODES1")) throw std::runtime_error(path + " is no codes fixture");
  std::vector<Record> records(r.get<std::uint32_t>());
  for (Record& rec : records) {
    rec.samples.resize(r.get<std::uint32_t>());
    for (adc_type& v : rec.samples) v = r.get<std::uint16_t>();
    for (Coded& c : rec.codes) {
      c.bits = r.get<std::uint64_t>();
      c.words.resize(r.get<std::uint32_t>());
      for (reg_type& w : c.words) w = r.get<std::uint64_t>();
    }
  }
  if (!r.atEnd()) throw std::runtime_error(path + " has bytes after its last record");
  return records;
}

Tables readTables(std::string const& base)
{
  Tables t;
  readTable(base + "-plain.table", t.plain, 0);
  readTable(base + "-diffs.table", t.diffs, 0);
  readTable(base + "-long.table", t.long_codes, 0);
  return t;
}

std::pair<detail::DecodeLoop, char const*> const kDecodeLoops[] = {
  {detail::DecodeLoop::Best, "decode loop of this machine"},
  {detail::DecodeLoop::AnyX86_64, "decode loop for any x86-64"}};

class StoredCode : public ::testing::TestWithParam<Model> {};

}  // namespace

TEST_P(StoredCode, DecodesToItsSamplesAndIsCodedAgainBitForBit)
{
  Model const m = GetParam();
  if (char const* dir = std::getenv("QUARLEN_WRITE_CODE_FIXTURES")) {
    writeFixtures(dir, m);
    GTEST_SKIP() << "fixtures written to " << dir;
  }
  std::string const base = fixtureDir() + "/" + m.name;
  Tables const t = readTables(base);
  std::vector<Record> const records = readRecords(base + ".codes");
  ASSERT_FALSE(records.empty());
  for (std::size_t i = 0; i < records.size(); ++i) {
    Samples const& s = records[i].samples;
    for (std::size_t f = 0; f < kFamilyCount; ++f) {
      SCOPED_TRACE(std::string(kFamilies[f].name) + ", record " + std::to_string(i) + " of " +
                   std::to_string(s.size()) + " samples");
      Coded const& stored = records[i].codes[f];
      for (auto [loop, loop_name] : kDecodeLoops) {
        SCOPED_TRACE(loop_name);
        detail::ScopedDecodeLoop const use(loop);
        Samples decoded(s.size(), 0xA5A5);
        EXPECT_NO_THROW(kFamilies[f].decode(t, stored, decoded.data(), decoded.data() + decoded.size()));
        EXPECT_EQ(decoded, s);
      }
      Coded const again = kFamilies[f].encode(t, s);
      EXPECT_EQ(again.bits, stored.bits);
      EXPECT_EQ(again.words, stored.words);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BoardModels, StoredCode, ::testing::ValuesIn(kModels),
                         [](::testing::TestParamInfo<Model> const& info) { return std::string(info.param.name); });
