/*
 * Writes artdaq::Fragments collections to bytes and reads them back, checking the content and the
 * byte layout. stream and unstream share the entry that fragmentsStreamer looks up. The refusal
 * test takes a good stream, damages one place with setU64 or cuts the end off, and expects
 * unstream to throw.
 */
#include "TestFiles.h"
#include "plugins/EvfTestData.h"
#include "canvas/Persistency/Common/EDProduct.h"
#include "canvas/Persistency/Common/Streamer.h"
#include "canvas/Utilities/Exception.h"

#include <gtest/gtest.h>

using namespace eventfile_test;

namespace {

  art::StreamerEntry const& fragmentsStreamer()
  {
    auto const* entry = art::findStreamerByName("artdaq::Fragments");
    EXPECT_NE(entry, nullptr);
    // Lookup by name and lookup by type must give the very same entry, since the pointers are
    // compared.
    EXPECT_EQ(entry, art::findStreamer(typeid(artdaq::Fragments)));
    return *entry;
  }

  std::vector<std::uint8_t> stream(artdaq::Fragments const& fragments)
  {
    std::vector<std::uint8_t> bytes;
    art::StreamWriter out{bytes};
    fragmentsStreamer().write(art::Wrapper<artdaq::Fragments>{std::make_unique<artdaq::Fragments>(fragments)}, out);
    return bytes;
  }

  artdaq::Fragments unstream(std::vector<std::uint8_t> const& bytes)
  {
    art::StreamReader in{bytes.data(), bytes.size()};
    auto product = fragmentsStreamer().read(in);
    // Leftover bytes would mean the reader stopped early, which comparing the fragments alone
    // would not show.
    EXPECT_EQ(in.remaining(), 0u);
    return *art::productAs<artdaq::Fragments>(*product);
  }

  TEST(FragmentsStreamer, RebuildsEveryFragmentWordForWord)
  {
    using evftest::fragmentsFor;
    for (auto const& fragments : {artdaq::Fragments{}, fragmentsFor({7, 0, 1}, "", {1, 0}), fragmentsFor({9, 0, 1}, "", {4, 100})}) {
      auto const bytes = stream(fragments);
      std::size_t words = 0;
      for (auto const& f : fragments)
        words += f.size();
      // The stream consists of 8-byte words: one fragment count, then a word count ahead of each
      // fragment's own words. The empty collection thus takes 8 bytes.
      EXPECT_EQ(bytes.size(), 8 * (1 + fragments.size() + words));
      auto const back = unstream(bytes);
      EXPECT_TRUE(evftest::sameWords(back, fragments));
      for (std::size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].sequenceID(), fragments[i].sequenceID());
        EXPECT_EQ(back[i].fragmentID(), fragments[i].fragmentID());
        EXPECT_EQ(back[i].timestamp(), fragments[i].timestamp());
        EXPECT_EQ(back[i].hasMetadata(), fragments[i].hasMetadata());
      }
    }
  }

  void setU64(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint64_t value)
  {
    // Low byte first: the value 4 at offset 8 puts 4 in byte 8 and zeros in bytes 9 to 15.
    for (int i = 0; i < 8; ++i)
      bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
  }

  // Each stream below is refused before anything is allocated for the counts
  // it claims, and a fragment whose header disagrees with its words is refused.
  TEST(FragmentsStreamer, RefusesCountsAndHeadersThatDisagreeWithTheData)
  {
    // The fragment count is at byte 0, the first fragment's word count at byte 8 and its first
    // header word at byte 16.
    auto const good = stream(evftest::fragmentsFor({3, 0, 1}, "", {2, 5}));
    auto hugeCount = good;
    setU64(hugeCount, 0, ~0ull);
    auto hugeWords = good;
    // 2^60 - 1 words come to 2^63 - 8 bytes, a huge size that still does not wrap round in 64
    // bits.
    setU64(hugeWords, 8, ~0ull >> 4);
    auto fewerWords = good;
    setU64(fewerWords, 8, 4); // claims 4 words; the header says 8
    auto badHeader = good;
    setU64(badHeader, 16, 2); // the first header word claims a 2-word record
    struct {
      char const* name;
      std::vector<std::uint8_t> bytes;
    } const cases[] = {
      {"empty", {}},
      {"huge fragment count", hugeCount},
      {"huge word count", hugeWords},
      {"word count below the header's", fewerWords},
      {"header word count wrong", badHeader},
      {"cut short", std::vector<std::uint8_t>(good.begin(), good.end() - 8)},
    };
    for (auto const& c : cases)
      EXPECT_THROW(unstream(c.bytes), cet::exception) << c.name;
  }

}
