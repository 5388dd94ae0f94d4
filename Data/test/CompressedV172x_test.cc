// The compressed product: construction from an event's fragments, the
// header-only fragments it rebuilds, its accessors and the refusal of
// records that do not fit their fragments.

#include "Data/CompressedV172x.h"
#include "Data/test/DigitizerFragments.h"

#include "cetlib_except/exception.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

using kt30::CompressedV172x;
using kt30::V172xFragment;
using namespace kt30::test;

namespace {

// Three fragments of different sizes; the middle one carries metadata.
std::vector<artdaq::Fragment> mixedCollection()
{
  std::vector<artdaq::Fragment> frags;
  // The top five bits of the second header word are the board id, so 0x08000000 gives 1,
  // 0x10000000 gives 2 and 0xF8000000 gives 31. Each event_size counts 32-bit words and each
  // payload length 64-bit words: 6 words are 24 bytes, which fill 3 payload words and leave 2
  // words for four samples after the header.
  frags.push_back(digitizerFragment({6, 0x08000000, 11, 0xAAAA0001}, 3, {1, 2, 3, 4}));
  frags.push_back(digitizerFragment({8, 0x10000000, 12, 0xAAAA0002}, 4, {5, 6, 7, 8, 9, 10, 11, 12}));
  frags[1].setMetadata(patternedMetadata());
  // The smallest record that is accepted: event_size 4 is the header alone, with no samples. The
  // counter word has all bits set, so its upper eight bits test that they stay out of the 24-bit
  // event counter.
  frags.push_back(digitizerFragment({4, 0xF8000000, 0xFFFFFFFF, 0xAAAA0003}, 2));
  return frags;
}

TEST(CompressedV172x, CopiesHeadersAndMetadataOfEveryFragment)
{
  std::vector<artdaq::Fragment> const frags = mixedCollection();
  // Raw copies taken before construction let the loop below show that the constructor leaves its
  // input untouched.
  std::vector<artdaq::Fragment::RawWords> before;
  for (auto const& f : frags) before.push_back(f.raw());

  CompressedV172x const p(frags);
  ASSERT_EQ(p.size(), 3u);
  ASSERT_EQ(p.headers().size(), 3u);
  ASSERT_EQ(p.metadataRecords().size(), 3u);
  EXPECT_EQ(p.metadataPresent(), (std::vector<bool>{false, true, false}));
  for (std::size_t i = 0; i != frags.size(); ++i) {
    // Comparing all 16 bytes also covers the unused and reserved bits, which a field-by-field
    // check would miss.
    EXPECT_TRUE(sameBytes(p.headers()[i].hp, frags[i].dataBegin(), 16)) << i;
    EXPECT_TRUE(p.fragment(i).empty()) << i;
    EXPECT_EQ(p.fragmentBitCount(i), 0u) << i;
    EXPECT_EQ(frags[i].raw(), before[i]) << "input fragment " << i << " changed";
  }
  V172xFragment::metadata const md = patternedMetadata();
  EXPECT_TRUE(sameBytes(p.metadataRecords()[1].hp, &md, sizeof md));
}

TEST(CompressedV172x, EmptyCollectionGivesAnEmptyProduct)
{
  // The braces matter: with parentheses in their place the line would declare a function instead
  // of a product.
  CompressedV172x p(std::vector<artdaq::Fragment>{});
  EXPECT_EQ(p.size(), 0u);
  EXPECT_THROW(p.headerOnlyFrag(0), std::out_of_range);
  EXPECT_THROW(p.fragment(0), std::out_of_range);
  // The cast selects the const overload of fragment(), which a call on the non-const p would not
  // reach.
  EXPECT_THROW(static_cast<CompressedV172x const&>(p).fragment(0), std::out_of_range);
  EXPECT_THROW(p.fragmentBitCount(0), std::out_of_range);
  EXPECT_THROW(p.setFragmentBitCount(0, 1), std::out_of_range);
}

// An index past the end is std::out_of_range in the product's own words:
// the accessor, the index and the list, never the standard library's text.
TEST(CompressedV172x, IndicesPastTheEndThrow)
{
  CompressedV172x p(mixedCollection());
  EXPECT_NO_THROW(p.headerOnlyFrag(2));
  EXPECT_EQ(p.listMismatch(), "");
  // Returns the text of the std::out_of_range that the call throws, or a fixed text if it returns
  // normally; an exception of another type escapes and fails the test.
  auto const message = [](auto&& access) {
    try {
      access();
    }
    catch (std::out_of_range const& e) {
      return std::string{e.what()};
    }
    return std::string{"no exception"};
  };
  // The stored headers are looked up before the flags and the metadata records, so they are the
  // list named here.
  EXPECT_EQ(message([&] { p.headerOnlyFrag(3); }),
            "CompressedV172x::headerOnlyFrag: entry 3 is not below the 3 stored headers of the product");
  EXPECT_EQ(message([&] { p.fragment(3); }),
            "CompressedV172x::fragment: entry 3 is not below the 3 code vectors of the product");
  EXPECT_EQ(message([&] { p.fragmentBitCount(3); }),
            "CompressedV172x::fragmentBitCount: entry 3 is not below the 3 bit counts of the product");
  EXPECT_EQ(message([&] { p.setFragmentBitCount(3, 1); }),
            "CompressedV172x::setFragmentBitCount: entry 3 is not below the 3 bit counts of the product");

  // Lists of a damaged product: the flag of entry 1 is set, its record gone.
  CompressedV172x const damaged = CompressedV172x::fromParts(
    p.headers(), {p.metadataRecords()[0]}, p.metadataPresent(), p.codeVectors(), p.bitCounts(), 0, 12,
    CompressedV172x::AlgoPod);
  // Entry 1 passes the header and flag lookups, and its set flag then leads to the metadata list,
  // which has one record. Entry 0 would still be rebuilt, since its flag is clear and no record is
  // looked up.
  EXPECT_EQ(message([&] { damaged.headerOnlyFrag(1); }),
            "CompressedV172x::headerOnlyFrag: entry 1 is not below the 1 metadata records of the product");
  EXPECT_EQ(damaged.listMismatch(), "its per-fragment lists disagree: 3 stored headers, 1 metadata records, "
                                    "3 metadata flags, 3 code vectors, 3 bit counts");
}

TEST(CompressedV172x, HeaderOnlyFragmentRestoresIdentitiesFromTheHeader)
{
  std::vector<artdaq::Fragment> const frags = mixedCollection();
  CompressedV172x const p(frags);
  struct Expected {
    artdaq::Fragment::sequence_id_t seq;
    artdaq::Fragment::fragment_id_t fid;
  };
  // Sequence IDs come from the 24-bit event counter, so 0xFFFFFFFF in the header returns as
  // 0xFFFFFF; fragment IDs come from the board id.
  Expected const expected[] = {{11, 1}, {12, 2}, {0xFFFFFF, 31}};
  for (std::size_t i = 0; i != frags.size(); ++i) {
    artdaq::FragmentPtr const f = p.headerOnlyFrag(i);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->sequenceID(), expected[i].seq) << i;
    EXPECT_EQ(f->fragmentID(), expected[i].fid) << i;
    EXPECT_EQ(f->timestamp(), artdaq::Fragment::InvalidTimestamp) << i;
    // Two 64-bit words are the 16 header bytes; metadata is not counted, so entry 1 gives 2 as
    // well.
    ASSERT_EQ(f->dataSize(), 2u) << i;
    EXPECT_TRUE(sameBytes(f->dataBegin(), frags[i].dataBegin(), 16)) << i;
    EXPECT_EQ(f->hasMetadata(), i == 1) << i;
  }
  artdaq::FragmentPtr const with_md = p.headerOnlyFrag(1);
  V172xFragment::metadata const md = patternedMetadata();
  EXPECT_TRUE(sameBytes(with_md->metadata<V172xFragment::metadata>(), &md, sizeof md));
}

TEST(CompressedV172x, HeaderOnlyFragmentKeepsTheClaimedEventSize)
{
  std::vector<artdaq::Fragment> frags;
  // 500 payload words are 4000 bytes, exactly the 1000 words claimed, so the constructor accepts
  // the record.
  frags.push_back(digitizerFragment({1000, 0, 5, 0}, 500));
  artdaq::FragmentPtr const f = CompressedV172x(frags).headerOnlyFrag(0);
  EXPECT_EQ(f->dataSize(), 2u);
  // The rebuilt header claims more than its payload holds until a decoder enlarges it;
  // enlargeToRecord takes the final size from this field, so it must survive unchanged.
  EXPECT_EQ(V172xFragment(*f).event_size(), 1000u);
  EXPECT_EQ(f->sequenceID(), 5u);
}

TEST(CompressedV172x, ProductWideValuesAndCodeVectors)
{
  CompressedV172x p(mixedCollection());
  p.setMetadata(16, CompressedV172x::AlgoHuffman, 1);
  EXPECT_EQ(p.getAdcBits(), 16u);
  EXPECT_EQ(p.getAlgo(), CompressedV172x::AlgoHuffman);
  EXPECT_EQ(p.getBias(), 1);
  p.setMetadata(12, CompressedV172x::AlgoSubexp1, -3);
  EXPECT_EQ(p.getAdcBits(), 12u);
  EXPECT_EQ(p.getAlgo(), CompressedV172x::AlgoSubexp1);
  EXPECT_EQ(p.getBias(), -3);

  // 130 bits take three 64-bit words, two full ones and two bits in the third. The vector and the
  // bit count are set separately here, and neither call adjusts the other.
  p.fragment(1).resize(3);
  p.fragment(1)[2] = 0xDEADBEEF;
  p.setFragmentBitCount(1, 130);
  EXPECT_EQ(p.fragment(1), (CompressedV172x::DataVec{0, 0, 0xDEADBEEF}));
  EXPECT_EQ(p.fragmentBitCount(1), 130u);
  EXPECT_TRUE(p.fragment(0).empty());
  EXPECT_EQ(p.fragmentBitCount(0), 0u);
}

// One malformed fragment: its payload length in 64-bit words, the event_size written to its first
// 32-bit word, its metadata length and a part of the message expected.
struct BadRecord {
  char const* what;
  std::size_t payload_words;
  std::uint32_t event_size;
  std::size_t metadata_words;  // 0: none
  char const* reason;
};

class RefusedRecord : public ::testing::TestWithParam<BadRecord> {};

TEST_P(RefusedRecord, NamesTheFragmentAndTheReason)
{
  BadRecord const& c = GetParam();
  std::vector<artdaq::Fragment> frags = mixedCollection();
  artdaq::Fragment bad(c.payload_words, 42, 17);
  // An empty payload has no word to take the event_size.
  if (c.payload_words != 0) {
    setPayloadWords32(bad, 0, {c.event_size});
  }
  // One 64-bit value is 8 bytes of metadata, short of the 32-byte record.
  if (c.metadata_words == 1) {
    bad.setMetadata(std::uint64_t{7});
  }
  // Placed second among four, the bad fragment must be reported as "fragment 1 of 4", which pins
  // the zero-based index and the total.
  frags.insert(frags.begin() + 1, std::move(bad));
  try {
    CompressedV172x p(frags);
    FAIL() << "accepted a record with " << c.what;
  } catch (cet::exception const& e) {
    EXPECT_EQ(e.category(), "CompressedV172x");
    std::string const text = e.what();
    EXPECT_NE(text.find("fragment 1 of 4"), std::string::npos) << text;
    EXPECT_NE(text.find("fragment ID 17"), std::string::npos) << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
  }
}

// Each record passes the checks that come before the one it targets. An event_size of 7 claims 28
// bytes where 3 payload words hold 24; the metadata case has a header that fits exactly, 4 words
// in 16 bytes, so only its metadata can be refused.
INSTANTIATE_TEST_SUITE_P(
  Records,
  RefusedRecord,
  ::testing::Values(BadRecord{"no payload", 0, 0, 0, "shorter than the four-word digitizer header"},
                    BadRecord{"half a header", 1, 4, 0, "shorter than the four-word digitizer header"},
                    BadRecord{"event_size below the header", 2, 3, 0, "smaller than the four-word"},
                    BadRecord{"event_size past the payload", 3, 7, 0, "past the end of the payload"},
                    BadRecord{"too little metadata", 2, 4, 1, "8 bytes, fewer than the 32-byte"}));

TEST(CompressedV172x, DefaultProductIsEmpty)
{
  CompressedV172x const p;
  EXPECT_EQ(p.size(), 0u);
  EXPECT_EQ(p.getAlgo(), CompressedV172x::AlgoUnknown);
  // Both ways to make a product without entries must agree, so a default product can stand for an
  // event with no fragments.
  EXPECT_EQ(p, CompressedV172x(std::vector<artdaq::Fragment>{}));
}

}  // namespace
