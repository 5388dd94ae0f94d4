// The digitizer and trigger-board views: header fields on their bit-pattern
// edges, reading behind metadata, following payload changes, and the
// well-formedness check.

#include "Data/V1495Fragment.h"
#include "Data/V172xFragment.h"
#include "Data/test/DigitizerFragments.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using kt30::V1495Fragment;
using kt30::V172xFragment;
using namespace kt30::test;

namespace {

unsigned char const* bytes(void const* p) { return static_cast<unsigned char const*>(p); }

// Test names from the cases' descriptions.
auto const caseName = [](auto const& info) {
  // GoogleTest takes letters, digits and underscores in a parameterized test's name, and each name
  // once per suite. "odd, padded payload" becomes "odd__padded_payload", so two descriptions that
  // differ in punctuation alone would collide.
  std::string name = info.param.what;
  for (char& ch : name) {
    // std::isalnum is undefined for a negative char, hence the cast.
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
};

// A header and what the view must read from it. Sizes count 32-bit words, header included, and
// each word past the header's four holds two samples: event_size 16 gives (16 - 4) * 2 = 24
// values.
struct HeaderCase {
  char const* what;
  HeaderWords header;
  std::size_t event_size;
  unsigned board_id;
  std::uint32_t event_counter;
  std::size_t total_adc_values;
};

class HeaderFields : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderFields, DecodesOnlyTheirOwnBits)
{
  HeaderCase const& c = GetParam();
  artdaq::Fragment const f = digitizerFragment(c.header, 16);
  V172xFragment const v(f);
  EXPECT_EQ(v.event_size(), c.event_size);
  EXPECT_EQ(unsigned{v.board_id()}, c.board_id);
  EXPECT_EQ(v.event_counter(), c.event_counter);
  EXPECT_EQ(v.total_adc_values(), c.total_adc_values);
  EXPECT_EQ(bytes(v.dataBegin()), bytes(f.dataBegin()) + 16);
  if (v.fastVerify()) {  // the range of a record that overruns its payload: RecordFit
    EXPECT_EQ(bytes(v.dataEnd()) - bytes(v.dataBegin()), std::ptrdiff_t(2 * c.total_adc_values));
  }
}

// Either a field's bits are set alone or the bits around them are, so a wrong mask or shift shows.
// In "mixed", 0x4800FFFF >> 27 gives board 9, the low 24 bits of 0x12345678 give counter 0x345678,
// and size 6 gives (6 - 4) * 2 = 4 values.
INSTANTIATE_TEST_SUITE_P(
  BitPatterns,
  HeaderFields,
  ::testing::Values(
    HeaderCase{"header only", {4, 0, 0, 0}, 4, 0, 0, 0},
    HeaderCase{"top nibble of word 0 set", {0xF0000010, 0, 0, 0}, 16, 0, 0, 24},
    HeaderCase{"largest event_size", {0xFFFFFFFF, 0, 0, 0}, 0x0FFFFFFF, 0, 0, (0x0FFFFFFFull - 4) * 2},
    HeaderCase{"only board id bits", {4, 0xF8000000, 0, 0}, 4, 31, 0, 0},
    HeaderCase{"all but board id bits", {4, 0x07FFFFFF, 0, 0}, 4, 0, 0, 0},
    HeaderCase{"word 2 all ones", {4, 0, 0xFFFFFFFF, 0}, 4, 0, 0xFFFFFF, 0},
    HeaderCase{"word 3 all ones", {4, 0, 0, 0xFFFFFFFF}, 4, 0, 0, 0},
    HeaderCase{"mixed", {0x00000006, 0x4800FFFF, 0x12345678, 0}, 6, 9, 0x345678, 4}),
  caseName);

TEST(V172xFragment, HandsOutTheSamplesBehindTheHeader)
{
  // An event_size of 7 leaves three words, six samples, behind the header. The payload has room
  // for eight words, so dataEnd() has to stop before the padding.
  std::vector<std::uint16_t> const samples{1, 4095, 0, 16383, 7, 8};
  artdaq::Fragment const f = digitizerFragment({7, 0, 0, 0}, 4, samples);
  V172xFragment const v(f);
  EXPECT_EQ(std::vector<std::uint16_t>(v.dataBegin(), v.dataEnd()), samples);
}

TEST(V172xFragment, ReadsTheHeaderBehindMetadata)
{
  artdaq::Fragment f(4, 1, 1);
  f.setMetadata(patternedMetadata());
  // Written after setMetadata(), so the words land in the payload as it lies with metadata
  // present. A view that took the patterned metadata for the header would not read size 6.
  setPayloadWords32(f, 0, {6, 0x18000000, 0x00ABCDEF, 0});
  V172xFragment const v(f);
  EXPECT_EQ(v.event_size(), 6u);
  EXPECT_EQ(unsigned{v.board_id()}, 3u);
  EXPECT_EQ(v.event_counter(), 0xABCDEFu);
  EXPECT_EQ(bytes(v.dataBegin()), bytes(f.dataBegin()) + 16);
}

TEST(V172xFragment, FollowsThePayloadAfterResizeAndRewrite)
{
  artdaq::Fragment f(2, 1, 1);
  // The view is made before the resize, which may move the fragment's storage, so it must find the
  // payload anew at each call and keep no pointer or decoded field.
  V172xFragment const v(f);
  EXPECT_EQ(v.event_size(), 0u);

  f.resize(10);
  setPayloadWords32(f, 0, {20, 0x08000000, 5, 0});
  // Word 4 is the first behind the header. On a little-endian machine its low half comes first in
  // memory, so sample 0 is 1 and sample 1 is 2.
  setPayloadWords32(f, 4, {0x00020001});
  EXPECT_EQ(v.event_size(), 20u);
  EXPECT_EQ(unsigned{v.board_id()}, 1u);
  EXPECT_EQ(v.event_counter(), 5u);
  EXPECT_EQ(v.total_adc_values(), 32u);
  EXPECT_EQ(bytes(v.dataBegin()), bytes(f.dataBegin()) + 16);
  EXPECT_EQ(v.dataBegin()[1], 2u);
}

// payload_words counts 64-bit words but event_size 32-bit ones, so a record is well formed when 4
// <= event_size <= 2 * payload_words.
struct FitCase {
  char const* what;
  std::size_t payload_words;
  std::uint32_t event_size;
  bool well_formed;
  std::size_t range_samples;  // dataEnd() - dataBegin()
};

class RecordFit : public ::testing::TestWithParam<FitCase> {};

// The sample range of a well-formed record is the one its header gives; that
// of any other record stays inside the payload, so a caller walking it never
// reads past the end.
TEST_P(RecordFit, IsJudgedAgainstThePayload)
{
  FitCase const& c = GetParam();
  artdaq::Fragment const f = digitizerFragment({c.event_size, 0, 0, 0}, c.payload_words);
  V172xFragment const v(f);
  EXPECT_EQ(v.fastVerify(), c.well_formed);
  EXPECT_EQ(v.defect() == nullptr, c.well_formed);
  unsigned char const* const payload_end = bytes(f.dataBegin()) + f.dataSizeBytes();
  EXPECT_LE(bytes(v.dataBegin()), payload_end);
  EXPECT_LE(bytes(v.dataEnd()), payload_end);
  EXPECT_EQ(v.dataEnd() - v.dataBegin(), std::ptrdiff_t(c.range_samples));
}

// Five payload words hold ten 32-bit words: sizes 9 and 10 fit, while 11 does not and its range is
// cut to the (40 - 16) / 2 = 12 samples present. The largest size is cut likewise to (128 - 16) /
// 2 = 56. In a payload of one word or none the header itself is incomplete and the range is empty.
INSTANTIATE_TEST_SUITE_P(Limits,
                         RecordFit,
                         ::testing::Values(FitCase{"empty payload", 0, 0, false, 0},
                                           FitCase{"one word payload", 1, 4, false, 0},
                                           FitCase{"header only", 2, 4, true, 0},
                                           FitCase{"event size below header", 2, 3, false, 0},
                                           FitCase{"event size zero", 2, 0, false, 0},
                                           FitCase{"fills the payload", 5, 10, true, 12},
                                           FitCase{"odd, padded payload", 5, 9, true, 10},
                                           FitCase{"one word past the payload", 5, 11, false, 12},
                                           FitCase{"largest event size", 16, 0x0FFFFFFF, false, 56}),
                         caseName);

// The claim of a stored header against what its code can hold, and, for a
// code that spends no bits on a sample, against the board's sample memory:
// eight channels of 10 MS (2^20 samples) each, the larger memory of either
// board.
TEST(V172xFragment, ARecordClaimIsBoundedByItsCodeOrElseByTheBoardMemory)
{
  std::uint32_t const board_words = 4 + 8 * 10 * (1u << 20) / 2;
  struct Case {
    char const* what;
    std::uint32_t event_size;
    // Samples come in pairs, so 54 words claim (54 - 4) * 2 = 100 and 55 claim 102; a claim of 101
    // cannot occur. nullopt selects the board's memory as the limit.
    std::optional<std::uint64_t> capacity;
    char const* fault;  // empty: the claim can be met
  } const cases[] = {
    {"a header alone", 4, 0, ""},
    {"as many samples as the code holds", 54, 100, ""},
    {"one sample pair more", 55, 100,
     "its stored header claims event_size 55 words, 102 samples, more than the 100 samples that its 164 code "
     "bits can hold"},
    {"the largest event_size, a sample short", 0x0FFFFFFF, 536870901,
     "its stored header claims event_size 268435455 words, 536870902 samples, more than the 536870901 samples "
     "that its 164 code bits can hold"},
    {"a full board", board_words, std::nullopt, ""},
    {"a pair past a full board", board_words + 1, std::nullopt,
     "its stored header claims event_size 41943045 words, 83886082 samples, more than the 83886080 samples that "
     "a digitizer record can hold (its code of 164 bits spends no bits on a sample)"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    // Two payload words hold the header alone, which is enough: the claim is judged from
    // event_size and the capacity, not from the samples present.
    artdaq::Fragment const f = digitizerFragment({c.event_size, 0, 0, 0}, 2);
    EXPECT_EQ(kt30::recordClaimFault(V172xFragment(f).event_size(), 164, c.capacity), c.fault);
  }
  EXPECT_EQ(V172xFragment::max_record_samples(), 83886080u);
}

TEST(V172xFragment, ShortPayloadReadsAsZeroesNotPastItsEnd)
{
  artdaq::Fragment f(1, 1, 1);
  setPayloadWords32(f, 0, {0xFFFFFFFF, 0xFFFFFFFF});
  V172xFragment const v(f);
  EXPECT_EQ(v.event_size(), 0x0FFFFFFFu);
  EXPECT_EQ(unsigned{v.board_id()}, 31u);
  EXPECT_EQ(v.event_counter(), 0u);  // word 2 is not in the payload
  EXPECT_FALSE(v.fastVerify());
}

// A trigger record with word i holding `words[i]`.
artdaq::Fragment triggerFragment(std::vector<std::uint32_t> const& words, bool with_metadata = false)
{
  // Seven 64-bit words take a record's 13 words and one of padding. `words` must hold at most 14,
  // since setPayloadWords32() copies all it is given.
  artdaq::Fragment f(7, 1, 1);
  if (with_metadata) {
    f.setMetadata(patternedMetadata());
  }
  setPayloadWords32(f, 0, words);
  return f;
}

TEST(V1495Fragment, TriggerCounterIsWordEightWhole)
{
  // The filler makes a read of a neighbouring word show. It also fills word 0, whose low byte is
  // then not the length 13, and fast_verify() is still expected to hold.
  std::vector<std::uint32_t> words(13, 0xEEEEEEEE);
  words[8] = 0x89ABCDEF;
  for (bool with_metadata : {false, true}) {
    artdaq::Fragment const f = triggerFragment(words, with_metadata);
    EXPECT_EQ(V1495Fragment(f).trigger_counter(), 0x89ABCDEFu) << "with metadata: " << with_metadata;
    EXPECT_TRUE(V1495Fragment(f).fast_verify());
  }
}

TEST(V1495Fragment, FieldsOfTheRecord)
{
  std::vector<std::uint32_t> words(13, 0);
  words[0] = 0x1234010D;  // run 0x1234, firmware 1, length 13
  words[1] = 0x0000BEEF;
  words[3] = 0x07ABCDEF;
  words[6] = 0xCAFEF00D;
  words[7] = 0xFFFF00A5;
  artdaq::Fragment const f = triggerFragment(words);
  V1495Fragment const v(f);
  EXPECT_EQ(v.run_number(), 0x1234u);
  EXPECT_EQ(v.trigger_ordinal(), 0xBEEFu);
  EXPECT_EQ(v.gps_coarse_s(), 0xABCDEFu);
  EXPECT_EQ(v.board_id(), 7);
  // The pattern is 40 bits wide: the low byte of word 7, 0xA5, goes above the 32 bits of word 6,
  // and the 0xFFFF at the top of word 7 is dropped.
  EXPECT_EQ(v.trigger_pattern(), 0xA5CAFEF00Dull);
}

TEST(V1495Fragment, ViewsShareAndFollowThePayload)
{
  artdaq::Fragment f = triggerFragment(std::vector<std::uint32_t>(13, 0));
  V1495Fragment const a(f);
  V1495Fragment const b(f);
  setPayloadWords32(f, 8, {4242});
  EXPECT_EQ(a.trigger_counter(), 4242u);
  EXPECT_EQ(b.trigger_counter(), 4242u);
}

TEST(V1495Fragment, ShortPayloadIsReportedAndNotReadPastItsEnd)
{
  // Four 64-bit words end at word 7, so the counter's word 8 is the first one missing, while
  // run_number() still comes from the upper half of word 0.
  artdaq::Fragment f(4, 1, 1);
  setPayloadWords32(f, 0, std::vector<std::uint32_t>(8, 0xFFFFFFFF));
  V1495Fragment const v(f);
  EXPECT_FALSE(v.fast_verify());
  EXPECT_EQ(v.trigger_counter(), 0u);
  EXPECT_EQ(v.run_number(), 0xFFFFu);
}

}  // namespace
