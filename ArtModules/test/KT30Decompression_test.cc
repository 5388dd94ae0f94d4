// KT30Decompression: entry functions, settings, the fragments it rebuilds
// from KT30Compression's products, and the products it refuses.

#include "KT30CompressionTestSupport.h"

#include "art/Framework/Principal/Handle.h"
#include "canvas/Utilities/Exception.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/exception.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace kt30::test;
using kt30::CompressedV172x;

// Runs the compression and decompression plug-ins against each other through their real entry
// points. A test puts raw fragments into an event, lets the compressor add its product under the
// label "comp", then lets the decompressor read that product from the same event and put fragments
// under "decomp". Tests of refusal rebuild the product from its parts with one thing changed and
// put it into a new event first. The fixture supplies the code table that both modules must share,
// since codes can be read back only with the table that made them.
class Decompressor : public ::testing::Test {
protected:
  // Members are initialised before this body runs, so dir_ exists here and the table is in place
  // before a test body builds its first module.
  Decompressor() { dir_.write("small.table", smallTable); }

  // The label "decomp" is the one under which the tests look up the rebuilt fragments, so the two
  // have to change together.
  static Module decompressor(std::string const& settings)
  {
    return Module{decompressionLibrary(), "KT30Decompression", "decomp", settings};
  }
  // The label "comp" has to match the "compressed_label: comp" in the decompressor settings, or
  // the decompressor finds no product.
  static Module compressor(std::string const& settings)
  {
    return Module{compressionLibrary(), "KT30Compression", "comp", settings};
  }

  // Google Test makes a new fixture object for each test, so each gets its own directory object
  // and its own copy of the table.
  ScratchDirectory dir_{"kt30decompression"};
};

TEST(KT30DecompressionPlugin, ReportsAProducerOfLegacyThreadingWithoutConfigurationDescription)
{
  expectLegacyModuleEntryPoints(decompressionLibrary(), art::ModuleType::producer, "KT30Decompression_module.cc");
  // Pins the number behind the enumerator as well, so a renumbered enumeration shows up here even
  // though the comparison by name above would still hold.
  EXPECT_EQ(static_cast<int>(decompressionLibrary().moduleType()), 1);
}

// The keys are read in a fixed order, module_label first (by the framework
// base): each case leaves out or spoils several keys, and the first of them
// is the one reported. The key of the table source not in use is never read.
TEST_F(Decompressor, FirstMissingKeyInReadingOrderIsReported)
{
  struct Case {
    std::string settings;
    char const* key;
  };
  // Leaves symtable_name out on purpose: a case that adds only a bad table_file_path must still be
  // told about symtable_name, which is read earlier.
  std::string const base = "module_label: d compressed_label: c instance_name: V1720 ";
  // The sixth case turns the database off, so table_file is wanted and the bad table_file_path
  // beside it goes unnoticed. The last case leaves the database in use and supplies symtable_name,
  // so reading gets as far as the list given for table_file_path and stops there.
  Case const cases[] = {
    {"module_type: KT30Decompression", "module_label"},
    {"module_label: d", "compressed_label"},
    {"module_label: d compressed_label: c", "instance_name"},
    {base + "use_db_for_table: 1", "use_db_for_table"},
    {base + "table_file_path: [ 1 ]", "symtable_name"},
    {base + "use_db_for_table: false table_file_path: [ 1 ] symtable_name: v", "table_file"},
    {base + "symtable_name: v table_file_path: [ 1 ]", "table_file_path"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.settings);
    try {
      // Calls the library directly because decompressor() passes a label of its own, and the first
      // case needs a configuration without module_label.
      decompressionLibrary().makeModule(fhicl::make_ParameterSet_from_string(c.settings));
      ADD_FAILURE() << "the module was made";
    }
    catch (fhicl::exception const& e) {
      // The quotes are part of the search: without them the expected key table_file would also be
      // found in a message about table_file_path.
      EXPECT_NE(std::string{e.what()}.find('"' + std::string{c.key} + '"'), std::string::npos) << e.what();
    }
  }
  // Each of these two configurations spoils the key of the source not in use: first table_file
  // while the database is selected, then symtable_name while the file is.
  EXPECT_NO_THROW(decompressor("compressed_label: c instance_name: V1720 symtable_name: v table_file: [ 1 ]"));
  EXPECT_NO_THROW(decompressor("compressed_label: c instance_name: V1720 use_db_for_table: false "
                               "table_file: \"small.table\" symtable_name: { x: 1 }"));
}

// A fragment as the decompressor gives it back must equal the raw one in
// metadata and payload words.
void expectSameRecord(artdaq::Fragment const& raw, artdaq::Fragment const& back)
{
  // Checked before the metadata is touched, as only a fragment that has metadata can give a
  // pointer to it. A failed ASSERT leaves this helper only; the calling test carries on.
  ASSERT_EQ(back.hasMetadata(), raw.hasMetadata());
  if (raw.hasMetadata()) {
    EXPECT_EQ(std::memcmp(back.metadata<kt30::V172xFragment::metadata>(),
                          raw.metadata<kt30::V172xFragment::metadata>(), sizeof(kt30::V172xFragment::metadata)),
              0);
  }
  // The three-iterator std::equal below reads as many words from back as raw has, so equal sizes
  // must be established first.
  ASSERT_EQ(back.dataSize(), raw.dataSize());
  EXPECT_TRUE(std::equal(raw.dataBegin(), raw.dataEnd(), back.dataBegin()));
}

// Records of every length parity, with and without metadata. The rebuilt
// identities come from the digitizer header, not from the raw fragment:
// the sequence ID is the 24-bit event counter, the fragment ID the board id.
TEST_F(Decompressor, RebuildsEveryFragmentInOrderFromHeaderAndCode)
{
  // This is 16777221, which needs 25 bits. Its low 24 bits are 5, so a sequence ID of 5 shows that
  // the value came from the header's counter and not from the event number.
  std::uint32_t const event = (1u << 24) + 5;
  artdaq::Fragments const raw{
    digitizerFragment(7, 0, event, {}),       // event_size 4: the header alone
    digitizerFragment(7, 1, event, ramp(2)),  // event_size 5: odd
    digitizerFragment(7, 31, event, ramp(4), std::nullopt, std::nullopt, true),
    digitizerFragment(7, 3, event, std::vector<std::uint16_t>(37, 4095)),
    digitizerFragment(7, 4, event, ramp(1000, 99), std::nullopt, std::nullopt, true),
  };
  // Expected fragment IDs, index for index with raw. Board 31 at position 2 is the entry that
  // tells a board id from a mere position in the collection.
  unsigned const board_ids[] = {0, 1, 31, 3, 4};
  // Confirms the parities noted above in 64-bit payload words: 4 header words of 32 bits fill 2 of
  // them, and 5 words round up to 3.
  ASSERT_EQ(raw[0].dataSize(), 2u);
  ASSERT_EQ(raw[1].dataSize(), 3u);
  // Only the compressor is told the mode. The decompressor gets the same settings in both passes
  // and has to learn from the product whether it holds differences.
  for (char const* mode : {"use_diffs: false", "use_diffs: true"}) {
    SCOPED_TRACE(mode);
    Module comp = compressor(fileSource("small.table", std::string{"instance_name: V1720 "} + mode));
    Module decomp = decompressor(fileSource("small.table", "compressed_label: comp instance_name: V1720"));
    art::EventPrincipal ep{art::EventID{9, 0, event}};
    putFragments(ep, "V1720", raw);
    // The order matters: the decompressor reads what the compressor has just put into this same
    // event.
    comp.produce(ep);
    decomp.produce(ep);
    auto const* back = productOf<artdaq::Fragments>(ep, "decomp", "V1720");
    ASSERT_NE(back, nullptr);
    // The loop indexes both collections with one counter, so the sizes have to agree before it
    // starts.
    ASSERT_EQ(back->size(), raw.size());
    for (std::size_t i = 0; i != raw.size(); ++i) {
      SCOPED_TRACE("fragment " + std::to_string(i));
      expectSameRecord(raw[i], (*back)[i]);
      EXPECT_EQ((*back)[i].sequenceID(), 5u);
      EXPECT_EQ((*back)[i].fragmentID(), board_ids[i]);
    }
  }
}

// The bias is the difference flag: greater than 0 means differences, in a
// signed comparison.
TEST_F(Decompressor, BiasAboveZeroDecodesDifferencesAnyOtherPlainSamples)
{
  // coded_with_diffs says how the samples were really coded, bias what the product will claim. The
  // two are set apart so that they can contradict each other.
  struct Case {
    bool coded_with_diffs;
    int bias;
    bool decodes;
  };
  // Bias -1 on plain code is the case for the signed comparison: taken as unsigned it would be a
  // huge positive number and select differences. The two mismatched pairs, differences with 0 and
  // plain with 1, must fail to decode.
  Case const cases[] = {
    {true, 1, true}, {true, 7, true}, {true, 0, false}, {false, 0, true}, {false, -1, true}, {false, 1, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE((c.coded_with_diffs ? "differences, bias " : "plain, bias ") + std::to_string(c.bias));
    Module comp = compressor(fileSource("small.table", std::string{"instance_name: V1720 use_diffs: "} +
                                                         (c.coded_with_diffs ? "true" : "false")));
    art::EventPrincipal coded{art::EventID{1, 0, 1}};
    putFragments(coded, "V1720", {digitizerFragment(0, 0, 1, ramp(64))});
    comp.produce(coded);
    // p refers into the product held by coded, so coded has to stay alive until fromParts below
    // has used it.
    CompressedV172x const& p = *productOf<CompressedV172x>(coded, "comp", "V1720");

    // A second event is needed because the first already holds a product under comp:V1720, and the
    // altered one must go under exactly that name.
    art::EventPrincipal ep{art::EventID{1, 0, 1}};
    putProduct(ep, "comp", "V1720",
               CompressedV172x::fromParts(p.headers(), p.metadataRecords(), p.metadataPresent(), p.codeVectors(),
                                          p.bitCounts(), c.bias, p.getAdcBits(), p.getAlgo()));
    Module decomp = decompressor(fileSource("small.table", "compressed_label: comp instance_name: V1720"));
    if (c.decodes) {
      decomp.produce(ep);
      auto const* back = productOf<artdaq::Fragments>(ep, "decomp", "V1720");
      ASSERT_NE(back, nullptr);
      expectSameRecord(digitizerFragment(0, 0, 1, ramp(64)), back->at(0));
    }
    else {
      EXPECT_THROW(decomp.produce(ep), cet::exception);
      // A failed decode must leave no collection behind, not even a partial one, so that later
      // modules cannot mistake it for a result.
      EXPECT_EQ(productOf<artdaq::Fragments>(ep, "decomp", "V1720"), nullptr);
    }
  }
}

TEST_F(Decompressor, EmptyProductGivesAnEmptyCollection)
{
  Module decomp = decompressor(fileSource("small.table", "compressed_label: comp instance_name: V1724"));
  art::EventPrincipal ep{art::EventID{1, 0, 1}};
  putProduct(ep, "comp", "V1724", CompressedV172x{artdaq::Fragments{}});
  decomp.produce(ep);
  auto const* back = productOf<artdaq::Fragments>(ep, "decomp", "V1724");
  // A null pointer would mean that no collection was put. An empty product must still give one, so
  // absence and emptiness are checked separately.
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->empty());
}

TEST_F(Decompressor, WithoutTheProductTheLookupFailureEndsTheEvent)
{
  Module decomp = decompressor(fileSource("small.table", "compressed_label: comp instance_name: V1720"));
  art::EventPrincipal ep{art::EventID{1, 0, 1}};
  // A product with the right label but another instance name, so the lookup can fail only if it
  // compares the instance name as well.
  putProduct(ep, "comp", "V1724", CompressedV172x{artdaq::Fragments{}});
  try {
    decomp.produce(ep);
    ADD_FAILURE() << "something was decoded";
  }
  catch (art::Exception const& e) {
    EXPECT_EQ(e.categoryCode(), art::errors::ProductNotFound) << e.what();
  }
  EXPECT_EQ(productOf<artdaq::Fragments>(ep, "decomp", "V1720"), nullptr);
}

// A damaged or crafted product that would have the decoder read past its
// code words or write before the sample range, that claims more samples than
// its code (or, for a code of no bits a sample, a board) can hold, or whose
// lists do not describe one fragment per entry. Fragment 0, all zeros, is
// stored in no bits a sample.
TEST_F(Decompressor, ProductThatCannotHoldWhatItClaimsIsRefusedNamingEventAndFragment)
{
  Module comp = compressor(fileSource("small.table", "instance_name: V1720 use_diffs: false"));
  art::EventPrincipal coded{art::EventID{3, 1, 42}};
  // Two fragments with different kinds of code: the zeros give one that spends no bits on a
  // sample, the ramp gives an ordinary one. The two are limited by different rules, which the
  // cases with the largest claim exercise.
  putFragments(coded, "V1720",
               {digitizerFragment(0, 0, 42, std::vector<std::uint16_t>(8, 0)), digitizerFragment(1, 1, 42, ramp(200))});
  comp.produce(coded);
  // Every case below copies from this product, so the event that holds it has to outlive the loop.
  CompressedV172x const& good = *productOf<CompressedV172x>(coded, "comp", "V1720");

  // The five lists of the product, edited before it is put again.
  struct Lists {
    CompressedV172x::V172xHeaderVec headers;
    CompressedV172x::V172xMetadataVec metadata;
    CompressedV172x::MetadataPresentVec present;
    CompressedV172x::CompVec codes;
    CompressedV172x::CountVec counts;
  };
  struct Case {
    char const* what;
    // Damages one thing in a copy of the good lists, so that a refusal can be put down to that
    // change alone.
    std::function<void(Lists&)> edit;
    std::vector<std::string> texts;
  };
  // The stored words bound the bit count: 64 * words bits fit, so 64 * words + 1 is the smallest
  // claim that must be refused.
  std::size_t const words = good.fragment(1).size();
  std::uint64_t const bits = good.fragmentBitCount(1);
  std::string const fragment1 = "compressed fragment 1 of comp:V1720 cannot be expanded: ";
  // Names no fragment, because lists of unequal length are refused as a whole and not at one
  // entry.
  std::string const lists = "comp:V1720 cannot be expanded: its per-fragment lists disagree: ";
  // The masks work on the low 28 bits of header word 0, which hold event_size. Setting them all
  // gives 268435455 words; less the 4 header words, at two samples a word, that is (268435455 - 4)
  // * 2 = 536870902 samples. Clearing them gives event_size 0 and keeps the top four bits.
  Case const cases[] = {
    {"one bit more than the words hold", [&](Lists& l) { l.counts[1] = 64 * words + 1; },
     {fragment1 + "it claims " + std::to_string(64 * words + 1) + " code bits in"}},
    {"code words cut", [&](Lists& l) { l.codes[1].resize(words - 1); }, {fragment1, "code bits in"}},
    {"no code words", [](Lists& l) { l.codes[1].clear(); }, {fragment1, "code bits in"}},
    {"event_size below the header", [](Lists& l) { l.headers[1].hp[0] = 3; }, {fragment1, "event_size 3"}},
    {"event_size zero", [](Lists& l) { l.headers[1].hp[0] &= 0xf0000000u; }, {fragment1, "event_size 0"}},
    {"the largest claim, on a few hundred code bits", [](Lists& l) { l.headers[1].hp[0] |= 0x0fffffffu; },
     {fragment1 + "its stored header claims event_size 268435455 words, 536870902 samples, more than the ",
      " samples that its " + std::to_string(bits) + " code bits can hold"}},
    {"the largest claim, on a stored code of no bits a sample", [](Lists& l) { l.headers[0].hp[0] |= 0x0fffffffu; },
     {"compressed fragment 0 of comp:V1720 cannot be expanded: its stored header claims event_size 268435455 words, "
      "536870902 samples, more than the 83886080 samples that a digitizer record can hold (its code of 64 bits "
      "spends no bits on a sample)"}},
    {"two headers and one code", [](Lists& l) { l.codes.pop_back(); },
     {lists + "2 stored headers, 2 metadata records, 2 metadata flags, 1 code vectors, 2 bit counts"}},
    {"one header and two codes", [](Lists& l) { l.headers.pop_back(); }, {lists + "1 stored headers, "}},
    {"a bit count short", [](Lists& l) { l.counts.pop_back(); }, {lists, ", 1 bit counts"}},
    {"a metadata record short", [](Lists& l) { l.metadata.pop_back(); }, {lists, ", 1 metadata records, "}},
    {"a metadata flag short", [](Lists& l) { l.present.pop_back(); }, {lists, ", 1 metadata flags, "}},
    {"a bit count too many", [&](Lists& l) { l.counts.push_back(bits); }, {lists, ", 3 bit counts"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    // The initialisers follow the field order of Lists. l holds its own copies, so an edit cannot
    // reach the good product or the next case.
    Lists l{good.headers(), good.metadataRecords(), good.metadataPresent(), good.codeVectors(), good.bitCounts()};
    c.edit(l);
    art::EventPrincipal ep{art::EventID{3, 1, 42}};
    putProduct(ep, "comp", "V1720",
               CompressedV172x::fromParts(l.headers, l.metadata, l.present, l.codes, l.counts, good.getBias(),
                                          good.getAdcBits(), good.getAlgo()));
    Module decomp = decompressor(fileSource("small.table", "compressed_label: comp instance_name: V1720"));
    try {
      decomp.produce(ep);
      ADD_FAILURE() << "the product was expanded";
    }
    catch (cet::exception const& e) {
      EXPECT_EQ(e.category(), "KT30Decompression") << e.what();
      // rfind with start position 0 can match only at the beginning, so the message has to open
      // with the event's identity.
      EXPECT_EQ(e.explain_self().rfind("run 3, subrun 1, event 42: ", 0), 0u) << e.what();
      for (std::string const& text : c.texts) {
        EXPECT_NE(e.explain_self().find(text), std::string::npos) << text << " not in " << e.what();
      }
    }
    EXPECT_EQ(productOf<artdaq::Fragments>(ep, "decomp", "V1720"), nullptr);
  }
}

TEST_F(Decompressor, WithoutATableYetNothingIsDecodedAndTheExceptionSaysWhy)
{
  // Names a database table and no file, so the module can be built although it has no table yet.
  Module decomp = decompressor("compressed_label: comp instance_name: V1720 symtable_name: v1720");
  // The compressor takes its table from the file, so it can make a valid product before any run
  // begins; the failure is then the decompressor's alone.
  Module comp = compressor(fileSource("small.table", "instance_name: V1720 use_diffs: false"));
  art::EventPrincipal ep{art::EventID{0, 0, 5}};
  putFragments(ep, "V1720", {digitizerFragment(0, 0, 5, ramp(8))});
  comp.produce(ep);
  // The pass without a run has to come first, since beginRun cannot be undone on the module that
  // both passes share. Both can use one event because a failed produce puts nothing into it.
  for (bool begun : {false, true}) {
    SCOPED_TRACE(begun ? "after run 0 began" : "before any run");
    if (begun) {
      decomp.beginRun(0);
    }
    try {
      decomp.produce(ep);
      ADD_FAILURE() << "something was decoded";
    }
    catch (cet::exception const& e) {
      EXPECT_EQ(e.category(), "KT30Decompression");
      for (char const* text : {"run 0, subrun 0, event 5", "'decomp'", "no code table"}) {
        EXPECT_NE(e.explain_self().find(text), std::string::npos) << text << " not in " << e.what();
      }
    }
    EXPECT_EQ(productOf<artdaq::Fragments>(ep, "decomp", "V1720"), nullptr);
  }
}

}  // namespace
