/*
 * Tests the logger through its public interface, from streaming a temporary to the exact bytes
 * that reach a capture, a standard stream or a file. Tests of content and context hold a
 * ScopedCapture; those of output redirect a standard stream or read back a scratch file.
 * Destinations and thresholds are process-wide, so the fixture resets them after each test.
 */
#include "messagefacility/MessageLogger/MessageCapture.h"
#include "messagefacility/MessageLogger/MessageContext.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

#include "cetlib_except/exception.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Restores the default threshold after each test.
class Messages : public ::testing::Test {
protected:
  void TearDown() override
  {
    // The threshold goes first because setOutputFile carries over that of the first destination.
    // The fresh configuration it installs also clears category limits.
    mf::setThreshold(mf::Severity::Info);
    mf::setOutputFile("");
  }
};

TEST_F(Messages, EachTemporaryIsOneMessageWithSeverityAndCategory)
{
  // Under the default Info threshold the LogDebug line would never be built.
  mf::setThreshold(mf::Severity::Debug);
  mf::ScopedCapture capture;
  mf::LogDebug("dbg") << "d" << 1;
  mf::LogInfo("info") << "i" << ' ' << 2.5;
  // The manipulator acts on the message's own stream, so 255 becomes "ff" and later messages still
  // print decimals.
  mf::LogWarning("warn") << "w" << std::hex << 255;
  mf::LogError{"err"} << "e";
  mf::LogVerbatim("verb") << "v";
  {
    // A named logger emits when its block ends, so both statements form one message, recorded
    // before the capture is read.
    mf::LogInfo named("named");
    named << "part one, ";
    named << "part two";
  }

  struct Expected {
    mf::Severity severity;
    std::string category;
    std::string text;
  };
  std::vector<Expected> const expected = {
    {mf::Severity::Debug, "dbg", "d1"},     {mf::Severity::Info, "info", "i 2.5"},
    {mf::Severity::Warning, "warn", "wff"}, {mf::Severity::Error, "err", "e"},
    {mf::Severity::Info, "verb", "v"},      {mf::Severity::Info, "named", "part one, part two"},
  };
  auto const got = capture.messages();
  // Must stop the test on a mismatch, since the loop indexes both lists by one size.
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i != got.size(); ++i) {
    EXPECT_EQ(got[i].severity, expected[i].severity) << i;
    EXPECT_EQ(got[i].category, expected[i].category) << i;
    EXPECT_EQ(got[i].text, expected[i].text) << i;
  }
}

TEST_F(Messages, ThresholdDropsLowerSeverities)
{
  // Captures skip the destinations' own checks, so the drops seen here come from the builder's
  // test against the lowest threshold.
  mf::ScopedCapture capture;
  mf::LogDebug("c") << "hidden by the default threshold";
  mf::setThreshold(mf::Severity::Warning);
  mf::LogInfo("c") << "hidden";
  // Verbatim messages have Info severity, so a Warning threshold drops them too.
  mf::LogVerbatim("c") << "hidden";
  mf::LogWarning("c") << "shown";
  mf::LogError("c") << "shown";
  EXPECT_EQ(capture.messages().size(), 2u);

  EXPECT_EQ(mf::severityFromName("WARNING"), mf::Severity::Warning);
  EXPECT_EQ(mf::severityFromName("debug"), mf::Severity::Debug);
  EXPECT_THROW(mf::severityFromName("loud"), cet::exception);
}

TEST_F(Messages, GoToStandardErrorWithAHeader)
{
  ::testing::internal::CaptureStderr();
  // With no capture alive the message goes to the default destination, std::cerr.
  mf::LogWarning("Category") << "text " << 3;
  mf::LogVerbatim("Category") << "plain";
  std::string const err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "%MSG-w Category:\ntext 3\n%MSG\nplain\n");
}

// The header says which module issued the message in which transition of
// which run, subrun or event; a nested context ends where its guard does.
TEST_F(Messages, HeaderNamesTheModuleTransitionAndPosition)
{
  mf::setThreshold(mf::Severity::Debug);
  mf::ScopedCapture capture;
  {
    // The empty position has depth None, so the header ends after the transition. String literals
    // satisfy the rule that the texts outlive the guard.
    mf::ScopedContext job{{"KT30ExpCompress:pod1720", "beginJob", {}}};
    mf::LogInfo("STATS") << "begun";
    {
      // An inner guard replaces the whole context rather than merging with the outer one.
      mf::ScopedContext event{{"KT30ExpCompress:pod1724", "event", {mf::MessagePosition::Depth::Event, 3, 1, 12}}};
      // The trailing newline checks that formatting adds no blank line before "%MSG".
      mf::LogError("STATS") << "mean 0.5\n";
      mf::LogVerbatim("STATS") << "verbatim stays verbatim";
    }
    mf::LogDebug("STATS") << "back in beginJob";
  }
  mf::LogWarning("framework") << "outside any module";

  std::vector<std::string> const expected = {
    "%MSG-i STATS:  KT30ExpCompress:pod1720 beginJob\nbegun\n%MSG\n",
    "%MSG-e STATS:  KT30ExpCompress:pod1724 event run: 3 subRun: 1 event: 12\nmean 0.5\n%MSG\n",
    "verbatim stays verbatim\n",
    "%MSG-d STATS:  KT30ExpCompress:pod1720 beginJob\nback in beginJob\n%MSG\n",
    "%MSG-w framework:\noutside any module\n%MSG\n",
  };
  auto const got = capture.messages();
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i != got.size(); ++i)
    EXPECT_EQ(mf::formatted(got[i]), expected[i]) << i;
  // The record keeps the text exactly as streamed; only formatted() deals with newlines.
  EXPECT_EQ(got[1].text, "mean 0.5\n");
  EXPECT_EQ(got[1].module, "KT30ExpCompress:pod1724");
  EXPECT_TRUE(mf::currentContext().module.empty());
}

// A scratch file removed at the end of the test.
struct ScratchFile {
  ScratchFile()
  {
    // mkstemp overwrites the X's in path with a unique name and creates the file. Only the name is
    // needed, so the descriptor is closed at once.
    int const fd = ::mkstemp(path);
    // Googletest's fatal ASSERT macros cannot be used in a constructor, hence EXPECT.
    EXPECT_GE(fd, 0);
    ::close(fd);
  }
  ~ScratchFile() { std::remove(path); }
  std::string read() const
  {
    std::ifstream in{path};
    return std::string{std::istreambuf_iterator<char>{in}, std::istreambuf_iterator<char>{}};
  }
  // Must be a writable array, initialised before the constructor body runs.
  char path[32] = "/tmp/mf_test_XXXXXX";
};

// Each destination applies its own threshold and category limits: the file
// takes warnings and errors, with "noisy" cut to two messages and "off"
// turned off; standard output takes everything from Info up.
TEST_F(Messages, DestinationsApplyTheirThresholdsAndLimits)
{
  ScratchFile log;
  mf::DestinationConfig file;
  file.kind = mf::DestinationConfig::Kind::File;
  file.fileName = log.path;
  file.threshold = mf::Severity::Warning;
  file.categoryLimits = {{"noisy", 2}, {"off", 0}};
  mf::DestinationConfig out;
  out.kind = mf::DestinationConfig::Kind::StandardOutput;
  mf::setDestinations({file, out});
  // The lowest of Warning and Info: messages must be built if any destination could want them.
  EXPECT_EQ(mf::threshold(), mf::Severity::Info);

  ::testing::internal::CaptureStdout();
  mf::LogDebug("c") << "d";
  // Built because standard output wants it, then refused by the file's Warning threshold.
  mf::LogInfo("c") << "i";
  mf::LogWarning("c") << "w";
  // The file counts 1 and 2 and refuses 3. Standard output has no limit and shows all three, as
  // counts are kept per destination.
  for (int n = 1; n <= 3; ++n)
    mf::LogError("noisy") << n;
  mf::LogError("off") << "never in the file";
  std::string const stdoutText = ::testing::internal::GetCapturedStdout();
  // Replacing the destinations closes the log file before it is read.
  mf::setOutputFile("");

  EXPECT_EQ(log.read(), "%MSG-w c:\nw\n%MSG\n%MSG-e noisy:\n1\n%MSG\n%MSG-e noisy:\n2\n%MSG\n");
  EXPECT_EQ(stdoutText, "%MSG-i c:\ni\n%MSG\n%MSG-w c:\nw\n%MSG\n%MSG-e noisy:\n1\n%MSG\n"
                        "%MSG-e noisy:\n2\n%MSG\n%MSG-e noisy:\n3\n%MSG\n%MSG-e off:\nnever in the file\n%MSG\n");
}

TEST_F(Messages, DestinationFileThatCannotBeOpenedLeavesTheDestinationsAsTheyWere)
{
  mf::DestinationConfig bad;
  bad.kind = mf::DestinationConfig::Kind::File;
  bad.fileName = "/nonexistent-dir/messages.log";
  // The valid destination comes first, so the failure happens after one has already been opened;
  // neither may be installed.
  EXPECT_THROW(mf::setDestinations({mf::DestinationConfig{}, bad}), cet::exception);
  ::testing::internal::CaptureStderr();
  mf::LogInfo("c") << "still on standard error";
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "%MSG-i c:\nstill on standard error\n%MSG\n");
}

TEST_F(Messages, OutputFileTakesEveryMessageWholeFromManyThreads)
{
  ScratchFile log;
  mf::setOutputFile(log.path);

  constexpr int kThreads = 8;
  constexpr int kMessages = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t != kThreads; ++t)
    threads.emplace_back([t] {
      // Each text is a single line, so a message takes exactly three lines in the file: header,
      // text and "%MSG".
      for (int m = 0; m != kMessages; ++m)
        mf::LogInfo("thread") << "t" << t << " m" << m << " " << std::string(40, 'x');
    });
  for (auto& th : threads)
    th.join();
  mf::setOutputFile("");

  std::istringstream in{log.read()};
  std::string header, text, close;
  int messages = 0;
  // Reads in groups of three; a message split by another thread would put the wrong line in one of
  // the checks below.
  while (std::getline(in, header)) {
    ++messages;
    ASSERT_TRUE(std::getline(in, text) && std::getline(in, close));
    EXPECT_EQ(header, "%MSG-i thread:");
    EXPECT_EQ(text.rfind("t", 0), 0u) << text;
    // Measures from the space after the message number to the end: that space plus 40 x's is 41.
    // In "t3 m17 xxx..." the space is at index 6 and the size is 47.
    EXPECT_EQ(text.size() - text.find(' ', text.find(" m") + 1), 41u) << text;
    EXPECT_EQ(close, "%MSG");
  }
  // 8 threads times 200 messages is 1600, so none was lost.
  EXPECT_EQ(messages, kThreads * kMessages);

  // The shortcut passes on the exception from setDestinations.
  EXPECT_THROW(mf::setOutputFile("/nonexistent-dir/messages.log"), cet::exception);
}

} // namespace
