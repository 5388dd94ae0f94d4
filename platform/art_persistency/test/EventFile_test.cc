// The event-file writer and reader on their own: what goes in comes back in
// order, a file has its final name only once closed, and every truncation,
// flipped byte or malformed structure is an InvalidFile error naming the file
// and the byte offset.

#include "TestFiles.h"
#include "plugins/EvfTestData.h"
#include "art_persistency/Crc32c.h"
#include "art_persistency/EventFileReader.h"
#include "art_persistency/EventFileWriter.h"
#include "canvas/Persistency/Common/EDProduct.h"
#include "canvas/Persistency/Common/Streamer.h"
#include "canvas/Persistency/Provenance/BranchDescription.h"
#include "canvas/Utilities/Exception.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace art::eventfile;
using namespace eventfile_test;

namespace {

  // One product to write: its description and the object behind it.
  struct Product {
    // The unique_ptr makes a Product movable but not copyable, which is why the tests fill their
    // vectors with push_back and not from a braced list.
    art::BranchDescription description;
    std::unique_ptr<art::EDProduct> object;
  };

  // The process name is fixed to TEST, so label daq with instance TPC is stored as
  // artdaq::Fragments_daq_TPC_TEST.
  Product fragmentsProduct(std::string const& label, std::string const& instance, artdaq::Fragments fragments)
  {
    return Product{art::BranchDescription{typeid(artdaq::Fragments), label, instance, "TEST"},
                   std::make_unique<art::Wrapper<artdaq::Fragments>>(
                     std::make_unique<artdaq::Fragments>(std::move(fragments)))};
  }

  void writeEvent(EventFileWriter& w, art::EventID const& id, std::vector<Product> const& products)
  {
    // The list holds plain pointers into products, which has to stay alive and unchanged until the
    // writer's call returns.
    std::vector<OutputProduct> out;
    for (auto const& p : products)
      out.push_back(OutputProduct{&p.description, p.object.get()});
    // The time is 1000 plus the event number, so event 3 reads back as t=1003. Run and subrun do
    // not enter into it: event 3:0:1 has t=1001 just like event 1:0:1.
    w.writeEvent(id, art::Timestamp{1000u + id.event()}, out);
  }

  // Reads the whole file, rebuilding every product, into one line per entry.
  std::vector<std::string> readAll(std::string const& path,
                                   std::function<void(StoredProduct const&, art::EDProduct const&)> seeProduct = {})
  {
    std::vector<std::string> lines;
    EventFileReader reader{path};
    // A null pointer marks the regular end of the file. Damage is reported by an exception that
    // passes through to the caller, so no partial list is returned.
    while (auto const* entry = reader.next()) {
      std::ostringstream line;
      switch (entry->type) {
      case FileEntry::Type::Run: line << "run " << entry->id.run(); break;
      case FileEntry::Type::SubRun: line << "subrun " << entry->id.run() << ':' << entry->id.subRun(); break;
      case FileEntry::Type::Event:
        line << "event " << entry->id.run() << ':' << entry->id.subRun() << ':' << entry->id.event() << " t=" << entry->time.value();
        for (auto const& p : entry->products) {
          line << ' ' << p.branchName();
          // The product is rebuilt even when no callback looks at it, because data that cannot be
          // rebuilt comes to light here; the tests of stored products rely on that.
          auto product = reader.readProduct(p);
          if (seeProduct)
            seeProduct(p, *product);
        }
      }
      lines.push_back(line.str());
    }
    return lines;
  }

  // The offset named by an InvalidFile error on `path`, after checking its form.
  std::uint64_t invalidFileOffset(std::string const& path, std::function<void()> const& action)
  {
    try {
      action();
    }
    catch (art::Exception const& e) {
      EXPECT_EQ(e.categoryCode(), art::errors::InvalidFile) << e.what();
      std::string const what = e.what();
      std::string const prefix = "event file '" + path + "' at byte offset ";
      // npos is handed on as soon as one search fails, so no later step works with a bad position.
      // In "at byte offset 120: text" digits points to the 1 and end to the colon, and 120 is
      // returned. end == digits means that no digit follows the prefix.
      auto const at = what.find(prefix);
      auto const digits = at == std::string::npos ? at : at + prefix.size();
      auto const end = digits == std::string::npos ? digits : what.find_first_not_of("0123456789", digits);
      if (end == std::string::npos || end == digits || what.compare(end, 2, ": ") != 0) {
        ADD_FAILURE() << "message does not name the file and offset: " << what;
        // The largest 64-bit value is no offset in a test file, so the comparison in the caller
        // fails too.
        return ~0ull;
      }
      return std::stoull(what.substr(digits, end - digits));
    }
    ADD_FAILURE() << "no InvalidFile error for " << path;
    return ~0ull;
  }

  class EventFileTest : public ::testing::Test {
  protected:
    // dir has to be declared before path: members are initialised in that order, and path is built
    // from dir.
    ScratchDir dir;
    std::string path = dir.file("events.evt");

    // Run 1 with subruns 0 and 1, an empty run 2, run 3 with one event; the
    // products are two fragment collections and an empty one.
    void writeSample(std::size_t payloadWords)
    {
      EventFileWriter w{path};
      std::vector<Product> products;
      products.push_back(fragmentsProduct("daq", "TPC", evftest::fragmentsFor({1, 0, 1}, "TPC", {3, payloadWords})));
      products.push_back(fragmentsProduct("daq", "PMT", evftest::fragmentsFor({1, 0, 1}, "PMT", {2, payloadWords / 2})));
      products.push_back(fragmentsProduct("trig", "", {}));
      // Subrun 1:1, run 3 and subrun 3:0 get no begin call below, and the reader is still expected
      // to find them: the writer adds the records that an event needs before it.
      w.beginRun(art::RunID{1});
      w.beginSubRun(art::SubRunID{1, 0});
      writeEvent(w, art::EventID{1, 0, 1}, products);
      writeEvent(w, art::EventID{1, 0, 2}, {});
      writeEvent(w, art::EventID{1, 1, 3}, products);
      w.beginRun(art::RunID{2});
      writeEvent(w, art::EventID{3, 0, 1}, products);
      w.close();
    }
  };

  TEST_F(EventFileTest, ReadsBackEveryEntryInOrderWithEqualProducts)
  {
    writeSample(40);
    std::vector<artdaq::Fragments> seen;
    auto const lines = readAll(path, [&seen](StoredProduct const&, art::EDProduct const& product) {
      auto const* fragments = art::productAs<artdaq::Fragments>(product);
      ASSERT_NE(fragments, nullptr);
      seen.push_back(*fragments);
    });
    // Event 1:0:2 has no products and run 2 has neither subruns nor events; both still show up as
    // entries of their own.
    std::vector<std::string> const expected = {
      "run 1", "subrun 1:0",
      "event 1:0:1 t=1001 artdaq::Fragments_daq_TPC_TEST artdaq::Fragments_daq_PMT_TEST "
      "artdaq::Fragments_trig__TEST",
      "event 1:0:2 t=1002", "subrun 1:1",
      "event 1:1:3 t=1003 artdaq::Fragments_daq_TPC_TEST artdaq::Fragments_daq_PMT_TEST "
      "artdaq::Fragments_trig__TEST",
      "run 2", "run 3", "subrun 3:0",
      "event 3:0:1 t=1001 artdaq::Fragments_daq_TPC_TEST artdaq::Fragments_daq_PMT_TEST "
      "artdaq::Fragments_trig__TEST"};
    EXPECT_EQ(lines, expected);
    ASSERT_EQ(seen.size(), 9u);
    // Products arrive event by event, so index 3 * event + k is product k: 0 for TPC, 1 for PMT, 2
    // for the empty collection. Event 1:0:2 adds none, which makes 9 in total. The three events
    // share the contents made for event 1:0:1, and PMT has 40 / 2 = 20 words.
    for (std::size_t event = 0; event < 3; ++event) {
      EXPECT_TRUE(evftest::sameWords(seen[3 * event], evftest::fragmentsFor({1, 0, 1}, "TPC", {3, 40})));
      EXPECT_TRUE(evftest::sameWords(seen[3 * event + 1], evftest::fragmentsFor({1, 0, 1}, "PMT", {2, 20})));
      EXPECT_TRUE(seen[3 * event + 2].empty());
    }
    EXPECT_EQ(seen[0][0].metadataWords(), 1u);
    EXPECT_EQ(seen[0][1].metadataWords(), 0u);
  }

  TEST_F(EventFileTest, FileHasItsFinalNameOnlyAfterClose)
  {
    {
      EventFileWriter w{path};
      writeEvent(w, art::EventID{1, 0, 1}, {});
      EXPECT_FALSE(exists(path));
      ASSERT_EQ(dir.entries().size(), 1u);
      EXPECT_EQ(dir.entries()[0].rfind("events.evt.partial.", 0), 0u);
      w.close();
      EXPECT_EQ(dir.entries(), std::vector<std::string>{"events.evt"});
    }
    {
      // This writer goes out of scope without close(), so its destructor has to remove the partial
      // file and leave the finished one alone.
      EventFileWriter abandoned{dir.file("abandoned.evt")};
      writeEvent(abandoned, art::EventID{1, 0, 1}, {});
    }
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"events.evt"});
  }

  TEST_F(EventFileTest, TwoWritersOfOneNameNeverMixTheirRecords)
  {
    // Both writers are open at once on one final name, and their events alternate. The first file
    // has to hold events 1 and 2 of run 1 with nothing of run 2 between them.
    EventFileWriter first{path};
    EventFileWriter second{path};
    writeEvent(first, art::EventID{1, 0, 1}, {});
    writeEvent(second, art::EventID{2, 0, 1}, {});
    writeEvent(first, art::EventID{1, 0, 2}, {});
    first.close();
    EXPECT_EQ(readAll(path), (std::vector<std::string>{"run 1", "subrun 1:0", "event 1:0:1 t=1001", "event 1:0:2 t=1002"}));
    second.close(); // the later close wins, with a whole file of its own
    EXPECT_EQ(readAll(path), (std::vector<std::string>{"run 2", "subrun 2:0", "event 2:0:1 t=1001"}));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"events.evt"});
  }

  TEST_F(EventFileTest, ProductWithoutStreamerIsRefusedAndLeavesNoTrace)
  {
    struct NoStreamer {};
    Product unstreamable{art::BranchDescription{typeid(NoStreamer), "maker", "", "TEST"},
                         std::make_unique<art::Wrapper<NoStreamer>>(std::make_unique<NoStreamer>())};
    EventFileWriter w{path};
    std::vector<Product> products;
    // The product that can be stored stands first, so a refusal that left part of the event behind
    // would show in the file.
    products.push_back(fragmentsProduct("daq", "", evftest::fragmentsFor({1, 0, 1}, "", {1, 4})));
    products.push_back(std::move(unstreamable));
    try {
      writeEvent(w, art::EventID{1, 0, 1}, products);
      FAIL() << "a product without a streamer was written";
    }
    catch (art::Exception const& e) {
      EXPECT_EQ(e.categoryCode(), art::errors::DictionaryNotFound);
      EXPECT_NE(std::string{e.what()}.find("_maker__TEST"), std::string::npos) << e.what();
    }
    // The writer can still be closed after the refusal, and the file is complete but empty: not
    // even the run and subrun records that would have come before the event are in it.
    w.close();
    EXPECT_TRUE(readAll(path).empty());
  }

  // Where each record starts, from the intact file.
  std::vector<std::uint64_t> recordStarts(std::string const& path)
  {
    std::vector<std::uint64_t> starts;
    // Records are read here without a look at their meaning. The end-of-file record is among them,
    // so damage to it can be assigned to a start as well.
    RecordFileReader records{path};
    while (auto r = records.next())
      starts.push_back(r->offset);
    return starts;
  }

  TEST_F(EventFileTest, EveryTruncationIsReportedAtOrBeforeTheCut)
  {
    // Small payloads keep the file short, since the loop reads a copy for each of its bytes.
    writeSample(3);
    auto const bytes = readBytes(path);
    std::string const cut = dir.file("cut.evt");
    // The full length is left out because it would be the intact file. A cut right after a record
    // leaves well-formed records, yet it is an error because the end-of-file record is gone.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
      writeBytes(cut, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(length)));
      auto const offset = invalidFileOffset(cut, [&] { readAll(cut); });
      ASSERT_LE(offset, length) << "cut at " << length;
    }
  }

  TEST_F(EventFileTest, EveryFlippedByteIsReportedAtTheStartOfItsRecord)
  {
    writeSample(3);
    auto const bytes = readBytes(path);
    auto const starts = recordStarts(path);
    std::string const flipped = dir.file("flipped.evt");
    for (std::size_t at = 0; at < bytes.size(); ++at) {
      auto copy = bytes;
      // XOR with a value other than zero changes the byte whatever it was, so no copy equals the
      // original.
      copy[at] ^= 0x10;
      writeBytes(flipped, copy);
      std::uint64_t expected = 0; // the preamble's own checks report offset 0
      // The last start not beyond the byte wins: with records at 16 and 60, byte 59 would belong
      // to the first and byte 60 to the second.
      for (auto start : starts)
        if (start <= at)
          expected = start;
      ASSERT_EQ(invalidFileOffset(flipped, [&] { readAll(flipped); }), expected) << "byte " << at;
    }
  }

  // Files whose every checksum is right but whose structure is not.
  struct Malformed {
    char const* name;
    // Fills a writer that the test has opened and commits afterwards, so an entry does not commit
    // by itself.
    std::function<void(RecordFileWriter&)> write;
    char const* problem;
  };

  void record(RecordFileWriter& w, RecordKind kind, std::function<void(art::StreamWriter&)> const& fill)
  {
    // Going through RecordFileWriter gives the record a right checksum whatever fill puts into it,
    // so the reader has to object to the contents.
    art::StreamWriter out{w.beginRecord()};
    fill(out);
    w.endRecord(kind);
  }

  void run(RecordFileWriter& w, std::uint32_t number)
  {
    record(w, RecordKind::BeginRun, [=](art::StreamWriter& o) { o.put_u32(number); });
  }

  void subRun(RecordFileWriter& w, std::uint32_t r, std::uint32_t s)
  {
    record(w, RecordKind::BeginSubRun, [=](art::StreamWriter& o) {
      o.put_u32(r);
      o.put_u32(s);
    });
  }

  void event(RecordFileWriter& w, std::uint32_t r, std::uint32_t s, std::uint32_t e, std::uint32_t products = 0)
  {
    // The fields are run, subrun and event number, a time of 0 in 8 bytes, and the product count.
    // No product follows, so a count other than 0 announces something that is not in the record.
    record(w, RecordKind::Event, [=](art::StreamWriter& o) {
      o.put_u32(r);
      o.put_u32(s);
      o.put_u32(e);
      o.put_u64(0);
      o.put_u32(products);
    });
  }

  // One stored product of an Event record payload.
  void storedProduct(art::StreamWriter& o, std::string const& type, std::vector<std::uint8_t> const& data)
  {
    // Type, label, instance and process are each stored as a 4-byte length and the characters; an
    // 8-byte size and the data follow.
    for (std::string name : {type, std::string{"daq"}, std::string{"TPC"}, std::string{"TEST"}}) {
      o.put_u32(static_cast<std::uint32_t>(name.size()));
      o.put_bytes(name.data(), name.size());
    }
    o.put_u64(data.size());
    o.put_bytes(data.data(), data.size());
  }

  // Event 1 of run 1 subrun 0 holding the given products.
  void eventWith(RecordFileWriter& w, std::function<void(art::StreamWriter&)> const& products, std::uint32_t count)
  {
    record(w, RecordKind::Event, [&](art::StreamWriter& o) {
      // The same fields as in event(). count is written as given and not checked against what
      // products adds, so the caller has to keep the two in step.
      for (std::uint32_t field : {1u, 0u, 1u})
        o.put_u32(field);
      o.put_u64(0);
      o.put_u32(count);
      products(o);
    });
  }

  void end(RecordFileWriter& w, std::uint64_t records, std::uint64_t events)
  {
    // The number of records does not include this one: a run, a subrun and an event before it make
    // 3 records and 1 event.
    record(w, RecordKind::EndOfFile, [=](art::StreamWriter& o) {
      o.put_u64(records);
      o.put_u64(events);
    });
  }

  // A file of run 1, subrun 0 and event 1 holding one stored product.
  void writeOneProduct(std::string const& file, std::string const& type, std::vector<std::uint8_t> const& data)
  {
    RecordFileWriter w{file};
    run(w, 1);
    subRun(w, 1, 0);
    eventWith(w, [&](art::StreamWriter& o) { storedProduct(o, type, data); }, 1);
    // The counts match the records above, so an error on reading has to come from the type or the
    // data of the product.
    end(w, 3, 1);
    w.commit();
  }

  // In "record with extra bytes" an 8-byte value stands where a run number takes 4, which leaves 4
  // bytes over. In "record too short" the run number uses up the 4 bytes and none are left for the
  // subrun. Entries without end() are meant to fail before an end record would be reached or, for
  // "missing end record", by its absence.
  Malformed const malformed[] = {
    {"event before its run", [](auto& w) { event(w, 1, 0, 1); end(w, 1, 1); }, "does not follow the start of its subrun"},
    {"event of another subrun", [](auto& w) { run(w, 1); subRun(w, 1, 0); event(w, 1, 2, 1); end(w, 3, 1); },
     "does not follow the start of its subrun"},
    {"subrun of another run", [](auto& w) { run(w, 1); subRun(w, 2, 0); end(w, 2, 0); },
     "does not follow the start of its run"},
    {"unknown record kind", [](auto& w) { record(w, RecordKind{77}, [](auto&) {}); end(w, 1, 0); },
     "unknown record kind 77"},
    {"missing end record", [](auto& w) { run(w, 1); }, "without an end-of-file record"},
    {"end record miscounts", [](auto& w) { run(w, 1); subRun(w, 1, 0); event(w, 1, 0, 1); end(w, 3, 2); },
     "counts 3 records and 2 events"},
    {"record with extra bytes", [](auto& w) { record(w, RecordKind::BeginRun, [](auto& o) { o.put_u64(1); }); },
     "4 bytes after its last field"},
    {"record too short", [](auto& w) { record(w, RecordKind::BeginSubRun, [](auto& o) { o.put_u32(1); }); },
     "ends inside its subrun number"},
    {"product count beyond the record", [](auto& w) { run(w, 1); subRun(w, 1, 0); event(w, 1, 0, 1, 0xFFFFFFFFu); },
     "product count 4294967295 cannot fit"},
    {"product size beyond the record",
     [](auto& w) {
       run(w, 1);
       subRun(w, 1, 0);
       record(w, RecordKind::Event, [](art::StreamWriter& o) {
         // As 4-byte fields: run 1, subrun 0, event 1, two zeros for the 8-byte time, one product,
         // and four empty names, each a length of 0. The size that follows is the largest 64-bit
         // value; a check that added it to the current position could wrap round and let it pass.
         for (std::uint32_t field : {1u, 0u, 1u, 0u, 0u, 1u, 0u, 0u, 0u, 0u})
           o.put_u32(field);
         o.put_u64(~0ull);
       });
     },
     "ends inside its product data"},
    {"product stored twice",
     [](auto& w) {
       run(w, 1);
       subRun(w, 1, 0);
       // Eight zero bytes are a valid empty collection, so the error has to come from the repeated
       // name and not from the data.
       eventWith(w, [](art::StreamWriter& o) {
         storedProduct(o, "artdaq::Fragments", std::vector<std::uint8_t>(8, 0));
         storedProduct(o, "artdaq::Fragments", std::vector<std::uint8_t>(8, 0));
       }, 2);
       end(w, 3, 1);
     },
     "product artdaq::Fragments_daq_TPC_TEST is stored twice in one event"},
  };

  TEST_F(EventFileTest, MalformedStructureIsReported)
  {
    for (auto const& m : malformed) {
      std::string const file = dir.file("malformed.evt");
      {
        RecordFileWriter w{file};
        m.write(w);
        w.commit();
      }
      try {
        readAll(file);
        ADD_FAILURE() << m.name << ": read without error";
      }
      catch (art::Exception const& e) {
        EXPECT_EQ(e.categoryCode(), art::errors::InvalidFile) << m.name;
        EXPECT_NE(std::string{e.what()}.find(m.problem), std::string::npos) << m.name << ": " << e.what();
        EXPECT_NE(std::string{e.what()}.find("'" + file + "' at byte offset "), std::string::npos) << e.what();
      }
    }
  }

  // Checksums right, product data wrong: the product's own reader must refuse.
  TEST_F(EventFileTest, StoredProductsThatCannotBeRebuiltAreReported)
  {
    // The first 8 bytes announce no fragments; the other 8 belong to nothing and have to be
    // reported, not ignored.
    std::vector<std::uint8_t> emptyPlusWord(16, 0);
    std::vector<std::uint8_t> headerless(8 * 3, 0);
    // Numbers are stored lowest byte first, so setting bytes 0 and 8 makes the first two 8-byte
    // words 1.
    headerless[0] = 1; // one fragment
    headerless[8] = 1; // of one word, too short for a header
    // The codes tell the cases apart: DictionaryNotFound when there is no streamer to try,
    // InvalidFile when there is one and the data does not fit it.
    struct {
      char const* type;
      std::vector<std::uint8_t> data;
      art::errors::ErrorCodes code;
      char const* problem;
    } const cases[] = {
      {"no::SuchType", {}, art::errors::DictionaryNotFound,
       "no streamer is registered for type no::SuchType, and no streamer map (*.streamers) in the plug-in path"},
      {"artdaq::Fragments", emptyPlusWord, art::errors::InvalidFile, "leaves 8 of its 16 bytes unread"},
      {"artdaq::Fragments", headerless, art::errors::InvalidFile,
       "product artdaq::Fragments_daq_TPC_TEST cannot be rebuilt from its data"},
    };
    for (auto const& c : cases) {
      writeOneProduct(path, c.type, c.data);
      try {
        readAll(path);
        ADD_FAILURE() << c.problem << ": no error";
      }
      catch (art::Exception const& e) {
        EXPECT_EQ(e.categoryCode(), c.code) << e.what();
        EXPECT_NE(std::string{e.what()}.find(c.problem), std::string::npos) << e.what();
        EXPECT_NE(std::string{e.what()}.find(path), std::string::npos) << e.what();
      }
    }
  }

  // A class no streamer is registered for is looked up in the streamer maps
  // of the plug-in path (ART_PLUGIN_PATH first); a map line that names no
  // loadable library, or a library that registers no streamer for the
  // class, is refused naming the class.
  TEST_F(EventFileTest, StreamerMapsThatCannotServeAClassAreReported)
  {
    char const* build = std::getenv("QUARLEN_BUILD_DIR");
    ASSERT_NE(build, nullptr) << "run the test through ctest";
    ScratchDir plugins;
    // The link gives a real library a name of the test's own in the plug-in directory, so that
    // loading works and the lookup after it still fails.
    std::filesystem::create_symlink(std::filesystem::path{build} / "lib" / "libart_unfinished_files.so",
                                    plugins.file("libnostreamers.so"));
    // The temporary stream is destroyed at the end of the statement, which closes the file, so the
    // map is written out before the first lookup.
    std::ofstream{plugins.file("test.streamers")} << "no::Library libabsent.so\n"
                                                     "no::Streamer libnostreamers.so\n"
                                                     "no::Place ../lib/libnostreamers.so\n";
    // The variable belongs to the whole process, so it is removed at the end for the tests that
    // follow.
    ASSERT_EQ(::setenv("ART_PLUGIN_PATH", plugins.path().c_str(), 1), 0);
    struct {
      char const* type;
      art::errors::ErrorCodes code;
      std::vector<std::string> said;
    } const cases[] = {
      {"no::Library", art::errors::Configuration,
       {"cannot load the library " + plugins.file("libabsent.so"), plugins.file("test.streamers"), "'no::Library'"}},
      {"no::Streamer", art::errors::DictionaryNotFound,
       {"no streamer is registered for type no::Streamer, though the library that the streamer map names for it "
        "was loaded"}},
      {"no::Place", art::errors::Configuration, {"names '../lib/libnostreamers.so' for class 'no::Place'"}},
      {"no::Unmapped", art::errors::DictionaryNotFound,
       {"no streamer map (*.streamers) in the plug-in path " + plugins.path() + ":"}},
    };
    for (auto const& c : cases) {
      // Empty data is enough, since the lookup of the streamer fails before the data matters.
      writeOneProduct(path, c.type, {});
      try {
        readAll(path);
        ADD_FAILURE() << c.type << ": no error";
      }
      catch (art::Exception const& e) {
        EXPECT_EQ(e.categoryCode(), c.code) << e.what();
        for (auto const& text : c.said)
          EXPECT_NE(std::string{e.what()}.find(text), std::string::npos) << text << "\n" << e.what();
      }
    }
    ::unsetenv("ART_PLUGIN_PATH");
  }

  TEST_F(EventFileTest, ForeignFilesAndOtherVersionsAreRefused)
  {
    writeSample(1);
    auto const good = readBytes(path);
    auto newer = good;
    // Byte 8 is in the version field. The checksum over the first 12 bytes is worked out anew
    // below; with the old one the file would be refused as damaged at offset 0, and the version
    // would not be reported.
    newer[8] = 2;
    std::uint32_t const crc = crc32c(newer.data(), 12);
    // The checksum goes into bytes 12 to 15, lowest byte first: for i = 1, its bits 8 to 15 land
    // in byte 13.
    for (int i = 0; i < 4; ++i)
      newer[12 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (8 * i));
    auto trailing = good;
    trailing.push_back(0);
    // The text is 16 bytes long, as many as the 12 bytes and their checksum at the start of an
    // event file, so it is refused for its content and not for its length.
    struct {
      char const* name;
      std::vector<std::uint8_t> bytes;
      std::uint64_t offset;
      char const* problem;
    } const cases[] = {
      {"text", {'h', 'e', 'l', 'l', 'o', ',', ' ', 'w', 'o', 'r', 'l', 'd', '!', '\n', '\n', '\n'}, 0,
       "not an event file"},
      {"empty", {}, 0, "too short to be an event file"},
      {"newer version", newer, 8, "format version 2 is not supported"},
      {"trailing byte", trailing, good.size(), "1 bytes follow the end-of-file record"},
    };
    for (auto const& c : cases) {
      std::string const file = dir.file(c.name);
      writeBytes(file, c.bytes);
      // The file is read twice, since invalidFileOffset returns the offset and keeps the message
      // to itself.
      EXPECT_EQ(invalidFileOffset(file, [&] { readAll(file); }), c.offset) << c.name;
      try {
        readAll(file);
      }
      catch (std::exception const& e) {
        EXPECT_NE(std::string{e.what()}.find(c.problem), std::string::npos) << e.what();
      }
    }
  }

  // The finished file is renamed onto its name: what is there and no regular
  // file (a device such as /dev/null, a named pipe, a directory) is refused
  // before anything is written, and stays as it was.
  TEST_F(EventFileTest, AnEventFileNeverReplacesWhatIsNoRegularFile)
  {
    std::string const pipe = dir.file("pipe.evt"), device = dir.file("null.evt"), directory = dir.file("d.evt");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_TRUE(std::filesystem::create_directory(directory));
    // A null device of the test's own (making one needs the right to).
    bool const haveDevice = ::mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    struct {
      std::string file;
      char const* kind;
      // The type of this pointer picks, from the overloads that std::filesystem has under each
      // name, the one that takes a path alone.
      bool (*still)(std::filesystem::path const&);
    } const cases[] = {
      {pipe, "a named pipe", std::filesystem::is_fifo},
      {directory, "a directory", std::filesystem::is_directory},
      {device, "a character device", std::filesystem::is_character_file},
    };
    for (auto const& c : cases) {
      // Without the right to make a device that case is skipped, and the others still run.
      if (c.file == device && !haveDevice)
        continue;
      SCOPED_TRACE(c.file);
      try {
        EventFileWriter w{c.file};
        ADD_FAILURE() << c.file << " was opened for writing";
      }
      catch (art::Exception const& e) {
        EXPECT_EQ(e.categoryCode(), art::errors::FileOpenError) << e.what();
        EXPECT_NE(std::string{e.what()}.find("cannot write event file '" + c.file + "': it is " + c.kind +
                                             ", not a regular file"),
                  std::string::npos)
          << e.what();
      }
      EXPECT_TRUE(c.still(c.file));
    }
    std::vector<std::string> left{"d.evt", "pipe.evt"};
    // null.evt goes between the two others to keep the list in name order. The comparison also
    // shows that no partial file was left.
    if (haveDevice)
      left.insert(left.begin() + 1, "null.evt");
    EXPECT_EQ(dir.entries(), left);
  }

  TEST_F(EventFileTest, WhatIsNoReadableFileIsAnOpenErrorNeverAWait)
  {
    // A named pipe without a writer would block a plain open for ever.
    std::string const pipe = dir.file("pipe.evt");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // An absent file gives the system's reason, while something that exists but is of the wrong
    // kind gets the reader's own text.
    struct {
      std::string file;
      char const* problem;
    } const cases[] = {
      {dir.file("absent.evt"), "No such file"},
      {dir.file(""), "not a regular file"},
      {pipe, "not a regular file"},
    };
    for (auto const& c : cases) {
      try {
        // The error is expected from the constructor, before a first call of next().
        EventFileReader reader{c.file};
        ADD_FAILURE() << c.file << " was opened";
      }
      catch (art::Exception const& e) {
        EXPECT_EQ(e.categoryCode(), art::errors::FileOpenError) << e.what();
        EXPECT_NE(std::string{e.what()}.find(c.file), std::string::npos) << e.what();
        EXPECT_NE(std::string{e.what()}.find(c.problem), std::string::npos) << e.what();
      }
    }
  }

}
