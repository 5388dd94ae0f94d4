/*
 * Checks the logger through its three outlets: captures show severity, category and raw text,
 * while standard error and a file show the finished lines. The threshold and the output file are
 * process-wide, so the fixture resets both between tests. The file test also logs from several
 * threads at once and looks for broken or missing lines.
 */
#include "messagefacility/MessageLogger/MessageCapture.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

#include "cetlib_except/exception.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iomanip>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Restores the default threshold after each test.
class Messages : public ::testing::Test {
protected:
  // GoogleTest also runs this after a failed ASSERT has left the test body early, so changed
  // settings do not leak into the next test.
  void TearDown() override
  {
    mf::setThreshold(mf::Severity::Info);
    mf::setOutputFile("");
  }
};

TEST_F(Messages, EachTemporaryIsOneMessageWithSeverityAndCategory)
{
  mf::setThreshold(mf::Severity::Debug);
  mf::ScopedCapture capture;
  mf::LogDebug("dbg") << "d" << 1;
  mf::LogInfo("info") << "i" << ' ' << 2.5;
  // 255 in hexadecimal is ff, hence the expected "wff". The base is changed only in this message's
  // own stream.
  mf::LogWarning("warn") << "w" << std::hex << 255;
  mf::LogError{"err"} << "e";
  mf::LogVerbatim("verb") << "v";
  {
    // A named logger emits at the end of its scope, so the inner block makes the message arrive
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
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i != got.size(); ++i) {
    EXPECT_EQ(got[i].severity, expected[i].severity) << i;
    EXPECT_EQ(got[i].category, expected[i].category) << i;
    EXPECT_EQ(got[i].text, expected[i].text) << i;
  }
}

TEST_F(Messages, ThresholdDropsLowerSeverities)
{
  mf::ScopedCapture capture;
  mf::LogDebug("c") << "hidden by the default threshold";
  mf::setThreshold(mf::Severity::Warning);
  mf::LogInfo("c") << "hidden";
  // LogVerbatim has Info severity, so the Warning threshold drops it too.
  mf::LogVerbatim("c") << "hidden";
  mf::LogWarning("c") << "shown";
  mf::LogError("c") << "shown";
  EXPECT_EQ(capture.messages().size(), 2u);

  EXPECT_EQ(mf::severityFromName("WARNING"), mf::Severity::Warning);
  EXPECT_EQ(mf::severityFromName("debug"), mf::Severity::Debug);
  EXPECT_THROW(mf::severityFromName("loud"), cet::exception);
}

TEST_F(Messages, GoToStandardErrorWithAHeading)
{
  ::testing::internal::CaptureStderr();
  mf::LogWarning("Category") << "text " << 3;
  mf::LogVerbatim("Category") << "plain";
  std::string const err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "%MSG-Warning Category: text 3\nplain\n");
}

TEST_F(Messages, OutputFileTakesEveryMessageWholeFromManyThreads)
{
  char path[] = "/tmp/mf_test_XXXXXX";
  // mkstemp replaces the X's in path and creates the file; only the name is needed afterwards.
  int const fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ::close(fd);
  mf::setOutputFile(path);

  constexpr int kThreads = 8;
  constexpr int kMessages = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t != kThreads; ++t)
    threads.emplace_back([t] {
      for (int m = 0; m != kMessages; ++m)
        mf::LogInfo("thread") << "t" << t << " m" << m << " " << std::string(40, 'x');
    });
  for (auto& th : threads)
    th.join();
  // All threads are joined by now, so none of their messages can end up on standard error.
  mf::setOutputFile("");

  std::ifstream in{path};
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) {
    ++lines;
    EXPECT_EQ(line.rfind("%MSG-Info thread: t", 0), 0u) << line;
    // In "t0 m12 xxx..." the inner search finds " m", the outer one the space after the number.
    // From there the line holds that space and 40 x's, 41 characters.
    EXPECT_EQ(line.size() - line.find(' ', line.find(" m") + 1), 41u) << line;
  }
  EXPECT_EQ(lines, kThreads * kMessages);
  std::remove(path);

  EXPECT_THROW(mf::setOutputFile("/nonexistent-dir/messages.log"), cet::exception);
}

} // namespace
