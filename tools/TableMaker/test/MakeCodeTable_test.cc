// make-code-table on event files of simulated digitizer data: the table it
// writes is the optimal table of exactly the selected fragments, reads back,
// and codes other simulated data losslessly; every failure leaves the output
// file as it was.
#include "tools/TableMaker/MakeCodeTable.h"

#include "Compression/Decoder.h"
#include "Compression/Encoder.h"
#include "Compression/SymTable.h"
#include "Data/V172xFragment.h"
#include "art_persistency/EventFileWriter.h"
#include "canvas/Persistency/Common/EDProduct.h"
#include "canvas/Persistency/Provenance/BranchDescription.h"
#include "tools/WaveformSimulator/WaveformModel.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct RunResult {
  int status;
  std::string out;
  std::string err;
};

// Calls the command in this process and captures both of its streams, so tests can check the
// messages as well as the status.
RunResult makeTable(std::vector<std::string> const& args) {
  std::ostringstream out, err;
  int const status = kt30::makeCodeTable(args, out, err);
  return {status, out.str(), err.str()};
}

// Short records keep the event files small. Equal seeds give equal fragments, which lets a test
// simulate again what the files hold.
kt30::WaveformSettings smallBoards(std::uint64_t seed) {
  kt30::WaveformSettings s;
  s.V1720_samples = 400;
  s.V1724_samples = 400;
  s.seed = seed;
  return s;
}

// One event's products: fragment collections by instance name, under one label.
struct StoredEvent {
  std::uint32_t event;
  std::string label;
  std::vector<std::pair<std::string, artdaq::Fragments>> collections;
};

// Stores each event under run 1, subrun 0, with its products in the order of its collections.
void writeEventFile(std::string const& path, std::vector<StoredEvent> const& events) {
  art::eventfile::EventFileWriter writer(path);
  for (StoredEvent const& e : events) {
    std::vector<art::BranchDescription> descriptions;
    std::vector<std::unique_ptr<art::EDProduct>> products;
    for (auto const& [instance, fragments] : e.collections) {
      descriptions.emplace_back(typeid(artdaq::Fragments), e.label, instance, "SIM");
      products.push_back(std::make_unique<art::Wrapper<artdaq::Fragments>>(std::make_unique<artdaq::Fragments>(fragments)));
    }
    std::vector<art::eventfile::OutputProduct> out;
    // The pointers are taken only after both vectors are complete, since growing descriptions
    // could move its elements and leave earlier pointers dangling.
    for (std::size_t i = 0; i < products.size(); ++i) out.push_back({&descriptions[i], products[i].get()});
    writer.writeEvent(art::EventID(1, 0, e.event), art::Timestamp(e.event), out);
  }
  writer.close();
}

// Holds both board models in every event, so that a selection by instance always has something to
// leave out.
StoredEvent simulatedEvent(kt30::WaveformModel const& sim, std::uint32_t event) {
  return {event,
          "daq",
          {{"V1720", sim.makeDigitizerFragments(kt30::BoardModel::V1720, event)},
           {"V1724", sim.makeDigitizerFragments(kt30::BoardModel::V1724, event)}}};
}

// Anything but "V1720" is taken for a V1724, which is enough for the two instances written here.
kt30::BoardModel boardOf(std::string const& instance) {
  return instance == "V1720" ? kt30::BoardModel::V1720 : kt30::BoardModel::V1724;
}

std::string readText(fs::path const& p) {
  std::ifstream in(p);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives each test two event files with five events apiece, in a directory of its own that is
// removed afterwards.
class MakeCodeTable : public ::testing::Test {
protected:
  static constexpr std::uint32_t kEventsPerFile = 5;

  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's files.
    dir_ = fs::temp_directory_path() / ("make-code-table-test-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    kt30::WaveformModel const sim(smallBoards(1));
    for (int f = 0; f < 2; ++f) {
      std::vector<StoredEvent> events;
      // Event numbers run on across the files: 1 to 5 in the first, 6 to 10 in the second.
      for (std::uint32_t e = 1; e <= kEventsPerFile; ++e) events.push_back(simulatedEvent(sim, f * kEventsPerFile + e));
      files_.push_back(path("sim" + std::to_string(f) + ".evt"));
      writeEventFile(files_.back(), events);
    }
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(std::string const& name) const { return (dir_ / name).string(); }

  // Takes the arguments by value and appends both event files, so the caller's options come first.
  std::vector<std::string> withFiles(std::vector<std::string> args) const {
    args.insert(args.end(), files_.begin(), files_.end());
    return args;
  }

  fs::path dir_;
  std::vector<std::string> files_;
};

TEST_F(MakeCodeTable, WritesTheOptimalTableOfTheSelectedFragmentsThatCodesOtherDataLosslessly) {
  struct Case {
    std::string instance;
    bool diffs;
    unsigned max_length;  // 0: not given, the default of 20 bits
  };
  // The cases cover both boards, plain and difference mode, and limits from 9 to 32 bits; the 0
  // leaves the option out, so the default limit is tested as well.
  for (Case const& c : std::vector<Case>{{"V1720", false, 0}, {"V1724", false, 32}, {"V1720", true, 32},
                                         {"V1724", true, 9}}) {
    SCOPED_TRACE(c.instance + (c.diffs ? " diffs" : " plain") + " max " + std::to_string(c.max_length));
    std::string const table_file = path("table.txt");
    std::vector<std::string> args = {"--instance", c.instance, "-o", table_file};
    if (c.max_length != 0) args.insert(args.end(), {"--max-length", std::to_string(c.max_length)});
    if (c.diffs) args.push_back("--diffs");
    unsigned const max_length = c.max_length != 0 ? c.max_length : 20;
    RunResult const r = makeTable(withFiles(args));
    // Stops the test here on failure, because there would be no new table to read back.
    ASSERT_EQ(r.status, 0) << r.err;
    // Two files of kEventsPerFile = 5 events each.
    EXPECT_NE(r.out.find("from 10 events in 2 files"), std::string::npos) << r.out;

    kt30::SymTable table;
    kt30::readTable(table_file, table, 4096);

    // The same fragments counted here give the same table: nothing of
    // another instance, nothing missed, nothing counted twice.
    kt30::WaveformModel const sim(smallBoards(1));
    // One bin for each 16-bit symbol, the same size the command uses.
    kt30::Histogram histogram(65536, 0);
    for (std::uint32_t e = 1; e <= 2 * kEventsPerFile; ++e)
      for (artdaq::Fragment const& f : sim.makeDigitizerFragments(boardOf(c.instance), e)) {
        // Counted straight from the simulated fragments, without the event files in between, so a
        // fragment lost or altered in storage would show as a different table.
        kt30::V172xFragment const view(f);
        kt30::addToHistogram(view.dataBegin(), view.dataEnd(), c.diffs, histogram);
      }
    // Relies on buildTable giving the same table for the same counts and limit.
    EXPECT_EQ(table, kt30::buildTable(histogram, max_length));
    for (SymCode const& code : table) EXPECT_LE(code.length, max_length);

    // Other data (another seed, other events) code losslessly and compactly.
    kt30::Encoder const encode(table, c.diffs);
    kt30::Decoder const decode(table);
    kt30::WaveformModel const other(smallBoards(99));
    for (artdaq::Fragment const& f : other.makeDigitizerFragments(boardOf(c.instance), 1000)) {
      kt30::V172xFragment const view(f);
      kt30::DataVec code(2 * f.dataSize(), 0);
      kt30::reg_type const bits = encode(view.dataBegin(), view.dataEnd(), code);
      // The fill value 0xA5A5 is 42405, above the largest 14-bit sample of 16383, so a sample the
      // decoder failed to write can't pass for a correct one.
      std::vector<kt30::adc_type> back(view.total_adc_values(), 0xA5A5);
      decode(bits, code.data(), code.size(), back.data(), back.data() + back.size(), c.diffs);
      // The decoded samples are compared with the fragment itself, in difference mode too, since
      // decoding has to undo the differences.
      EXPECT_TRUE(std::equal(back.begin(), back.end(), view.dataBegin()));
      // Fewer than 8 bits per sample on average.
      EXPECT_LT(bits, 8 * view.total_adc_values());  // well under the 12 or 14 raw bits
    }
  }
}

// Each case runs the command against an existing table file and expects a given status, a given
// part of the message and the old file contents. Status 1 stands for failures while reading,
// counting or building, status 2 for arguments refused before any file is opened.
TEST_F(MakeCodeTable, FailuresLeaveTheOutputUntouched) {
  std::string const table_file = path("table.txt");
  std::string const truncated = path("truncated.evt");
  fs::copy_file(files_[0], truncated);
  // Half of a valid file, so that it starts out well and breaks off later.
  fs::resize_file(truncated, fs::file_size(truncated) / 2);

  kt30::WaveformModel const sim(smallBoards(1));
  // Only the second fragment is damaged, so the error must name index 1 and comes after fragment 0
  // has been counted.
  artdaq::Fragments bad = sim.makeDigitizerFragments(kt30::BoardModel::V1720, 1);
  std::uint32_t word0;
  std::memcpy(&word0, bad[1].dataBegin(), 4);
  // Keeps the top four bits and replaces the 28-bit event_size. dataSize() counts 64-bit words,
  // hence the factor 2: a payload of 802 words holds 1604 32-bit words and gets an event_size of
  // 1605.
  word0 = (word0 & 0xF0000000u) | static_cast<std::uint32_t>(bad[1].dataSize() * 2 + 1);  // one word past the payload
  std::memcpy(bad[1].dataBegin(), &word0, 4);
  std::string const bad_file = path("bad.evt");
  writeEventFile(bad_file, {{7, "daq", {{"V1720", bad}}}});
  std::string const empty_file = path("empty.evt");
  // The product exists but its collection has no fragments, which must be reported differently
  // from a product that isn't there.
  writeEventFile(empty_file, {{8, "daq", {{"V1720", {}}}}});

  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  // The two bad limits fail at different stages: 2 is a legal option value, but two bits give at
  // most four codes, too few for these data, so building fails with status 1; 33 is refused by the
  // parser with status 2.
  for (Case const& c : std::vector<Case>{
           {withFiles({"--instance", "V1495", "-o", table_file}), 1,
            "no fragments of daq/V1495 in the files; they hold daq/V1720, daq/V1724"},
           {withFiles({"--label", "sim", "--instance", "V1720", "-o", table_file}), 1, "no fragments of sim/V1720"},
           {{"--instance", "V1720", "-o", table_file, files_[0], path("missing.evt")}, 1, "missing.evt"},
           {{"--instance", "V1720", "-o", table_file, truncated}, 1, "truncated.evt"},
           {{"--instance", "V1720", "-o", table_file, bad_file}, 1,
            "event 7, artdaq::Fragments_daq_V1720_SIM fragment 1: event_size reaches past the end of the payload"},
           {{"--instance", "V1720", "-o", table_file, empty_file}, 1, "no fragments of daq/V1720 in the files; its collections are empty"},
           {withFiles({"--instance", "V1720", "--max-length", "2", "-o", table_file}), 1, "CodeTable"},
           {withFiles({"-o", table_file}), 2, "--instance is required"},
           {withFiles({"--instance", "V1720"}), 2, "-o TABLE is required"},
           {{"--instance", "V1720", "-o", table_file}, 2, "no event files given"},
           {withFiles({"--instance", "V1720", "--max-length", "33", "-o", table_file}), 2, "--max-length"},
           {withFiles({"--instance", "V1720", "--max-length", "-1", "-o", table_file}), 2, "--max-length"},
           {withFiles({"--instance", "V1720", "--bits", "-o", table_file}), 2, "unknown option '--bits'"},
       }) {
    // Written afresh for each case, so that damage done by one case can't hide or cause a failure
    // in the next.
    std::ofstream(table_file) << "previous table\n";
    RunResult const r = makeTable(c.args);
    EXPECT_EQ(r.status, c.status) << c.message << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(readText(table_file), "previous table\n") << c.message;
  }
  // Checked once after all cases: a temporary table left behind by any of them would still be in
  // the directory.
  for (auto const& entry : fs::directory_iterator(dir_))
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
}

}  // namespace
