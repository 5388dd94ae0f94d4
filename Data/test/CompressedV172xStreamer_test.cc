// The stored form of the compressed product: a round trip keeps all eight
// fields, the registered streamer is the library's, and a truncated or
// corrupt record is refused with the framework's invalid-file error.

#include "Data/CompressedV172xStreamer.h"
#include "Data/test/DigitizerFragments.h"

#include "canvas/Persistency/Common/Streamer.h"
#include "canvas/Utilities/Exception.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

using kt30::CompressedV172x;
using namespace kt30::test;

namespace {

// Every field distinct, list lengths unequal, metadata words present also
// where the flag is clear: a stored form that drops or reorders anything
// shows up.
CompressedV172x oddProduct()
{
  // The five lists get lengths 3, 2, 4, 3 and 5, so a reader that reused one list's count for
  // another would lose its place in the record.
  CompressedV172x::V172xHeaderVec headers(3);
  CompressedV172x::V172xMetadataVec metadata(2);
  // One running value feeds both loops. The headers start at 0x12131415 and step by 0x11111111;
  // the metadata continue from the last header word in smaller steps, so no word repeats across
  // the two lists.
  std::uint32_t next = 0x01020304;
  for (auto& h : headers)
    for (auto& w : h.hp) w = next += 0x11111111;
  for (auto& m : metadata)
    for (auto& w : m.hp) w = next += 0x01010101;
  return CompressedV172x::fromParts(headers,
                                    metadata,
                                    {true, false, true, true},
                                    {{}, {0xFFFFFFFFFFFFFFFF}, {1, 2, 3}},
                                    {0, 64, 130, 7, 9},
                                    -5,
                                    14,
                                    CompressedV172x::AlgoSubexp0);
}

// Calls the library's writer directly, without the registry. The registration test compares the
// registered streamer's output with these bytes.
std::vector<std::uint8_t> stored(CompressedV172x const& p)
{
  std::vector<std::uint8_t> record;
  art::StreamWriter out(record);
  kt30::writeCompressedV172x(p, out);
  return record;
}

// A refusal leaves here as an exception, which expectRefused depends on. The check for leftover
// bytes must also happen within this call, as nothing here looks at the reader afterwards.
CompressedV172x readBack(std::vector<std::uint8_t> const& record)
{
  art::StreamReader in(record.data(), record.size());
  return kt30::readCompressedV172x(in);
}

// Fields are compared one at a time before the whole, so that a failure names the field. A failed
// size assertion returns from this helper only; the calling test goes on.
void expectSameFields(CompressedV172x const& a, CompressedV172x const& b)
{
  ASSERT_EQ(a.headers().size(), b.headers().size());
  // The sizes are known to be equal here, so the byte comparison stays inside both vectors. Empty
  // vectors are left out because their data() may be null, which memcmp does not allow even for
  // zero bytes.
  EXPECT_TRUE(a.headers().empty() ||
              sameBytes(a.headers().data(), b.headers().data(), a.headers().size() * sizeof a.headers()[0]));
  ASSERT_EQ(a.metadataRecords().size(), b.metadataRecords().size());
  EXPECT_TRUE(a.metadataRecords().empty() ||
              sameBytes(a.metadataRecords().data(),
                        b.metadataRecords().data(),
                        a.metadataRecords().size() * sizeof a.metadataRecords()[0]));
  EXPECT_EQ(a.metadataPresent(), b.metadataPresent());
  EXPECT_EQ(a.codeVectors(), b.codeVectors());
  EXPECT_EQ(a.bitCounts(), b.bitCounts());
  EXPECT_EQ(a.getBias(), b.getBias());
  EXPECT_EQ(a.getAdcBits(), b.getAdcBits());
  EXPECT_EQ(a.getAlgo(), b.getAlgo());
  EXPECT_TRUE(a == b);
}

TEST(CompressedV172xStreamer, RoundTripKeepsAllEightFields)
{
  std::vector<artdaq::Fragment> frags;
  frags.push_back(digitizerFragment({6, 0x08000000, 11, 0}, 3, {1, 2, 3, 4}));
  frags.push_back(digitizerFragment({4, 0x10000000, 12, 0}, 2));
  frags[1].setMetadata(patternedMetadata());
  CompressedV172x compressed(frags);
  compressed.setMetadata(12, CompressedV172x::AlgoPod, 3);
  // Two words go with a bit count of 70: the first word is full and 6 bits of the second are used.
  compressed.fragment(0) = {0x0123456789ABCDEF, 42};
  compressed.setFragmentBitCount(0, 70);

  // The default product covers zero counts, the second is built the usual way from fragments, and
  // oddProduct() adds list lengths that disagree with each other.
  for (CompressedV172x const& p : {CompressedV172x{}, compressed, oddProduct()}) {
    expectSameFields(readBack(stored(p)), p);
  }
}

TEST(CompressedV172xStreamer, IsRegisteredUnderItsFriendlyName)
{
  // Lookup by type and lookup by name must lead to the same entry, hence the pointer comparison
  // below.
  art::StreamerEntry const* entry = art::findStreamer(typeid(CompressedV172x));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->friendlyClassName, "kt30::CompressedV172x");
  EXPECT_EQ(art::findStreamerByName("kt30::CompressedV172x"), entry);

  CompressedV172x const original = oddProduct();
  // The wrapper takes ownership of a copy, which leaves `original` free to serve as the reference
  // for both the bytes and the product read back.
  art::Wrapper<CompressedV172x> const wrapped(std::make_unique<CompressedV172x>(original));
  std::vector<std::uint8_t> record;
  art::StreamWriter out(record);
  entry->write(wrapped, out);
  EXPECT_EQ(record, stored(original));

  art::StreamReader in(record.data(), record.size());
  std::unique_ptr<art::EDProduct> const back = entry->read(in);
  // `product` points into the object that `back` owns, so `back` has to live until the comparison
  // is done.
  CompressedV172x const* product = art::productAs<CompressedV172x>(*back);
  ASSERT_NE(product, nullptr);
  expectSameFields(*product, original);
}

// Only art::Exception is caught. Anything else, such as a std::bad_alloc from reserving room for a
// huge count, escapes and fails the test.
void expectRefused(std::vector<std::uint8_t> const& record, std::string const& why)
{
  try {
    readBack(record);
    ADD_FAILURE() << "accepted a record with " << why;
  } catch (art::Exception const& e) {
    EXPECT_EQ(e.categoryCode(), art::errors::InvalidFile) << why << ": " << e.what();
  }
}

TEST(CompressedV172xStreamer, TruncatedRecordIsRefusedAtEveryLength)
{
  std::vector<std::uint8_t> const full = stored(oddProduct());
  for (std::size_t n = 0; n != full.size(); ++n) {
    // Each prefix is copied into a vector of its own, so bytes beyond n are not there to be read
    // by mistake. The full length is left out because it is a valid record.
    expectRefused(std::vector<std::uint8_t>(full.begin(), full.begin() + n), std::to_string(n) + " bytes");
  }
}

// Offsets in the stored form of oddProduct().
constexpr std::size_t version_at = 0;
// The version takes the first 4 bytes. Each list then starts with an 8-byte count, followed by 16
// bytes per header, 32 per metadata record or 1 per flag. This puts the later offsets at 60, 132,
// 140, 144 and 152.
constexpr std::size_t header_count_at = 4;
constexpr std::size_t metadata_count_at = header_count_at + 8 + 3 * 16;
constexpr std::size_t flag_count_at = metadata_count_at + 8 + 2 * 32;
constexpr std::size_t first_flag_at = flag_count_at + 8;
constexpr std::size_t code_count_at = first_flag_at + 4;
constexpr std::size_t first_code_length_at = code_count_at + 8;

// Writes the lowest byte first: 1 << 60 becomes seven zero bytes and then 0x10. The caller must
// leave eight bytes of room at `at`.
void putU64(std::vector<std::uint8_t>& record, std::size_t at, std::uint64_t value)
{
  for (int i = 0; i != 8; ++i) record[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

TEST(CompressedV172xStreamer, CorruptRecordIsRefused)
{
  std::vector<std::uint8_t> const good = stored(oddProduct());
  ASSERT_EQ(good[first_flag_at], 1u);  // the offsets above hold
  struct Corruption {
    char const* what;
    std::size_t at;
    std::uint64_t value;
    // True replaces all eight bytes of a count; false replaces a single byte, as for the version
    // and the flags.
    bool u64;
  };
  // Several counts are chosen so that count times element size wraps in 64 bits: 2^60 headers of
  // 16 bytes, or 2^61 code words of 8 bytes, come to exactly 0. A size check that multiplies first
  // would let them pass.
  Corruption const cases[] = {
    {"an unknown version", version_at, 2, false},
    {"a flag of 2", first_flag_at + 1, 2, false},
    {"a huge header count", header_count_at, std::uint64_t{1} << 60, true},
    {"a header count one too high", header_count_at, 4, true},
    {"a huge metadata count", metadata_count_at, ~std::uint64_t{0}, true},
    {"a huge flag count", flag_count_at, ~std::uint64_t{0} / 2, true},
    {"a huge code vector count", code_count_at, std::uint64_t{1} << 62, true},
    {"a huge code length", first_code_length_at, std::uint64_t{1} << 61, true},
  };
  for (Corruption const& c : cases) {
    // Starting from a fresh copy keeps each case down to one corruption.
    std::vector<std::uint8_t> bad = good;
    if (c.u64) {
      putU64(bad, c.at, c.value);
    } else {
      bad[c.at] = static_cast<std::uint8_t>(c.value);
    }
    expectRefused(bad, c.what);
  }
  std::vector<std::uint8_t> trailing = good;
  trailing.push_back(0);
  expectRefused(trailing, "a trailing byte");
}

}  // namespace
