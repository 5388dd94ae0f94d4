/*
 * Checks fragments from the outside: the tests build them, change them and compare payload,
 * accessors and header bits with worked values. One small helper cuts the word count out of header
 * word 0, and another copies the payload into a vector for comparison. Together the tests pin down
 * the record layout, the refusal of inconsistent input, growth without reallocation and the
 * payload's alignment.
 */
#include "artdaq-core/Data/Fragment.hh"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using artdaq::Fragment;
using artdaq::RawDataType;

// A 32-byte record like a digitizer's metadata.
struct Record {
  std::uint32_t words[8];
};

// Reads the low 32 bits directly, so a stale count shows up against size(), which asks the vector
// instead.
std::uint64_t header_word_count(Fragment const& f) { return f.headerBegin()[0] & 0xFFFFFFFFu; }

std::vector<RawDataType> payload(Fragment const& f) { return {f.dataBegin(), f.dataEnd()}; }

TEST(Fragment, DataFragCopiesThePayload)
{
  std::vector<RawDataType> source = {1, 2, 0xFFFFFFFFFFFFFFFF};
  auto const frag = Fragment::dataFrag(77, 5, source.data(), source.size());
  // Changing the source afterwards shows that the fragment holds its own copy.
  source[0] = 99;

  EXPECT_EQ(payload(*frag), (std::vector<RawDataType>{1, 2, 0xFFFFFFFFFFFFFFFF}));
  EXPECT_EQ(frag->sequenceID(), 77u);
  EXPECT_EQ(frag->fragmentID(), 5u);
  EXPECT_EQ(frag->timestamp(), Fragment::InvalidTimestamp);
  EXPECT_EQ(frag->type(), Fragment::InvalidFragmentType);
  EXPECT_FALSE(frag->hasMetadata());
  EXPECT_EQ(frag->dataSize(), 3u);
  EXPECT_EQ(frag->size(), Fragment::HeaderWords + 3);
  EXPECT_EQ(frag->sizeBytes(), frag->size() * 8);
  EXPECT_EQ(frag->dataSizeBytes(), 24u);
  EXPECT_EQ(header_word_count(*frag), frag->size());

  // A null pointer is allowed when the word count is zero.
  auto const empty = Fragment::dataFrag(Fragment::InvalidSequenceID, Fragment::InvalidFragmentID, nullptr, 0);
  EXPECT_EQ(empty->dataSize(), 0u);
  EXPECT_EQ(empty->dataBegin(), empty->dataEnd());
}

TEST(Fragment, ResizeKeepsWordsAndUpdatesTheHeader)
{
  // Two payload words, then sequence ID 1, fragment ID 2, type 3 and timestamp 4; distinct values
  // reveal a mixed-up field.
  Fragment f(2, 1, 2, 3, 4);
  f.dataBegin()[0] = 10;
  f.dataBegin()[1] = 11;

  f.resize(5);
  EXPECT_EQ(payload(f), (std::vector<RawDataType>{10, 11, 0, 0, 0}));
  EXPECT_EQ(header_word_count(f), f.size());

  f.resize(1);
  EXPECT_EQ(payload(f), (std::vector<RawDataType>{10}));
  EXPECT_EQ(header_word_count(f), f.size());
  EXPECT_EQ(f.sequenceID(), 1u);
  EXPECT_EQ(f.type(), 3u);
  EXPECT_EQ(f.timestamp(), 4u);
}

TEST(Fragment, SetMetadataInsertsWordsInFrontOfTheUnchangedPayload)
{
  std::vector<RawDataType> const data = {0x1111, 0x2222, 0x3333};
  auto f = Fragment::dataFrag(9, 8, data.data(), data.size());
  Record const record{{1, 2, 3, 4, 5, 6, 7, 0xFFFFFFFF}};

  f->setMetadata(record);
  EXPECT_TRUE(f->hasMetadata());
  // The 32-byte record takes (32 + 7) / 8 = 4 words.
  EXPECT_EQ(f->metadataWords(), 4u);
  EXPECT_EQ(f->headerBegin()[0] >> 56, 4u) << "metadata word count in the header";
  EXPECT_EQ(payload(*f), data);
  EXPECT_EQ(f->dataBegin(), f->headerBegin() + Fragment::HeaderWords + 4);
  EXPECT_EQ(f->dataSize(), 3u);
  EXPECT_EQ(f->size(), Fragment::HeaderWords + 4 + 3);
  EXPECT_EQ(header_word_count(*f), f->size());
  // The last and first elements show that the record was copied from end to end.
  EXPECT_EQ(f->metadata<Record>()->words[7], 0xFFFFFFFFu);
  EXPECT_EQ(f->metadata<Record>()->words[0], 1u);

  // A second record is refused and the fragment stays as it was.
  EXPECT_THROW(f->setMetadata(record), cet::exception);
  EXPECT_EQ(f->metadataWords(), 4u);
  EXPECT_EQ(payload(*f), data);

  // Resizing keeps the metadata in place.
  f->resize(4);
  EXPECT_EQ(f->metadata<Record>()->words[3], 4u);
  // The payload grew from 3 words to 4, so the record now has 3 + 4 + 4 = 11 words and the new one
  // is zero.
  EXPECT_EQ(payload(*f), (std::vector<RawDataType>{0x1111, 0x2222, 0x3333, 0}));

  // A record of less than a word still takes a whole word.
  Fragment small(1);
  small.setMetadata(std::uint16_t{7});
  EXPECT_EQ(small.metadataWords(), 1u);
  EXPECT_EQ(*small.metadata<std::uint16_t>(), 7u);

  Fragment bare(1);
  EXPECT_THROW(bare.metadata<Record>(), cet::exception);
  // The 2-byte record occupies one word, so 8 bytes are there while 32 are asked for.
  EXPECT_THROW(small.metadata<Record>(), cet::exception) << "a record larger than the metadata";
}

TEST(Fragment, HeaderFieldsKeepTheirWidthsWithoutTouchingNeighbours)
{
  struct Ids {
    Fragment::sequence_id_t seq;
    Fragment::fragment_id_t id;
    Fragment::type_t type;
  };
  // The values sit at the edges of their fields: 2^32 + 5 would lose its top bit in a 32-bit
  // sequence ID, while all-ones and top-bit values beside zeros would show a field spilling into
  // its neighbour.
  std::vector<Ids> const cases = {
    {0, 0, 0},
    {(std::uint64_t{1} << 32) + 5, 0xFFFF, 0xFF},
    {Fragment::InvalidSequenceID, 0, 1},
    {0, Fragment::InvalidFragmentID, 0},
    {0x123456789ABC, 0x8001, 0x80},
  };
  for (auto const& c : cases) {
    Fragment f(1, c.seq, c.id, c.type, 0xFFFFFFFFFFFFFFFF);
    EXPECT_EQ(f.sequenceID(), c.seq);
    EXPECT_EQ(f.fragmentID(), c.id);
    EXPECT_EQ(f.type(), c.type);
    EXPECT_EQ(f.timestamp(), 0xFFFFFFFFFFFFFFFF);
    EXPECT_EQ(header_word_count(f), f.size());

    f.setSequenceID(Fragment::MaxSequenceID);
    // The XOR flips all 16 bits, for example 0x8001 to 0x7FFE, so bits left over from the old ID
    // would be noticed.
    f.setFragmentID(static_cast<Fragment::fragment_id_t>(c.id ^ 0xFFFF));
    EXPECT_EQ(f.sequenceID(), Fragment::MaxSequenceID);
    EXPECT_EQ(f.fragmentID(), c.id ^ 0xFFFF);
    EXPECT_EQ(f.type(), c.type);
    EXPECT_EQ(header_word_count(f), f.size());
  }

  Fragment f(1);
  EXPECT_EQ(f.sequenceID(), Fragment::InvalidSequenceID);
  EXPECT_EQ(f.fragmentID(), Fragment::InvalidFragmentID);
  // 2^48 is one more than MaxSequenceID. The range is checked before the word is written, so the
  // old ID is still found below.
  EXPECT_THROW(f.setSequenceID(std::uint64_t{1} << 48), cet::exception);
  EXPECT_THROW(Fragment(1, std::uint64_t{1} << 48, 0), cet::exception);
  EXPECT_EQ(f.sequenceID(), Fragment::InvalidSequenceID);
}

TEST(Fragment, FromRawRebuildsOnlyConsistentRecords)
{
  // With the metadata set below, the record has 3 + 4 + 2 = 9 words.
  Fragment original(2, 12, 34, 5, 678);
  original.dataBegin()[1] = 0xABCD;
  original.setMetadata(Record{{9, 9, 9, 9, 9, 9, 9, 9}});

  Fragment const copy = Fragment::fromRaw(original.raw());
  EXPECT_EQ(copy.raw(), original.raw());
  EXPECT_EQ(copy.sequenceID(), 12u);
  EXPECT_EQ(copy.metadata<Record>()->words[5], 9u);
  EXPECT_EQ(payload(copy), payload(original));

  // Works on a copy of the words, so each case starts from the same valid record and differs by
  // one change.
  auto broken = [&original](auto change) {
    Fragment::RawWords words = original.raw();
    change(words);
    return words;
  };
  // The first two cases are shorter than a header. Dropping or adding a word leaves 8 or 10 words
  // against a stored count of 9. Flipping bit 32 turns version 1 into 0, and the last case claims
  // 255 metadata words, where 3 + 255 exceeds 9.
  std::vector<Fragment::RawWords> const bad = {
    {},
    {original.raw()[0], original.raw()[1]},
    broken([](auto& w) { w.pop_back(); }),
    broken([](auto& w) { w.push_back(0); }),
    broken([](auto& w) { w[0] ^= RawDataType{1} << 32; }),   // header version
    broken([](auto& w) { w[0] |= RawDataType{0xFF} << 56; }), // metadata beyond the record
  };
  for (std::size_t i = 0; i != bad.size(); ++i)
    EXPECT_THROW(Fragment::fromRaw(bad[i]), cet::exception) << "case " << i;
}

// A fragment made with room is the fragment the constructor makes, and
// metadata inserted and the payload grown within the room move no word.
TEST(Fragment, WithRoomIsTheSameFragmentAndGrowsInPlace)
{
  Fragment plain(2, 12, 34, 5, 678);
  // The room is 4 metadata words plus 100 payload words, which with the header makes 107. The
  // timestamp is passed explicitly because the constructor and withRoom() have different defaults.
  Fragment roomy = Fragment::withRoom(4 + 100, 2, 12, 34, 5, 678);
  EXPECT_EQ(roomy.raw(), plain.raw());

  RawDataType const* const words = roomy.headerBegin();
  roomy.setMetadata(Record{{1, 2, 3, 4, 5, 6, 7, 8}});
  // This fills the reserved 107 words exactly, so the address compared next must not have changed.
  roomy.resizeForOverwrite(100);
  EXPECT_EQ(roomy.headerBegin(), words);
  EXPECT_EQ(roomy.dataSize(), 100u);
  EXPECT_EQ(roomy.metadata<Record>()->words[7], 8u);
  EXPECT_EQ(header_word_count(roomy), roomy.size());

  // 2^32 words of room cannot be counted in the 32-bit header field.
  EXPECT_THROW(Fragment::withRoom(std::size_t{1} << 32, 0, 1, 2), cet::exception);
}

// However a fragment came to be, its payload (and, behind metadata of an
// even number of words, the payload too) starts on a 16-byte boundary, as
// the coders' 16-byte loads of samples need to stay within cache lines.
TEST(Fragment, PayloadStartsOnASixteenByteBoundary)
{
  std::vector<RawDataType> const data(37, 5);
  // The words start 8 bytes past a 16-byte boundary, so the payload begins 8 + 24 = 32 bytes past
  // it. Four metadata words add another 32 bytes and keep the alignment; an odd number would break
  // it.
  auto aligned = [](Fragment const& f) { return reinterpret_cast<std::uintptr_t>(f.dataBegin()) % 16 == 0; };

  std::vector<Fragment> made;
  made.emplace_back();
  made.emplace_back(1);
  made.emplace_back(4000, 1, 2);
  made.push_back(*Fragment::dataFrag(1, 2, data.data(), data.size()));
  made.push_back(Fragment::fromRaw(made.back().raw()));
  Fragment grown(2);
  grown.resize(5000);
  made.push_back(grown);
  Fragment overwritten(0);
  overwritten.resizeForOverwrite(123);
  // The move hands over the regrown buffer itself, whereas pushing a named fragment such as grown
  // copies it into newly allocated words.
  made.push_back(std::move(overwritten));
  Fragment with_metadata(3);
  with_metadata.setMetadata(Record{});
  made.push_back(with_metadata);
  for (std::size_t i = 0; i != made.size(); ++i)
    EXPECT_TRUE(aligned(made[i])) << "case " << i;
}

} // namespace
