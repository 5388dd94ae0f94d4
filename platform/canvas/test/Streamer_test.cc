/*
 * Checks the byte format of records, the streamer registry and the branch names derived from it.
 * One sample type is registered at namespace scope and shared by the tests, while a second type is
 * left without a streamer. The registry is global to the process, so whatever a test registers
 * would remain visible to the others.
 */
#include "canvas/Persistency/Common/Streamer.h"
#include "canvas/Persistency/Provenance/BranchDescription.h"
#include "canvas/Utilities/Exception.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {
  struct Sample {
    std::uint32_t id{};
    std::vector<std::uint16_t> values;
  };

  // The element count goes before the values, because readSample needs it to know where they end.
  void writeSample(Sample const& s, art::StreamWriter& out)
  {
    out.put_u32(s.id);
    out.put_u32(static_cast<std::uint32_t>(s.values.size()));
    for (auto v : s.values)
      out.put_u16(v);
  }

  Sample readSample(art::StreamReader& in)
  {
    Sample s;
    s.id = in.get_u32();
    auto const n = in.get_u32();
    // Each value takes two bytes, so with 5 bytes left a count of 3 is refused. Dividing the
    // remainder avoids the overflow that multiplying a hostile count could cause.
    if (n > in.remaining() / 2)
      throw art::Exception{art::errors::InvalidFile} << "count too large";
    for (std::uint32_t i = 0; i != n; ++i)
      s.values.push_back(in.get_u16());
    return s;
  }

  struct Unregistered {};
}

// Runs during static initialisation, before the tests start, so they can look the type up without
// any setup.
ART_REGISTER_STREAMER(Sample, "test::Sample", writeSample, readSample)

TEST(StreamWriterReader, IntegersAreLittleEndianAndRoundTrip)
{
  std::vector<std::uint8_t> record;
  art::StreamWriter out{record};
  out.put_u8(0x01);
  out.put_u16(0x0302);
  out.put_u32(0x07060504);
  out.put_u64(0x0f0e0d0c0b0a0908);
  out.put_i32(-2);
  out.put_bytes("xy", 2);
  // The inputs were chosen so that the bytes count upwards in little-endian order; a swapped byte
  // shows up at once. The last six are -2 and the two raw characters.
  std::vector<std::uint8_t> const expected{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                                           0xfe, 0xff, 0xff, 0xff, 'x', 'y'};
  EXPECT_EQ(record, expected);

  art::StreamReader in{record.data(), record.size()};
  EXPECT_EQ(in.get_u8(), 0x01);
  EXPECT_EQ(in.get_u16(), 0x0302);
  EXPECT_EQ(in.get_u32(), 0x07060504u);
  EXPECT_EQ(in.get_u64(), 0x0f0e0d0c0b0a0908u);
  EXPECT_EQ(in.get_i32(), -2);
  char xy[2];
  in.get_bytes(xy, 2);
  EXPECT_EQ(std::string(xy, 2), "xy");
  EXPECT_EQ(in.remaining(), 0u);
}

TEST(StreamReader, ReadingPastTheEndThrowsInvalidFileAndConsumesNothing)
{
  std::vector<std::uint8_t> const record{1, 2, 3};
  art::StreamReader in{record.data(), record.size()};
  in.get_u8();
  try {
    // Two bytes are left and four are asked for, so the read fails at offset 1, just after the
    // byte already taken.
    in.get_u32();
    FAIL() << "no exception";
  }
  catch (art::Exception const& e) {
    EXPECT_EQ(e.categoryCode(), art::errors::InvalidFile);
    EXPECT_NE(e.explain_self().find("offset 1"), std::string::npos) << e.what();
  }
  EXPECT_EQ(in.position(), 1u);
  // The two bytes that the failed read left behind are still there. Taking them empties the
  // record, so even one more byte must throw.
  EXPECT_EQ(in.get_u16(), 0x0302);
  char byte;
  EXPECT_THROW(in.get_bytes(&byte, 1), art::Exception);
}

TEST(StreamerRegistry, RegisteredTypeRoundTripsThroughTypeErasedEntry)
{
  auto const* entry = art::findStreamer(typeid(Sample));
  ASSERT_NE(entry, nullptr);
  // Both lookups must lead to the same stored entry, not to equal copies.
  EXPECT_EQ(entry, art::findStreamerByName("test::Sample"));
  EXPECT_EQ(art::friendlyClassName(typeid(Sample)), "test::Sample");

  // 65535 fills both bytes of a value, so a lost high byte would show.
  art::Wrapper<Sample> const product{std::make_unique<Sample>(Sample{42, {1, 65535}})};
  std::vector<std::uint8_t> record;
  art::StreamWriter out{record};
  entry->write(product, out);

  art::StreamReader in{record.data(), record.size()};
  auto const back = entry->read(in);
  ASSERT_EQ(back->typeInfo(), typeid(Sample));
  auto const* sample = art::productAs<Sample>(*back);
  ASSERT_NE(sample, nullptr);
  EXPECT_EQ(sample->id, 42u);
  EXPECT_EQ(sample->values, (std::vector<std::uint16_t>{1, 65535}));
  // Asking for the wrong type gives null rather than a reinterpreted object.
  EXPECT_EQ(art::productAs<int>(*back), nullptr);
}

TEST(StreamerRegistry, ConflictingRegistrationsAreRefused)
{
  // The same registration again is harmless (a library loaded twice).
  EXPECT_NO_THROW(art::registerStreamer<Sample>("test::Sample", writeSample, readSample));
  EXPECT_THROW(art::registerStreamer<Sample>("test::Other", writeSample, readSample),
               art::Exception);
  auto writeInt = [](int const&, art::StreamWriter&) {};
  auto readInt = [](art::StreamReader&) { return 0; };
  // The type int has no streamer yet, so it is the name check that refuses this one. The unary
  // plus turns the lambdas into plain function pointers.
  EXPECT_THROW(art::registerStreamer<int>("test::Sample", +writeInt, +readInt), art::Exception);
  // Both conflict checks come before the insertions, so a refused registration leaves no entry
  // behind.
  EXPECT_EQ(art::findStreamer(typeid(int)), nullptr);
}

TEST(StreamerRegistry, UnregisteredTypeHasNoStreamerAndADemangledName)
{
  EXPECT_EQ(art::findStreamer(typeid(Unregistered)), nullptr);
  EXPECT_EQ(art::findStreamerByName("no::Such"), nullptr);
  // With no streamer to name it, the type falls back to its demangled spelling.
  EXPECT_EQ(art::friendlyClassName(typeid(Unregistered)), "(anonymous namespace)::Unregistered");
}

TEST(BranchDescription, BranchNameJoinsFriendlyNameLabelInstanceProcess)
{
  art::BranchDescription const d{typeid(Sample), "daq", "V1724", "TEST"};
  EXPECT_EQ(d.branchName(), "test::Sample_daq_V1724_TEST");
  EXPECT_TRUE(d.sameProductAs(art::BranchDescription{typeid(Sample), "daq", "V1724", "TEST"}));
  // This description and the next each differ in one part, first the instance and then the type.
  EXPECT_FALSE(d.sameProductAs(art::BranchDescription{typeid(Sample), "daq", "", "TEST"}));
  EXPECT_FALSE(d.sameProductAs(art::BranchDescription{typeid(int), "daq", "V1724", "TEST"}));
}
