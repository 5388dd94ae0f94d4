// The benchmark's own correctness: every codec must come back lossless on
// simulated and on raw data (speeds are not judged here), the raw reader and
// the entropy bound must be right, and bad command lines must be refused.
#include "../DataSet.h"
#include "../Entropy.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

using namespace quarlen::bench;
namespace fs = std::filesystem;

namespace {

// Names must match the reported ones exactly. Each has to be present, but an additional codec in
// the output does not fail the test.
std::vector<std::string> const kExpectedCodecs = {
  "table",        "table diffs",        "pod",        "subexp0",        "subexp1",        "zstd -1",
  "zstd -3",      "zstd -19",           "lz4",        "zlib -6",        "xz -6",          "flac -8",
  "memcpy",       "table module",       "table diffs module", "pod module", "subexp0 module", "subexp1 module"};

// The status is the exit code, or -1 when the command could not be started or did not exit
// normally.
struct RunResult {
  int status;
  std::string out;
  std::string err;
};

// Makes one shell word of any text. A single quote can't stand inside single quotes, so each one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quoted(std::string const& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Standard error goes to `err_file` and is read back from it.
RunResult runBench(std::vector<std::string> const& args, fs::path const& err_file) {
  char const* build = std::getenv("QUARLEN_BUILD_DIR");
  std::string cmd = quoted(std::string(build ? build : ".") + "/bin/bench-compression");
  for (std::string const& a : args) cmd += " " + quoted(a);
  // popen passes on standard output only. Sending standard error to a file keeps the two streams
  // apart, so that the JSON can be parsed by itself.
  cmd += " 2>" + quoted(err_file.string());
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) return {-1, "popen failed", {}};
  RunResult r{0, {}, {}};
  char buf[4096];
  // Reads to the end before pclose, since a child with much output would otherwise block on a full
  // pipe.
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) r.out.append(buf, n);
  int const raw = pclose(pipe);
  // pclose gives a wait status, not the exit code, so it has to be unpacked before it can be
  // compared with 0, 1 or 2.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream err(err_file);
  r.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
  return r;
}

class BenchCompression : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's directory,
    // which TearDown deletes whole.
    dir_ = fs::temp_directory_path() / ("bench-compression-test-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string writeFile(std::string const& name, std::vector<unsigned char> const& bytes) {
    fs::path const p = dir_ / name;
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<char const*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
    return p.string();
  }

  // Baseline noise of a 12-bit ADC with a few values beyond 12 bits, which
  // the codes must still carry exactly.
  std::string writeNoise(std::size_t samples) {
    // The fixed seed gives the same samples on each run with a given standard library, so a
    // failure can be repeated.
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(900, 3);
    std::vector<unsigned char> bytes;
    for (std::size_t i = 0; i < samples; ++i) {
      auto s = static_cast<std::uint16_t>(std::lround(noise(rng)));
      // Hits i = 5, 1002, 1999 and so on, odd and even by turns, so both values occur: 20000
      // samples hold 0xFFFF 11 times and 0x1234 10 times. Both lie above 4095, the largest 12-bit
      // value.
      if (i % 997 == 5) s = i % 2 ? 0xFFFF : 0x1234;
      // Low byte first, the order in which readRawSamples takes them.
      bytes.push_back(static_cast<unsigned char>(s & 0xFF));
      bytes.push_back(static_cast<unsigned char>(s >> 8));
    }
    return writeFile("noise.raw", bytes);
  }

  RunResult run(std::vector<std::string> const& args) const { return runBench(args, dir_ / "stderr.txt"); }

  fs::path dir_;
};

// The results alone on standard output; on standard error, as it goes, what
// is being measured: every codec of every data set.
void expectAllLossless(RunResult const& r, std::vector<std::string> const& data_sets) {
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  nlohmann::json const j = nlohmann::json::parse(r.out);
  // Sets are matched by position below, so the caller lists them in output order; a set's name
  // need only contain the text given.
  ASSERT_EQ(j.at("data_sets").size(), data_sets.size());
  for (std::size_t i = 0; i < data_sets.size(); ++i) {
    nlohmann::json const& set = j["data_sets"][i];
    EXPECT_NE(set.at("name").get<std::string>().find(data_sets[i]), std::string::npos);
    EXPECT_GT(set.at("coded_samples").get<std::size_t>(), 0u);
    std::vector<std::string> seen;
    for (nlohmann::json const& c : set.at("codecs")) {
      std::string const name = c.at("name");
      seen.push_back(name);
      EXPECT_TRUE(c.at("lossless").get<bool>()) << set["name"] << ": " << name << " " << c.dump();
      EXPECT_FALSE(c.contains("error")) << name << ": " << c.dump();
      EXPECT_GT(c.at("bits_per_sample").get<double>(), 0) << name;
    }
    for (std::string const& want : kExpectedCodecs) {
      EXPECT_NE(std::find(seen.begin(), seen.end(), want), seen.end()) << set["name"] << " lacks " << want;
      // The closing newline matters: without it the line for "table diffs" would also satisfy the
      // search for "table".
      std::string const line = "bench-compression: " + set.at("name").get<std::string>() + ": measuring " + want + "\n";
      EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
    }
  }
}

}  // namespace

TEST_F(BenchCompression, EveryCodecIsLosslessOnSimulatedFragments) {
  expectAllLossless(run({"--quick", "--json"}), {"V1720", "V1724"});
}

TEST_F(BenchCompression, EveryCodecIsLosslessOnRawSamples) {
  std::string const file = writeNoise(20000);
  // 20000 samples cut at 3000 make six full records and a last one of 2000, so a short record is
  // coded or trained on as well.
  expectAllLossless(run({"--quick", "--json", "--raw", file, "--bits", "12", "--record-samples", "3000"}),
                    {file});
}

TEST_F(BenchCompression, RefusesBadCommandLines) {
  std::string const file = writeNoise(100);
  std::string const odd = writeFile("odd.raw", {1, 2, 3});
  // The start of an event file: its magic bytes, then a version.
  std::string const events = writeFile("run.events", {'Q', 'R', 'L', 'E', 'V', 'T', '\r', '\n', 1, 0, 0, 0});
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Some of these are refused while options are parsed and others only when the data or codecs are
  // set up; both ways must end in status 2 with a message that names the cause. The "zstd -2" case
  // sets 10 samples per record so that its 100 samples split into enough records and the codec
  // name is what gets refused.
  for (Case const& c : std::vector<Case>{
           {{"--raw", file}, "--raw and --bits go together"},
           {{"--raw", file, "--bits", "17"}, "--bits"},
           {{"--events", "0"}, "--events"},
           {{"--min-time", "fast"}, "--min-time"},
           {{"--codec", "zstd -2", "--raw", file, "--bits", "12", "--record-samples", "10"}, "no codec 'zstd -2'"},
           {{"--raw", (dir_ / "missing.raw").string(), "--bits", "12"}, "cannot open"},
           {{"--raw", odd, "--bits", "12"}, "odd number of bytes"},
           {{"--raw", dir_.string(), "--bits", "12"}, "not a regular file"},
           {{"--raw", "/dev/zero", "--bits", "12"}, "not a regular file"},
           {{"--raw", events, "--bits", "12"}, "an event file, not raw 16-bit samples"},
           {{"--raw", file, "--bits", "12"}, "fewer than two records"},
           {{"--frobnicate"}, "unknown option"},
       }) {
    RunResult const r = run(c.args);
    EXPECT_EQ(r.status, 2) << c.message << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

TEST_F(BenchCompression, RawFileIsLittleEndianAndSplitIntoTrainingAndCodedRecords) {
  std::string const file = writeFile("five.raw", {0x01, 0x02, 0xFF, 0xFF, 0x00, 0x80, 0x34, 0x12, 0x07, 0x00});
  // Five samples at two per record make three records, the last with a single sample. 0x8000 is
  // above 0x3FFF, the largest 14-bit value, which is why fitsWidth must say false below.
  DataSet const set = readRawSamples(file, 14, 2, 0.2);
  EXPECT_EQ(set.sample_bits, 14u);
  ASSERT_EQ(set.training.size(), 1u);  // 0.2 of 3 records rounds to 1
  EXPECT_EQ(set.training[0], (Record{0x0201, 0xFFFF}));
  ASSERT_EQ(set.coded.size(), 2u);
  EXPECT_EQ(set.coded[0], (Record{0x8000, 0x1234}));
  EXPECT_EQ(set.coded[1], (Record{0x0007}));
  EXPECT_EQ(set.codedSamples(), 3u);
  EXPECT_FALSE(set.fitsWidth());

  // A share of 0 or 1 still leaves one record on either side.
  EXPECT_EQ(readRawSamples(file, 16, 2, 0.0).training.size(), 1u);
  EXPECT_EQ(readRawSamples(file, 16, 2, 1.0).coded.size(), 1u);
  // Every 16-bit sample fits a width of 16, whatever its value.
  EXPECT_TRUE(readRawSamples(file, 16, 2, 0.5).fitsWidth());
}

TEST(Entropy, OfSamplesAndOfTheirDifferences) {
  struct Case {
    char const* what;
    std::vector<Record> records;
    double samples_bits;
    double differences_bits;
  };
  // A record's first difference is taken from 0. The constant record thus gives 5, 0, 0, 0, with
  // shares 1/4 and 3/4 and about 0.811 bits. In the four-value case the differences 0 and 3 occur
  // once and 1 and -1 three times out of eight, about 1.811 bits. In the last case 0, 0xFFFF, 0
  // gives 0, 0xFFFF and 1, three equally likely values.
  for (Case const& c : std::vector<Case>{
           {"nothing", {}, 0, 0},
           {"one constant record", {{5, 5, 5, 5}}, 0, std::log2(4.0) - 0.75 * std::log2(3.0)},
           {"four equally likely values", {{0, 1, 2, 3}, {3, 2, 1, 0}}, 2, 3 - 0.75 * std::log2(3.0)},
           // Each record starts afresh from 0, and differences wrap modulo 2^16.
           {"wrapping steps", {{0, 0xFFFF, 0}, {0, 0xFFFF, 0}}, -(2.0 / 3 * std::log2(2.0 / 3) + 1.0 / 3 * std::log2(1.0 / 3)),
            std::log2(3.0)},
       }) {
    EXPECT_NEAR(entropyBits(sampleHistogram(c.records)), c.samples_bits, 1e-12) << c.what;
    EXPECT_NEAR(entropyBits(differenceHistogram(c.records)), c.differences_bits, 1e-12) << c.what;
  }
}
