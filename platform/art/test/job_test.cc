// Real jobs through build/bin/art with the test plug-ins of plugins/.

#include "art/Testing/JobRunner.h"
#include "fhiclcpp/make_ParameterSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {
  using art::test::JobResult;
  using art::test::JobRunner;

  // The "@ who what" lines of the test plug-ins, without the "@ ".
  std::vector<std::string> traces(std::string const& out)
  {
    std::vector<std::string> lines;
    std::istringstream in{out};
    // rfind from position 0 can match only at the start of the line, which makes it a starts-with
    // test.
    for (std::string line; std::getline(in, line);)
      if (line.rfind("@ ", 0) == 0)
        lines.push_back(line.substr(2));
    return lines;
  }

  // What `who` reported for the calls named `call` ("produce 1:0:2", ...).
  std::vector<std::string> calls(std::string const& out, std::string const& who, std::string const& call)
  {
    // The match is by prefix: for who "p" and call "produce" the trace "p produce 1:0:2" is
    // returned as "produce 1:0:2". The space after who keeps "a" from matching "all", and an empty
    // call selects whatever who reported.
    std::vector<std::string> lines;
    for (auto const& l : traces(out))
      if (l.rfind(who + " " + call, 0) == 0)
        lines.push_back(l.substr(who.size() + 1));
    return lines;
  }

  // Standard error without the framework's progress messages.
  std::string withoutProgress(std::string err)
  {
    // Each pass cuts from the header through the closing "\n%MSG\n", whose 6 characters explain
    // the end + 6. The next search starts at the same position because the rest of the text has
    // moved up to it. A message without an end is cut to the end of the text.
    std::string const header = "%MSG-i ArtReport:\n";
    for (auto at = err.find(header); at != std::string::npos; at = err.find(header, at)) {
      auto const end = err.find("\n%MSG\n", at);
      err.erase(at, end == std::string::npos ? std::string::npos : end + 6 - at);
    }
    return err;
  }

  // The summary line of a trigger path or module, split into words.
  std::vector<std::string> reportRow(std::string const& out, std::string const& kind, std::string const& name)
  {
    // A line "TrigReport plain 6 6 0" gives {"6", "6", "0"}. The first line with a matching kind
    // and name wins; when there is none the result is empty, so callers check the size before they
    // index.
    std::istringstream in{out};
    for (std::string line; std::getline(in, line);) {
      std::istringstream words{line};
      std::vector<std::string> row;
      for (std::string w; words >> w;)
        row.push_back(w);
      if (row.size() > 2 && row[0] == kind && row[1] == name)
        return {row.begin() + 2, row.end()};
    }
    return {};
  }

  // Six events run through two trigger paths that share p. The filter is expected to pass events
  // 2, 4 and 6, hence the 3 passed and 3 rejected in the summary, and p's value of 100 plus the
  // event number gives products 101 to 106.
  std::string const paths_job = R"(
process_name: TEST
source: { module_type: EmptyEvent maxEvents: 6 }
physics: {
  producers: {
    p: { module_type: FwTestProducer value: 100 }
    after: { module_type: FwTestProducer value: 0 instance: "late" }
  }
  filters: { even: { module_type: FwTestFilter pass_every: 2 } }
  analyzers: {
    all: { module_type: FwTestAnalyzer product: "p" }
    selected: { module_type: FwTestAnalyzer SelectEvents: [ filtered ] }
  }
  filtered: [ p, even, after ]
  plain: [ p ]
  watch: [ all, selected ]
}
)";
}

// Checks path handling twice over, from the calls the plug-ins traced and from the counts in the
// framework's summary, so that a wrong count shows even when the calls are right.
TEST(Job, FilterEndsItsPathAndEachModuleRunsOncePerEvent)
{
  JobRunner runner;
  auto const r = runner.run(paths_job);
  ASSERT_EQ(r.exitStatus, 0) << r.err;

  // p is on both trigger paths but runs once per event.
  EXPECT_EQ(calls(r.out, "p", "produce").size(), 6u);
  EXPECT_EQ(calls(r.out, "even", "filter").size(), 6u);

  // The module after the filter sees only the events the filter passed.
  EXPECT_EQ(calls(r.out, "after", "produce"),
            (std::vector<std::string>{"produce 1:0:2", "produce 1:0:4", "produce 1:0:6"}));

  // The analyzer gets p's product; the selecting one only the passed events.
  auto const seen = calls(r.out, "all", "analyze");
  // An assertion that ends the test, since front() and back() of an empty vector are undefined.
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen.front(), "analyze 1 value 101");
  EXPECT_EQ(seen.back(), "analyze 6 value 106");
  EXPECT_EQ(calls(r.out, "selected", "analyze"),
            (std::vector<std::string>{"analyze 2", "analyze 4", "analyze 6"}));

  // Summary: events per trigger path, passed and rejected; per module visits.
  EXPECT_EQ(reportRow(r.out, "TrigReport", "filtered"), (std::vector<std::string>{"6", "3", "3"}));
  EXPECT_EQ(reportRow(r.out, "TrigReport", "plain"), (std::vector<std::string>{"6", "6", "0"}));
  // After the label the row holds the module type, then visits, passed and rejected: FwTestFilter
  // 6 3 3. Further columns are left unchecked, which is why the size is only bounded from below.
  auto const even = reportRow(r.out, "TimeReport", "even");
  ASSERT_GE(even.size(), 4u);
  EXPECT_EQ(even[0], "FwTestFilter");
  EXPECT_EQ((std::vector<std::string>{even[1], even[2], even[3]}), (std::vector<std::string>{"6", "3", "3"}));
  auto const afterRow = reportRow(r.out, "TimeReport", "after");
  ASSERT_GE(afterRow.size(), 2u);
  EXPECT_EQ(afterRow[1], "3");
  // The expected total counts six events as passed although the path filtered rejects three of
  // them: plain passes those.
  EXPECT_NE(r.out.find("Events total = 6 passed = 6 failed = 0"), std::string::npos) << r.out;
}

// Compares the complete list of traces, in order, with one built by hand, so that an additional,
// missing or misplaced callback fails the test as well as a wrong number.
TEST(Job, RunAndSubRunTransitionsInOrder)
{
  JobRunner runner;
  auto const r = runner.run(R"(
process_name: TEST
services: { FwTestRecorder: {} }
source: { module_type: EmptyEvent maxEvents: 6 firstRun: 7 numberEventsInRun: 4 numberEventsInSubRun: 2 }
physics: {
  producers: { p: { module_type: FwTestProducer value: 0 } }
  analyzers: { a: { module_type: FwTestAnalyzer } }
  t: [ p ]
  e: [ a ]
}
)");
  ASSERT_EQ(r.exitStatus, 0) << r.err;

  // The service is constructed before a module's beginJob; the matching end of the list has it
  // destroyed after the modules' endJob.
  std::vector<std::string> expected{"service construction", "p beginJob", "a beginJob"};
  // The service's pre and post calls bracket those of the modules, and p on the trigger path comes
  // before a on the end path, at the end of a run as at its beginning.
  auto beginRun = [&](int run) {
    auto const n = std::to_string(run);
    expected.insert(expected.end(), {"service preBeginRun " + n, "p beginRun " + n, "a beginRun " + n,
                                     "service postBeginRun " + n});
  };
  auto endRun = [&](int run) {
    auto const n = std::to_string(run);
    expected.insert(expected.end(), {"service preEndRun " + n, "p endRun " + n, "a endRun " + n,
                                     "service postEndRun " + n});
  };
  // The producer reports an event as run:subRun:event, the analyzer by its number alone, so the
  // two strings of an event differ in form.
  auto subRun = [&](int run, int subRun, std::vector<int> events) {
    auto const id = std::to_string(run) + ":" + std::to_string(subRun);
    expected.insert(expected.end(), {"service preBeginSubRun " + id, "p beginSubRun " + id,
                                     "a beginSubRun " + id, "service postBeginSubRun " + id});
    for (int e : events)
      expected.insert(expected.end(), {"p produce " + id + ":" + std::to_string(e), "a analyze " + std::to_string(e)});
    expected.insert(expected.end(), {"service preEndSubRun " + id, "p endSubRun " + id,
                                     "a endSubRun " + id, "service postEndSubRun " + id});
  };
  // Six events at four to a run and two to a subrun: run 7 takes events 1 to 4 in subruns 0 and 1,
  // and run 8 gets the remaining two, with subrun and event numbers starting again at 0 and 1.
  beginRun(7);
  subRun(7, 0, {1, 2});
  subRun(7, 1, {3, 4});
  endRun(7);
  beginRun(8);
  subRun(8, 0, {1, 2});
  endRun(8);
  expected.insert(expected.end(), {"p endJob", "a endJob", "service postEndJob", "service destruction"});
  EXPECT_EQ(traces(r.out), expected);
}

// Checks the event ids that EmptyEvent makes from its settings, by way of what a producer traced
// for each event.
TEST(Job, EmptyEventNumbering)
{
  struct Case {
    char const* settings;
    std::vector<std::string> events;  // run:subRun:event as the producer saw them
  };
  // In the second case events 10 and 11 fill subrun 2 and event 12 opens subrun 3. That completes
  // the three events of run 5, so run 6 starts over at subrun 2, event 10. With maxEvents 0 the
  // job must still succeed, without a single produce call.
  std::vector<Case> const cases{
    {"maxEvents: 3", {"1:0:1", "1:0:2", "1:0:3"}},
    {"maxEvents: 5 firstRun: 5 firstSubRun: 2 firstEvent: 10 numberEventsInSubRun: 2 numberEventsInRun: 3",
     {"5:2:10", "5:2:11", "5:3:12", "6:2:10", "6:2:11"}},
    {"maxEvents: 0", {}},
  };
  for (auto const& c : cases) {
    JobRunner runner;
    auto const r = runner.run(std::string{"source: { module_type: EmptyEvent "} + c.settings + R"( }
physics: { producers: { p: { module_type: FwTestProducer value: 0 } } t: [ p ] }
)");
    ASSERT_EQ(r.exitStatus, 0) << c.settings << '\n' << r.err;
    std::vector<std::string> events;
    // "produce " with its space has 8 characters, so substr(8) leaves the bare id, such as
    // "5:2:10".
    for (auto const& call : calls(r.out, "p", "produce "))
      events.push_back(call.substr(8));
    EXPECT_EQ(events, c.events) << c.settings;
  }
}

// Checks that -n wins over the job file's maxEvents, that --help succeeds without a job file, and
// that a bad number is refused with a message naming the option.
TEST(Job, CommandLineOptions)
{
  JobRunner runner;
  std::string const job = R"(
source: { module_type: EmptyEvent maxEvents: 100 }
physics: { analyzers: { a: { module_type: FwTestAnalyzer } } e: [ a ] }
)";
  auto const limited = runner.run(job, {"-n", "3"});
  ASSERT_EQ(limited.exitStatus, 0) << limited.err;
  EXPECT_EQ(calls(limited.out, "a", "analyze").size(), 3u);
  // The space after the 3 keeps a total of 30 or 300 from matching.
  EXPECT_NE(limited.out.find("Events total = 3 "), std::string::npos) << limited.out;

  auto const help = runner.runProgram("art", {"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_NE(help.out.find("usage: art -c"), std::string::npos);

  // Uses the job.fcl that the first run left in the working directory, so the argument of -n is
  // the only thing wrong.
  auto const bad = runner.runProgram("art", {"-c", "job.fcl", "-n", "many"});
  EXPECT_NE(bad.exitStatus, 0);
  EXPECT_NE(bad.err.find("-n needs a whole number"), std::string::npos) << bad.err;
}

// --debug-config writes the job as it would run, its include, its override
// and the command-line options applied, and runs nothing; the file it writes
// runs as the same job.
TEST(Job, DebugConfigWritesTheResolvedJobWithoutRunningIt)
{
  JobRunner runner;
  // The job includes common.fcl by its bare name, and this variable tells the program where to
  // look for it.
  runner.setEnv("FHICL_FILE_PATH", runner.dir().string());
  std::string const common = R"(
BEGIN_PROLOG
producer: { module_type: FwTestProducer value: 1 instance: "i" }
END_PROLOG
source: { module_type: EmptyEvent maxEvents: 100 numberEventsInRun: 2 }
)";
  runner.writeFile("common.fcl", common);
  // The last line changes p's value from the prolog's 1 to 5, so the products show whether the
  // override reached the resolved file.
  std::string const job = R"(#include "common.fcl"
process_name: TEST
physics: {
  producers: { p: @local::producer }
  filters: { even: { module_type: FwTestFilter pass_every: 2 } }
  analyzers: { a: { module_type: FwTestAnalyzer product: "p:i" } }
  t: [ p, even ]
  e: [ out, a ]
}
outputs: { out: { module_type: FwTestOutput SelectEvents: [ t ] fileName: "configured.evt" } }
physics.producers.p.value: 5
)";
  // These replace maxEvents 100 by 4 and the file name configured.evt by given.evt, two changes
  // that can be seen in the traces.
  std::vector<std::string> const options = {"-n", "4", "-o", "given.evt"};
  auto withDebugConfig = options;
  withDebugConfig.insert(withDebugConfig.end(), {"--debug-config", "resolved.fcl"});
  auto const written = runner.run(job, withDebugConfig);
  ASSERT_EQ(written.exitStatus, 0) << written.err;
  // Empty output shows that no module ran: the plug-ins' traces and the summary would appear here.
  EXPECT_EQ(written.out, "");
  EXPECT_EQ(written.err, "");

  auto const direct = runner.run(job, options);
  // Runs without the options, so the event limit and the output file name can come only from the
  // resolved file.
  auto const resolved = runner.runProgram("art", {"-c", "resolved.fcl"});
  ASSERT_EQ(direct.exitStatus, 0) << direct.err;
  ASSERT_EQ(resolved.exitStatus, 0) << resolved.err << runner.readFile("resolved.fcl");
  EXPECT_EQ(traces(resolved.out), traces(direct.out));
  EXPECT_EQ(calls(resolved.out, "out", "fileName"), std::vector<std::string>{"fileName given.evt"});
  // Four events at two to a run number 1, 2, 1, 2, and the value 5 plus the event number gives 6,
  // 7, 6, 7.
  EXPECT_EQ(calls(resolved.out, "a", "analyze"),
            (std::vector<std::string>{"analyze 1 value 6", "analyze 2 value 7", "analyze 1 value 6", "analyze 2 value 7"}))
    << resolved.out;

  // No file the configuration was read from is overwritten: the job file,
  // the file it includes, a job file found along FHICL_FILE_PATH; and a file
  // that cannot be written is an error.
  std::filesystem::create_directory(runner.path("jobs"));
  runner.writeFile("jobs/along.fcl", job);
  // The first directory still serves the include; the second makes along.fcl findable, as it does
  // not lie in the working directory.
  runner.setEnv("FHICL_FILE_PATH", runner.dir().string() + ":" + runner.path("jobs").string());
  struct Refused {
    std::string config;
    std::string target;
  };
  // In the third case the job file is given by bare name and the target by a path with a
  // directory, so a comparison of the two strings would not notice that they are one file.
  for (auto const& [config, target] : std::vector<Refused>{{"job.fcl", "job.fcl"},
                                                           {"job.fcl", "common.fcl"},
                                                           {"along.fcl", "jobs/along.fcl"},
                                                           {"job.fcl", "no-such-dir/resolved.fcl"}}) {
    auto const refused = runner.runProgram("art", {"-c", config, "--debug-config", target});
    EXPECT_EQ(refused.exitStatus, 1) << target;
    EXPECT_NE(refused.err.find("art: --debug-config: "), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find(target), std::string::npos) << refused.err;
  }
  // The exit status alone would not show that a file was left as it was, so the contents are
  // compared too.
  EXPECT_EQ(runner.readFile("job.fcl"), job);
  EXPECT_EQ(runner.readFile("common.fcl"), common);
  EXPECT_EQ(runner.readFile("jobs/along.fcl"), job);
}

// A job that uses the whole job-file language: the file --debug-config
// writes reads as the same configuration and runs as the same job.
TEST(Job, DebugConfigOfTheWholeLanguageRunsAsTheSameJob)
{
  JobRunner runner;
  // p's value ends as 5: 005 replaces the prolog's 0x10, and its @protect_ignore makes the later 9
  // count for nothing. Events 1 to 3 therefore give 6, 7 and 8. The producer broken has to be gone
  // after @erase, since its module type does not exist and the job would fail on it.
  std::string const job = R"fcl(
BEGIN_PROLOG
base_producers: {
  p: { module_type: FwTestProducer value: 0x10 instance: 'i' }
  broken: { module_type: NoSuchModule }
}
analysis: [ a ]
END_PROLOG
process_name: TEST
source: { module_type: EmptyEvent maxEvents: 3 }
physics: {
  producers: { @table::base_producers }
  analyzers: { a: { module_type: FwTestAnalyzer product: "p:i" } }
  t: [ p ]
  e: [ @sequence::analysis ]
}
physics.producers.broken: @erase
physics.producers.p.value @protect_ignore: 005
physics.producers.p.value: 9
extras: { z: (1.5, -2) id: @id::00ff n: @nil big: 0x10000000000000000 s: 'a\n "b"' list: [ 3a4B5c, 1e3 ] }
)fcl";
  auto const written = runner.run(job, {"--debug-config", "resolved.fcl"});
  ASSERT_EQ(written.exitStatus, 0) << written.err;
  // Compares the parsed configurations, as the two texts are written differently. No module reads
  // extras, so its numbers, strings and nil are checked here and not by the runs below.
  EXPECT_EQ(fhicl::make_ParameterSet_from_file(runner.path("resolved.fcl").string()),
            fhicl::make_ParameterSet_from_file(runner.path("job.fcl").string()))
    << runner.readFile("resolved.fcl");

  auto const direct = runner.run(job);
  auto const resolved = runner.runProgram("art", {"-c", "resolved.fcl"});
  ASSERT_EQ(direct.exitStatus, 0) << direct.err;
  ASSERT_EQ(resolved.exitStatus, 0) << resolved.err << runner.readFile("resolved.fcl");
  EXPECT_EQ(traces(resolved.out), traces(direct.out));
  EXPECT_EQ(calls(resolved.out, "a", "analyze"),
            (std::vector<std::string>{"analyze 1 value 6", "analyze 2 value 7", "analyze 3 value 8"}))
    << resolved.out;
}

// Checks which events reach an output module, and what it finds in them, when it selects on one of
// two trigger paths.
TEST(Job, OutputModuleSeesSelectedEventsWithTriggerResultsAndProducts)
{
  JobRunner runner;
  auto const r = runner.run(R"(
process_name: TEST
source: { module_type: EmptyEvent maxEvents: 4 numberEventsInRun: 2 }
physics: {
  producers: { p: { module_type: FwTestProducer value: 1 instance: "i" } }
  filters: { even: { module_type: FwTestFilter pass_every: 2 } }
  t: [ p, even ]
  u: [ p ]
  e: [ out ]
}
outputs: { out: { module_type: FwTestOutput SelectEvents: [ t ] fileName: "configured.evt" } }
)", {"-o", "given.evt"});
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  // With two events to a run, event 2 of each run is the one that passes the filter on t; u,
  // holding only p, passes both. The expected product name joins type, module label, instance and
  // process name: int, p, i, TEST. The name given with -o takes the place of the configured one.
  EXPECT_EQ(calls(r.out, "out", ""), (std::vector<std::string>{
                                        "fileName given.evt",
                                        "write 2 t+ u+ int_p_i_TEST",
                                        "writeRun 1",
                                        "write 2 t+ u+ int_p_i_TEST",
                                        "writeRun 2",
                                        "endJob",
                                      }));
}

// Runs one analyzer that logs at several levels, first with default settings, then with a
// threshold and a file, then with a threshold that does not exist.
TEST(Job, MessageThresholdAndFileFromServicesMessage)
{
  std::string const job = R"(
source: { module_type: EmptyEvent maxEvents: 1 }
physics: { analyzers: { a: { module_type: FwTestAnalyzer log_messages: true } } e: [ a ] }
)";
  JobRunner runner;
  auto const plain = runner.run(job);
  ASSERT_EQ(plain.exitStatus, 0) << plain.err;
  // By default info and error messages reach standard error, and debug ones do not.
  EXPECT_EQ(plain.err.find("debug from a"), std::string::npos) << plain.err;
  EXPECT_NE(plain.err.find("info from a"), std::string::npos) << plain.err;
  EXPECT_NE(plain.err.find("error from a"), std::string::npos) << plain.err;

  auto const filed = runner.run(job + R"(services: { message: { threshold: "warning" file: "job.log" } })");
  ASSERT_EQ(filed.exitStatus, 0) << filed.err;
  // "from a" is common to the messages of every level, so this one search shows that the file
  // takes the place of standard error for them.
  EXPECT_EQ(filed.err.find("from a"), std::string::npos) << filed.err;
  auto const log = runner.readFile("job.log");
  EXPECT_EQ(log.find("info from a"), std::string::npos) << log;
  EXPECT_NE(log.find("warning from a"), std::string::npos) << log;
  EXPECT_NE(log.find("error from a"), std::string::npos) << log;

  auto const bad = runner.run(job + R"(services: { message: { threshold: "loud" } })");
  EXPECT_NE(bad.exitStatus, 0);
  EXPECT_NE(bad.err.find("loud"), std::string::npos) << bad.err;
}

// Each destination takes what its own threshold and category limits let
// through: the file from WARNING up, one FwTest message at most; standard
// output ERROR only; standard error, not configured, nothing.
TEST(Job, MessageDestinationsFromServicesMessage)
{
  std::string const job = R"(
source: { module_type: EmptyEvent maxEvents: 1 }
physics: { analyzers: { a: { module_type: FwTestAnalyzer log_messages: true } } e: [ a ] }
services.message.destinations: {
  log: { type: "file" filename: "job.log" threshold: "WARNING" categories: { FwTest: { limit: 1 } } }
  console: { type: "cout" threshold: "error" }
}
)";
  JobRunner runner;
  auto const r = runner.run(job);
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  // The threshold admits the warning and the error, and the limit of 1 for FwTest then drops the
  // second of them. Comparing the whole file shows that nothing else was written.
  EXPECT_EQ(runner.readFile("job.log"), "%MSG-w FwTest:  FwTestAnalyzer:a beginJob\nwarning from a\n%MSG\n");
  // Standard output also holds the plug-ins' traces and the summary, so the message is searched
  // for instead of compared with the whole text.
  EXPECT_NE(r.out.find("%MSG-e FwTest:  FwTestAnalyzer:a beginJob\nerror from a\n%MSG\n"), std::string::npos)
    << r.out;
  EXPECT_EQ(r.out.find("warning from a"), std::string::npos) << r.out;
  EXPECT_EQ(r.err.find("from a"), std::string::npos) << r.err;

  struct Refused {
    std::string settings;
    std::string expected;
  };
  // The messages have to name the full key, down to the destination's label. In the last case
  // "./sub/../one.log" and "one.log" differ as text but name one file, which two destinations may
  // not share.
  std::vector<Refused> const refused = {
    {R"(destinations: { d: { type: "syslog" } })",
     R"(services.message.destinations.d.type: unsupported message destination type "syslog")"},
    {R"(destinations: { d: { type: "cerr" reportEvery: 10 } })", "services.message.destinations.d.reportEvery"},
    {R"(destinations: { d: { type: "file" } })", "services.message.destinations.d.filename"},
    {R"(file: "x.log" destinations: { d: { type: "cerr" } })", R"("file" and "destinations" cannot be used together)"},
    {R"(destinations: { d: { type: "cerr" threshold: "loud" } })", "services.message.destinations.d.threshold"},
    {R"(destinations: { d: { type: "file" filename: "one.log" } e: { type: "file" filename: "./sub/../one.log" } })",
     "'./sub/../one.log' of message destination 'e' is also the output file 'one.log' of message destination 'd'"},
  };
  for (auto const& c : refused) {
    auto const bad = runner.run(job + "services.message: { " + c.settings + " }");
    EXPECT_EQ(bad.exitStatus, 1) << c.settings;
    EXPECT_NE(bad.err.find(c.expected), std::string::npos) << bad.err;
    EXPECT_NE(bad.err.find("Configuration"), std::string::npos) << bad.err;
  }
}

// Progress lines thin out as the count grows: the records 1 to 10, every
// 10th to 100, every 100th to 1000; none for records 1001 to 1200.
TEST(Job, ProgressLinesThinOutAsTheRecordCountGrows)
{
  JobRunner runner;
  auto const r = runner.run(R"(
source: { module_type: EmptyEvent maxEvents: 1200 firstRun: 5 numberEventsInSubRun: 300 }
physics: { producers: { p: { module_type: FwTestProducer value: 1 } } t: [ p ] })");
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  std::vector<std::string> expected;
  for (unsigned n = 1; n <= 1000; ++n) {
    // Keeps 1 to 10, then 20, 30 up to 100, then 200, 300 up to 1000, which makes 28 lines: 110 is
    // a multiple of ten but is dropped above 100.
    if (n > 10 && (n % 10 != 0 || (n > 100 && n % 100 != 0)))
      continue;
    // Numbers above 10 that get here are multiples of ten and take "th", so 1, 2 and 3 are the
    // only special cases.
    char const* suffix = n == 1 ? "st" : n == 2 ? "nd" : n == 3 ? "rd" : "th";
    // Subruns hold 300 events and start at 0: record 300 gives 299 / 300 = 0 and record 301 gives
    // 1. The event number runs on across subruns.
    expected.push_back("Begin processing the " + std::to_string(n) + suffix + " record. run: 5 subRun: " +
                       std::to_string((n - 1) / 300) + " event: " + std::to_string(n));
  }
  std::vector<std::string> progress;
  std::istringstream lines{r.err};
  for (std::string line; std::getline(lines, line);)
    if (line == "%MSG-i ArtReport:" && std::getline(lines, line))
      progress.push_back(line);
  EXPECT_EQ(progress, expected);
  // Shows that the records after 1000 were processed although they have no progress line.
  EXPECT_EQ(reportRow(r.out, "TrigReport", "t"), (std::vector<std::string>{"1200", "1200", "0"})) << r.out;
}

// Each message's header names the module that issued it, by type and label,
// and the transition with its run, subrun and event, so that two instances
// of one module type are told apart.
TEST(Job, MessageHeaderNamesTheModuleAndTheRunSubRunAndEvent)
{
  JobRunner runner;
  auto const r = runner.run(R"(
source: { module_type: EmptyEvent maxEvents: 2 firstRun: 7 firstSubRun: 3 }
physics: {
  analyzers: {
    first: { module_type: FwTestAnalyzer log_transitions: true }
    second: { module_type: FwTestAnalyzer log_transitions: true }
  }
  e: [ first, second ]
})");
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  // Both modules report the run before the first event; within an event they report in the order
  // of the path, first before second.
  std::string expected;
  for (char const* label : {"first", "second"})
    expected += std::string{"%MSG-i FwTest:  FwTestAnalyzer:"} + label + " beginRun run: 7\nbeginRun seen\n%MSG\n";
  for (char const* event : {"1", "2"})
    for (char const* label : {"first", "second"})
      expected += std::string{"%MSG-i FwTest:  FwTestAnalyzer:"} + label + " event run: 7 subRun: 3 event: " + event +
                  "\nevent seen\n%MSG\n";
  std::string messages;
  // The progress messages are cut beforehand because they end in a "%MSG" line too, which the loop
  // would collect along with those of the analyzers.
  std::istringstream lines{withoutProgress(r.err)};
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("%MSG-i FwTest:", 0) == 0 || line.find(" seen") != std::string::npos || line == "%MSG")
      messages += line + '\n';
  EXPECT_EQ(messages, expected) << r.err;
}

namespace {
  struct FailureCase {
    char const* name;
    std::string fcl;
    // Added after the job file on the command line, or the complete command line when fcl is
    // empty.
    std::vector<std::string> args;
    std::vector<std::string> expected;  // each must appear in standard error
  };

  // Puts the settings inside p's own table. Empty settings leave out value, which is how the case
  // of a missing required key is made.
  std::string producerJob(std::string const& settings)
  {
    return R"(
process_name: TEST
source: { module_type: EmptyEvent maxEvents: 2 }
physics: { producers: { p: { module_type: FwTestProducer )" +
           settings + R"( } } t: [ p ] }
)";
  }

  // No producer runs in this job, so a product that the analyzer asks for cannot be found.
  std::string analyzerJob(std::string const& settings)
  {
    return R"(
source: { module_type: EmptyEvent maxEvents: 2 }
physics: { analyzers: { a: { module_type: FwTestAnalyzer )" +
           settings + R"( } } e: [ a ] }
)";
  }
}

// Runs one broken job per case and holds the failures to a common form: a non-zero exit, and one
// line on standard error that says where the job failed and why.
TEST(Job, FailuresGiveOneClearMessageAndNonZeroExit)
{
  // The expected pieces are searched for separately, so their order in the message does not
  // matter. Where the failure belongs to a module, they include its label.
  std::vector<FailureCase> const cases{
    {"null product", producerJob("value: 1 mode: null"), {},
     {"module 'p' (type 'FwTestProducer') in event", "ProductPutFailure", "null pointer"}},
    {"undeclared product", producerJob("value: 1 mode: undeclared"), {},
     {"module 'p'", "ProductPutFailure", "'double'", "did not declare"}},
    {"second product", producerJob("value: 1 mode: twice"), {},
     {"module 'p'", "ProductPutFailure", "a second time"}},
    {"missing required key", producerJob(""), {},
     {"module 'p' (type 'FwTestProducer') in construction", "cant_find", "value"}},
    {"wrong type of a key", producerJob("value: \"ten\""), {},
     {"module 'p'", "type_mismatch", "value"}},
    {"unknown module type", R"(
source: { module_type: EmptyEvent maxEvents: 1 }
physics: { producers: { x: { module_type: NoSuchModule } } t: [ x ] }
)", {}, {"module 'x' (type 'NoSuchModule') in construction", "Configuration", "lib*_NoSuchModule_module.so"}},
    {"unknown source type", "source: { module_type: NoSuchSource }\n", {},
     {"source (type 'NoSuchSource') in construction", "lib*_NoSuchSource_source.so"}},
    {"no source", "process_name: X\n", {}, {"Configuration", "source.module_type"}},
    {"missing -c file", "", {"-c", "absent.fcl"}, {"the configuration file 'absent.fcl'", "absent.fcl"}},
    {"service not configured", analyzerJob("use_unconfigured_service: true"), {},
     {"module 'a' (type 'FwTestAnalyzer') in beginJob", "ServiceNotFound", "fwtest::Unconfigured"}},
    {"product not found", analyzerJob("product: \"nosuch:inst\""), {},
     {"module 'a'", "in event", "ProductNotFound", "'int'", "'nosuch'", "'inst'"}},
    {"failing service watch", R"(
services: { FwTestRecorder: { fail_in_pre_begin_run: true } }
source: { module_type: EmptyEvent maxEvents: 1 }
)", {}, {"a service watching preBeginRun", "Configuration", "refusing run 1"}},
    {"module in the wrong section", R"(
source: { module_type: EmptyEvent maxEvents: 1 }
physics: { analyzers: { p: { module_type: FwTestProducer value: 1 } } e: [ p ] }
)", {}, {"module 'p'", "is a producer", "physics.analyzers"}},
    {"analyzer on a trigger path", R"(
source: { module_type: EmptyEvent maxEvents: 1 }
physics: { analyzers: { a: { module_type: FwTestAnalyzer } } t: [ a ] trigger_paths: [ t ] }
)", {}, {"trigger path 't' holds module 'a'"}},
    {"path naming an unknown label", R"(
source: { module_type: EmptyEvent maxEvents: 1 }
physics: { t: [ ghost ] }
)", {}, {"path 't' names module 'ghost'"}},
    {"SelectEvents naming an unknown path", analyzerJob("SelectEvents: [ nope ]"), {},
     {"module 'a'", "SelectEvents names 'nope'"}},
    {"trigger_paths not a sequence", R"(
source: { module_type: EmptyEvent maxEvents: 1 }
physics: { trigger_paths: 3 }
)", {}, {"type_mismatch", "\"physics.trigger_paths\""}},
    {"path of tables", R"(
source: { module_type: EmptyEvent maxEvents: 1 }
physics: { t: [ { a: 1 } ] }
)", {}, {"type_mismatch", "\"physics.t[0]\""}},
    {"missing module_type", R"(
source: { module_type: EmptyEvent maxEvents: 1 }
physics: { producers: { p: { value: 1 } } t: [ p ] }
)", {}, {"module 'p'", "module_type"}},
  };
  for (auto const& c : cases) {
    JobRunner runner;
    // An empty fcl means that no job.fcl is written and args stand alone, as the case of the
    // absent file needs.
    auto const r = c.fcl.empty() ? runner.runProgram("art", c.args) : runner.run(c.fcl, c.args);
    EXPECT_NE(r.exitStatus, 0) << c.name;
    // A job killed at the timeout has a non-zero status as well, 137, so a hang would otherwise
    // pass as a proper failure.
    EXPECT_FALSE(r.timedOut) << c.name;
    // Jobs that fail in an event may have written progress messages by then, which must not count
    // towards the one line allowed.
    auto const err = withoutProgress(r.err);
    auto const failureLines = std::count(err.begin(), err.end(), '\n');
    EXPECT_EQ(failureLines, 1) << c.name << ":\n" << r.err;
    // rfind from position 0 returns 0 only if the text starts with these words, so nothing may
    // precede the message.
    EXPECT_EQ(err.rfind("art: job failed in ", 0), 0u) << c.name << ":\n" << r.err;
    for (auto const& text : c.expected)
      EXPECT_NE(err.find(text), std::string::npos) << c.name << ": '" << text << "' not in:\n" << r.err;
  }
}
