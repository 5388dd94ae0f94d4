// Real jobs through build/bin/art that write event files with
// EventFileOutput, read them with EventFileInput and look into them with
// eventfile-dump.

#include "TestFiles.h"
#include "art/Testing/JobRunner.h"
#include "art_persistency/RecordFileReader.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

using art::test::JobResult;
using art::test::JobRunner;

namespace {

  // A closing newline adds no empty last entry, so expected lists name just the printed lines; an
  // empty line in the middle is kept.
  std::vector<std::string> lines(std::string const& text)
  {
    std::vector<std::string> result;
    std::istringstream in{text};
    for (std::string line; std::getline(in, line);)
      result.push_back(line);
    return result;
  }

  // The "@ <who> ..." lines of the test plug-ins, without "@ <who> ".
  std::vector<std::string> traces(std::string const& out, std::string const& who)
  {
    std::vector<std::string> result;
    // rfind with position 0 can match at the start and nowhere else, which makes it a starts-with
    // test. For who "check" the prefix "@ check " is 5 + 3 = 8 characters long, and substr cuts
    // off that much.
    for (auto const& line : lines(out))
      if (line.rfind("@ " + who + " ", 0) == 0)
        result.push_back(line.substr(who.size() + 3));
    return result;
  }

  // Events and products as eventfile-dump lists them: "1:0:3" -> product names.
  std::vector<std::pair<std::string, std::set<std::string>>> dumpedEvents(JobResult const& dump)
  {
    // An event line opens a new entry, and the indented product lines after it go into the entry
    // opened last. The vector keeps events in file order, while the set makes comparisons of
    // product names independent of their order.
    std::vector<std::pair<std::string, std::set<std::string>>> events;
    for (auto const& line : lines(dump.out)) {
      // An event line has six words: "run 1 subrun 0 event 3" becomes "1:0:3". Run and subrun
      // lines run out of words and the closing summary does not start with "run", so they open no
      // entry. A product name starts after four spaces and ends at the two spaces before its size:
      // in "    X  216 bytes" the search returns 5, and 5 - 4 = 1 character is taken.
      std::istringstream words{line};
      std::string run, r, subrun, s, event, e;
      if (line.rfind("    ", 0) == 0 && !events.empty())
        events.back().second.insert(line.substr(4, line.find("  ", 4) - 4));
      else if (words >> run >> r >> subrun >> s >> event >> e && run == "run" && subrun == "subrun" && event == "event")
        events.push_back({r + ":" + s + ":" + e, {}});
    }
    return events;
  }

  std::vector<std::string> eventIds(JobResult const& dump)
  {
    std::vector<std::string> ids;
    for (auto const& e : dumpedEvents(dump))
      ids.push_back(e.first);
    return ids;
  }

  // Five events over runs 1 and 2, subruns of two events; products TPC and PMT.
  std::string const writeJob = R"(
process_name: WRITE
source: { module_type: EmptyEvent maxEvents: 5 numberEventsInSubRun: 2 numberEventsInRun: 4 }
physics: {
  producers: { maker: { module_type: EvfFragmentsProducer instances: [ TPC, PMT ] } }
  analyzers: { check: { module_type: EvfFragmentsChecker producer: maker instances: [ TPC, PMT ] } }
  make: [ maker ]
  look: [ check, out ]
}
outputs: { out: { module_type: EventFileOutput } }
)";

  // The checker has the same label, producer and instances as in writeJob, so the traces of both
  // jobs can be compared line by line. The input files come from -s in each run.
  // StopSignalEndsTheJobWithACompleteFile replaces an exact piece of this text, so a change in its
  // spacing has to be carried over there.
  std::string const readJob = R"(
process_name: READ
source: { module_type: EventFileInput }
physics: {
  analyzers: { check: { module_type: EvfFragmentsChecker producer: maker instances: [ TPC, PMT ] } }
  look: [ check ]
}
)";

  TEST(EventFileJob, ProductsReadBackEqualWithTheSameRunsAndSubRuns)
  {
    JobRunner runner;
    auto const written = runner.run(writeJob, {"-o", "raw.evt"});
    ASSERT_EQ(written.exitStatus, 0) << written.err;
    auto const read = runner.run(readJob, {"-s", "raw.evt"});
    ASSERT_EQ(read.exitStatus, 0) << read.err;

    // What the writing job saw, the reading job sees: the same runs,
    // subruns and events, in order, with products equal to those put.
    auto const seen = traces(written.out, "check");
    EXPECT_EQ(traces(read.out, "check"), seen);
    // 2 beginRun, 3 beginSubRun and 5 event lines make 10: run 1 takes four events in two subruns,
    // and run 2 gets the fifth event in a third one. The fixed number is needed because two empty
    // traces would also compare equal above.
    ASSERT_EQ(seen.size(), 10u) << read.out;
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [](auto const& l) { return l.rfind("beginRun", 0) == 0; }), 2);
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [](auto const& l) { return l.rfind("beginSubRun", 0) == 0; }),
              3);
    for (auto const& line : seen) {
      if (line.rfind("event", 0) == 0) {
        // "event " fills positions 0 to 5, so the search from 6 starts in the event's identifier
        // and finds the space behind it. What is left of the line begins with that space.
        EXPECT_EQ(line.substr(line.find(' ', 6)), " TPC equal PMT equal") << line;
      }
    }
  }

  TEST(EventFileJob, SeveralInputFilesAreReadInTurn)
  {
    JobRunner runner;
    std::string later = writeJob;
    // The replaced text is 12 characters long. Starting at run 7 keeps these events apart from
    // runs 1 and 2 of the first file, so a file skipped or read out of turn changes the trace. If
    // writeJob no longer held the text, find would return npos and replace would throw
    // std::out_of_range instead of running an unpatched job.
    later.replace(later.find("maxEvents: 5"), 12, "maxEvents: 2 firstRun: 7");
    auto const first = runner.run(writeJob, {"-o", "first.evt"});
    auto const second = runner.run(later, {"-o", "second.evt"});
    ASSERT_EQ(first.exitStatus, 0) << first.err;
    ASSERT_EQ(second.exitStatus, 0) << second.err;
    auto const read = runner.run(readJob, {"-s", "first.evt", "-s", "second.evt"});
    ASSERT_EQ(read.exitStatus, 0) << read.err;
    auto expected = traces(first.out, "check");
    for (auto const& line : traces(second.out, "check"))
      expected.push_back(line);
    EXPECT_EQ(traces(read.out, "check"), expected);
    // Spelling out the last line shows that firstRun took effect, which comparing the traces alone
    // would not.
    EXPECT_EQ(expected.back(), "event 7:0:2 TPC equal PMT equal");
  }

  TEST(EventFileJob, MissingInputFileIsNamed)
  {
    JobRunner runner;
    auto const r = runner.run(readJob, {"-s", "absent.evt"});
    EXPECT_NE(r.exitStatus, 0);
    EXPECT_NE(r.err.find("FileOpenError"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("'absent.evt'"), std::string::npos) << r.err;
  }

  TEST(EventFileJob, DumpListsEveryEventWithItsProductsAndSizes)
  {
    JobRunner runner;
    auto const written = runner.run(writeJob, {"-o", "raw.evt"});
    ASSERT_EQ(written.exitStatus, 0) << written.err;
    auto const dump = runner.runProgram("eventfile-dump", {"raw.evt"});
    ASSERT_EQ(dump.exitStatus, 0) << dump.err;

    // Two fragments of 12 words each (header, metadata or not, payload),
    // each preceded by its word count, after the fragment count.
    std::vector<std::string> expected;
    for (auto const& line : traces(written.out, "check")) {
      std::istringstream words{line};
      std::string what, id;
      words >> what >> id;
      std::vector<std::string> n; // run, subrun, event
      std::istringstream numbers{id};
      // A run's identifier gives one number, a subrun's two and an event's three, so "1:0:3"
      // becomes 1, 0 and 3. The at() calls below throw if a trace line has too few.
      for (std::string number; std::getline(numbers, number, ':');)
        n.push_back(number);
      if (what == "beginRun")
        expected.push_back("run " + n.at(0));
      else if (what == "beginSubRun")
        expected.push_back("run " + n.at(0) + " subrun " + n.at(1));
      else {
        expected.push_back("run " + n.at(0) + " subrun " + n.at(1) + " event " + n.at(2));
        // In words of 8 bytes: one for the fragment count and, for each of the two fragments, one
        // for its length and 12 of content. That is 1 + 2 * 13 = 27 words, or 216 bytes.
        expected.push_back("    artdaq::Fragments_maker_TPC_WRITE  216 bytes");
        expected.push_back("    artdaq::Fragments_maker_PMT_WRITE  216 bytes");
      }
    }
    // Five events with two products of 216 bytes give 2160; the sum covers product data and not
    // the records around it. The full output is compared in order, so an additional line fails the
    // test too.
    expected.push_back("raw.evt: 2 runs, 3 subruns, 5 events, 2160 bytes of products");
    EXPECT_EQ(lines(dump.out), expected);
  }

  TEST(EventFileJob, SelectEventsWritesOnlyTheEventsItsPathsAccept)
  {
    JobRunner runner;
    auto const r = runner.run(R"(
process_name: WRITE
source: { module_type: EmptyEvent maxEvents: 7 }
physics: {
  producers: { maker: { module_type: EvfFragmentsProducer } }
  filters: { third: { module_type: EvfPassEvery n: 3 } fifth: { module_type: EvfPassEvery n: 5 } }
  byThree: [ maker, third ]
  byFive: [ maker, fifth ]
  look: [ picked, either, all ]
}
outputs: {
  picked: { module_type: EventFileOutput fileName: "picked.evt" SelectEvents: [ byThree ] }
  either: { module_type: EventFileOutput fileName: "either.evt" SelectEvents: [ byThree, byFive ] }
  all: { module_type: EventFileOutput fileName: "all.evt" }
}
)");
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    // Of events 1 to 7 the filter third passes 3 and 6, and fifth passes 5. An output naming both
    // paths takes an event that either one accepts, and an output without SelectEvents takes all
    // seven.
    struct {
      char const* file;
      std::vector<std::string> events;
    } const cases[] = {
      {"picked.evt", {"1:0:3", "1:0:6"}},
      {"either.evt", {"1:0:3", "1:0:5", "1:0:6"}},
      {"all.evt", {"1:0:1", "1:0:2", "1:0:3", "1:0:4", "1:0:5", "1:0:6", "1:0:7"}},
    };
    for (auto const& c : cases) {
      auto const dump = runner.runProgram("eventfile-dump", {c.file});
      ASSERT_EQ(dump.exitStatus, 0) << dump.err;
      EXPECT_EQ(eventIds(dump), c.events) << c.file;
    }
  }

  TEST(EventFileJob, OutputCommandsDropAndKeepProductsByPattern)
  {
    // A product name joins type, label, instance and process with underscores. The producer aux
    // has no instances, so two underscores stand side by side, and the pattern *_*__* below finds
    // it by that.
    std::string const tpc = "artdaq::Fragments_maker_TPC_WRITE";
    std::string const pmt = "artdaq::Fragments_maker_PMT_WRITE";
    std::string const aux = "artdaq::Fragments_aux__WRITE";
    // A later matching command overrides an earlier one, so "drop *" followed by a keep leaves
    // what the keep names. An empty list keeps everything, but a list that starts with a keep does
    // not: in keepThenDrop no command matches aux, and it is still expected to be gone. In
    // wildcards, ? stands for one character, so ?PC takes TPC and leaves PMT.
    struct {
      char const* label;
      char const* commands;
      std::set<std::string> kept;
    } const cases[] = {
      {"everything", "[]", {tpc, pmt, aux}},
      {"dropLabel", R"([ "keep *", "drop *_aux_*_*" ])", {tpc, pmt}},
      {"onlyOne", R"([ "drop *", "keep artdaq::Fragments_maker_TPC_*" ])", {tpc}},
      {"wildcards", R"([ "drop *", "keep *_m?ker_?PC_WRITE", "keep *_*__*" ])", {tpc, aux}},
      {"keepThenDrop", R"([ "keep *_maker_*_*", "drop *_*_PMT_*" ])", {tpc}},
      {"nothing", R"([ "drop *" ])", {}},
    };
    // One job writes the files of all cases. A case's label serves as module label, path entry and
    // file name, so it has to be unique.
    std::string outputs, endPath;
    for (auto const& c : cases) {
      outputs += std::string{"  "} + c.label + ": { module_type: EventFileOutput fileName: \"" + c.label +
                 ".evt\" outputCommands: " + c.commands + " }\n";
      endPath += std::string{endPath.empty() ? " " : ", "} + c.label;
    }
    JobRunner runner;
    auto const r = runner.run(R"(
process_name: WRITE
source: { module_type: EmptyEvent maxEvents: 2 }
physics: {
  producers: {
    maker: { module_type: EvfFragmentsProducer instances: [ TPC, PMT ] }
    aux: { module_type: EvfFragmentsProducer }
  }
  make: [ maker, aux ]
  look: [)" + endPath + R"( ]
}
outputs: {
)" + outputs + "}\n");
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    for (auto const& c : cases) {
      auto const dump = runner.runProgram("eventfile-dump", {std::string{c.label} + ".evt"});
      ASSERT_EQ(dump.exitStatus, 0) << dump.err;
      auto const events = dumpedEvents(dump);
      // Events are expected even where their products are dropped: the case nothing gives two
      // events with empty sets. Checking the number first also keeps the loop below from passing
      // on an empty list.
      ASSERT_EQ(events.size(), 2u) << c.label;
      for (auto const& e : events)
        EXPECT_EQ(e.second, c.kept) << c.label << " event " << e.first;
    }
  }

  TEST(EventFileJob, MalformedOutputCommandIsAConfigurationError)
  {
    JobRunner runner;
    // The pattern has two of the four parts of a product name. The job has no producer, so the
    // refusal has to come from the command itself and not from a product.
    auto const r = runner.run(R"(
process_name: WRITE
source: { module_type: EmptyEvent maxEvents: 1 }
physics: { look: [ out ] }
outputs: { out: { module_type: EventFileOutput fileName: "out.evt" outputCommands: [ "keep *_maker" ] } }
)");
    EXPECT_NE(r.exitStatus, 0);
    EXPECT_NE(r.err.find("Configuration"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("'keep *_maker'"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(runner.path("out.evt")));
  }

  // The files in the job directory whose name starts with `prefix`.
  std::vector<std::string> filesStartingWith(JobRunner const& runner, std::string const& prefix)
  {
    // A directory iterator gives no particular order, so callers compare the result with lists of
    // at most one name. The prefix "raw.evt" also covers "raw.evt.partial." names, so an empty
    // result means that neither a finished nor a partial file is there.
    std::vector<std::string> names;
    for (auto const& entry : std::filesystem::directory_iterator{runner.dir()}) {
      auto const name = entry.path().filename().string();
      if (name.rfind(prefix, 0) == 0)
        names.push_back(name);
    }
    return names;
  }

  TEST(EventFileJob, FailingJobLeavesNoOutputFile)
  {
    JobRunner runner;
    std::string job = writeJob;
    // find returns the first of the two places with this text, the producer's, so the checker's
    // settings stay as they are. Failing at event 2 means that the job is past its first event
    // when it ends.
    job.replace(job.find("instances: [ TPC, PMT ] }"), 25, "instances: [ TPC, PMT ] failAtEvent: 2 }");
    auto const r = runner.run(job, {"-o", "raw.evt"});
    EXPECT_NE(r.exitStatus, 0);
    EXPECT_NE(r.err.find("failing on purpose at event 2"), std::string::npos) << r.err;
    EXPECT_EQ(filesStartingWith(runner, "raw.evt"), std::vector<std::string>{});
  }

  // Starts a job that writes events to raw.evt until it is stopped, its
  // producer given `settings` too, and returns once the job has written a
  // good part of its (partial) event file.
  art::test::RunningJob startEndlessWriteJob(JobRunner const& runner, std::string const& settings)
  {
    // settings is pasted inside the producer's braces. The source has no maxEvents, so the caller
    // has to signal the job and wait for it.
    auto running = runner.start(R"(
process_name: WRITE
source: { module_type: EmptyEvent numberEventsInSubRun: 40 }
physics: {
  producers: { maker: { module_type: EvfFragmentsProducer instances: [ TPC, PMT ] words: 512 )" +
                                settings + R"( } }
  make: [ maker ]
  look: [ out ]
}
outputs: { out: { module_type: EventFileOutput fileName: "raw.evt" } }
)");
    // 30000 pauses of 2 ms give the job at least a minute.
    for (int tries = 0; tries != 30000; ++tries) {
      // The partial file may disappear between the listing and the size query, so the overload
      // with an error code is used. On failure it returns the largest value of its type, which
      // would pass the size test, and !ec rules that out. The limit 1u << 20 is 1 MiB.
      for (auto const& name : filesStartingWith(runner, "raw.evt.partial."))
        if (std::error_code ec; std::filesystem::file_size(runner.path(name), ec) > (1u << 20) && !ec)
          return running;
      std::this_thread::sleep_for(std::chrono::milliseconds{2});
    }
    // The failure is recorded without ending the test, and the job is handed back so that the
    // caller can still stop it.
    ADD_FAILURE() << "the job wrote no event file";
    return running;
  }

  // The first SIGINT or SIGTERM ends the job after the event in hand: the
  // open subrun and run are ended, the file is complete and holds every
  // event processed, a line on standard error says so, the exit status is
  // 128 + the signal number and no partial file is left.
  TEST(EventFileJob, StopSignalEndsTheJobWithACompleteFile)
  {
    for (int const signal : {SIGINT, SIGTERM}) {
      JobRunner runner;
      auto running = startEndlessWriteJob(runner, "");
      running.signal(signal);
      auto const r = running.wait();
      std::string const name = signal == SIGINT ? "SIGINT" : "SIGTERM";

      EXPECT_EQ(r.exitStatus, 128 + signal) << r.err;
      std::string const said = "art: job stopped by " + name + " (signal " + std::to_string(signal) + ") after ";
      auto const at = r.err.find(said);
      ASSERT_NE(at, std::string::npos) << r.err;
      // The text in said ends with "after ", so the number starts right behind it, and stoul stops
      // at the first character that is no digit. The dump and the reading job are measured against
      // this number, because the moment of the stop differs from run to run.
      auto const events = std::stoul(r.err.substr(at + said.size()));
      EXPECT_EQ(filesStartingWith(runner, "raw.evt"), std::vector<std::string>{"raw.evt"}) << name;

      auto const dump = runner.runProgram("eventfile-dump", {"raw.evt"});
      ASSERT_EQ(dump.exitStatus, 0) << dump.err;
      EXPECT_EQ(eventIds(dump).size(), events) << name;
      std::string read = readJob;
      // The checker has to be told the 512 words that the producer was given, so that it expects
      // fragments of the same size.
      read.replace(read.find("instances: [ TPC, PMT ] }"), 25, "instances: [ TPC, PMT ] words: 512 }");
      auto const back = runner.run(read, {"-s", "raw.evt"});
      ASSERT_EQ(back.exitStatus, 0) << back.err;
      auto const seen = traces(back.out, "check");
      EXPECT_EQ(std::count(seen.begin(), seen.end(), "event 1:0:1 TPC equal PMT equal"), 1);
      EXPECT_EQ(static_cast<std::size_t>(std::count_if(seen.begin(), seen.end(), [](auto const& l) {
                  return l.rfind("event ", 0) == 0 && l.find(" TPC equal PMT equal") != std::string::npos;
                })),
                events)
        << name;
    }
  }

  // A second signal ends the job at once, here while it is slow to finish
  // after the first: it ends by that signal and removes its partial file.
  TEST(EventFileJob, SecondStopSignalEndsTheJobAtOnceLeavingNoFile)
  {
    JobRunner runner;
    // The pause holds the job at its end after the first signal. Without it the job could be gone
    // before SIGTERM is sent.
    auto running = startEndlessWriteJob(runner, "endJobPause: 120");
    running.signal(SIGINT);
    // Waiting for the message shows that SIGINT has been handled before SIGTERM is sent. Two
    // signals sent back to back may be delivered in the other order, and the checks below depend
    // on which came first.
    for (int tries = 0; tries != 30000 && running.errSoFar().find("SIGINT received") == std::string::npos; ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds{2});
    running.signal(SIGTERM);
    auto const r = running.wait();

    EXPECT_EQ(r.exitStatus, 128 + SIGTERM) << r.err;
    EXPECT_NE(r.err.find("art: SIGINT received: the job ends after the event in hand"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("art: SIGTERM received again: the job ends at once"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("job stopped by"), std::string::npos) << r.err;
    EXPECT_EQ(filesStartingWith(runner, "raw.evt"), std::vector<std::string>{});
  }

  TEST(EventFileJob, ProductWithoutStreamerFailsTheJobUnlessDropped)
  {
    // COMMANDS is a marker of 8 characters that both parts of the test replace, first with nothing
    // and then with output commands, so the two jobs differ in nothing else.
    std::string const job = R"(
process_name: WRITE
source: { module_type: EmptyEvent maxEvents: 2 }
physics: {
  producers: { maker: { module_type: EvfFragmentsProducer unstreamable: true } }
  make: [ maker ]
  look: [ out ]
}
outputs: { out: { module_type: EventFileOutput fileName: "out.evt" COMMANDS } }
)";
    JobRunner runner;
    auto keepAll = job;
    keepAll.replace(keepAll.find("COMMANDS"), 8, "");
    auto const refused = runner.run(keepAll);
    EXPECT_NE(refused.exitStatus, 0);
    EXPECT_NE(refused.err.find("DictionaryNotFound"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("_maker_plain_WRITE"), std::string::npos) << refused.err;
    EXPECT_EQ(filesStartingWith(runner, "out.evt"), std::vector<std::string>{});

    auto dropIt = job;
    // The refused product has the instance plain. Dropping it is enough for the job to succeed, so
    // a streamer is needed for products that are written and not for those merely produced.
    dropIt.replace(dropIt.find("COMMANDS"), 8, R"(outputCommands: [ "keep *", "drop *_*_plain_*" ])");
    auto const written = runner.run(dropIt);
    ASSERT_EQ(written.exitStatus, 0) << written.err;
    auto const dump = runner.runProgram("eventfile-dump", {"out.evt"});
    for (auto const& e : dumpedEvents(dump))
      EXPECT_EQ(e.second, std::set<std::string>{"artdaq::Fragments_maker__WRITE"});
  }

  // An output that is the job's own input, reached by the same path, another
  // path, a symbolic or a hard link, is refused before anything is written:
  // the input stays as it was and no partial file is left.
  TEST(EventFileJob, OutputThatIsAnInputIsRefusedBeforeAnythingIsWritten)
  {
    namespace fs = std::filesystem;
    JobRunner runner;
    ASSERT_EQ(runner.run(writeJob, {"-o", "raw.evt"}).exitStatus, 0);
    auto const original = eventfile_test::readBytes(runner.path("raw.evt").string());
    // The path sub/../raw.evt can be resolved only if sub exists.
    fs::create_directory(runner.path("sub"));
    fs::create_symlink("raw.evt", runner.path("link.evt"));
    // A hard link is a second name for the same file, with no path that leads back to raw.evt.
    // Resolving paths cannot show that the two are one; the identity of the files has to be
    // compared.
    fs::create_hard_link(runner.path("raw.evt"), runner.path("hard.evt"));
    // -o gives the reading job an output module 'out' writing a copy.
    std::string const& copyJob = readJob;
    std::string const logTo = "services.message.destinations.log: { type: file filename: \"link.evt\" }\n";
    // The last two cases cover outputs other than an output module's: the TFileService and a
    // message destination. Their new.evt clashes with nothing and is there to show that the job is
    // refused as a whole.
    struct {
      char const* input;
      std::vector<std::string> args;
      char const* named;
      std::string config = "";
    } const cases[] = {
      {"raw.evt", {"-o", "raw.evt"}, "'raw.evt' of output module 'out'"},
      {"raw.evt", {"-o", "sub/../raw.evt"}, "'sub/../raw.evt' of output module 'out'"},
      {"raw.evt", {"-o", runner.path("raw.evt").string()}, "of output module 'out'"},
      {"raw.evt", {"-o", "link.evt"}, "'link.evt' of output module 'out'"},
      {"link.evt", {"-o", "raw.evt"}, "is the input file 'link.evt'"},
      {"raw.evt", {"-o", "hard.evt"}, "'hard.evt' of output module 'out'"},
      {"raw.evt", {"-o", "new.evt", "-T", "raw.evt"}, "'raw.evt' of the TFileService"},
      {"raw.evt", {"-o", "new.evt"}, "'link.evt' of message destination 'log'", logTo},
    };
    for (auto const& c : cases) {
      // The input concerned comes second, after an other.evt that this test does not create. The
      // check has to look beyond the first input and to speak up before the missing file does.
      std::vector<std::string> args{"-s", "other.evt", c.input};
      args.insert(args.end(), c.args.begin(), c.args.end());
      auto const r = runner.run(copyJob + c.config, args);
      std::string const what = std::string{c.input} + " " + c.args.at(1);
      EXPECT_EQ(r.exitStatus, 1) << what << "\n" << r.err;
      EXPECT_NE(r.err.find("Configuration"), std::string::npos) << r.err;
      EXPECT_NE(r.err.find(c.named), std::string::npos) << what << "\n" << r.err;
      EXPECT_NE(r.err.find("would replace the job's input"), std::string::npos) << r.err;
      EXPECT_EQ(eventfile_test::readBytes(runner.path("raw.evt").string()), original) << what;
      // Renaming a finished file onto link.evt would replace the link and leave raw.evt untouched,
      // so the comparison of bytes would not notice it.
      EXPECT_TRUE(fs::is_symlink(runner.path("link.evt"))) << what;
      EXPECT_EQ(filesStartingWith(runner, "raw.evt"), std::vector<std::string>{"raw.evt"}) << what;
      EXPECT_FALSE(fs::exists(runner.path("new.evt"))) << what;
    }

    // An output that doesn't exist yet, beside the input, is fine.
    auto const copied = runner.run(copyJob, {"-s", "link.evt", "-o", "sub/copy.evt"});
    ASSERT_EQ(copied.exitStatus, 0) << copied.err;
    EXPECT_EQ(eventIds(runner.runProgram("eventfile-dump", {"sub/copy.evt"})),
              eventIds(runner.runProgram("eventfile-dump", {"raw.evt"})));
  }

  // Two outputs of one file, by the same path or another, are refused before
  // anything is written: the one closed last would replace the other's file.
  TEST(EventFileJob, TwoOutputsOfOneFileAreRefusedBeforeAnythingIsWritten)
  {
    JobRunner runner;
    // Appended to writeJob, these lines add an output module and a path that puts it to use. Its
    // file name goes through sub and back, and so means one.evt in different words.
    std::string const second = "outputs.copy: { module_type: EventFileOutput fileName: \"sub/../one.evt\" }\n"
                               "physics.keep: [ copy ]\n";
    std::string const logTo = "services.message.destinations: { log: { type: file filename: \"one.evt\" }\n"
                              "  other: { type: file filename: \"./one.evt\" } }\n";
    // The message names one output and then the one it collides with. config is appended to
    // writeJob, where a later FHiCL assignment adds to or overrides what stands before it.
    struct {
      std::string config;
      std::vector<std::string> args;
      char const* named;
    } const cases[] = {
      {"outputs.out.fileName: \"one.evt\"\n" + second, {},
       "'sub/../one.evt' of output module 'copy' is also the output file 'one.evt' of output module 'out'"},
      {"", {"-o", "one.evt", "-T", "./one.evt"}, "'./one.evt' of the TFileService is also the output file 'one.evt'"},
      {logTo, {"-o", "new.evt"}, "of message destination 'other' is also the output file 'one.evt' of message destination 'log'"},
      {"services.message.file: \"one.evt\"\n", {"-o", "one.evt"}, "of the message logger is also the output file 'one.evt' of output module 'out'"},
    };
    std::filesystem::create_directory(runner.path("sub"));
    for (auto const& c : cases) {
      auto const r = runner.run(writeJob + c.config, c.args);
      EXPECT_EQ(r.exitStatus, 1) << c.named << "\n" << r.err;
      EXPECT_NE(r.err.find("Configuration"), std::string::npos) << r.err;
      EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
      EXPECT_TRUE(filesStartingWith(runner, "one.evt").empty()) << c.named;
      EXPECT_TRUE(filesStartingWith(runner, "new.evt").empty()) << c.named;
    }
  }

  // A job written the way experiments share their settings: services and
  // producers spliced from tables of an included prolog, a path from a
  // sequence, single-quoted output commands and an override that erases a
  // producer which could not be made.
  TEST(EventFileJob, JobBuiltFromSplicedSharedSettingsRuns)
  {
    JobRunner runner;
    // The table broken names a module type that does not exist, so the job can start only if the
    // erasure takes effect before modules are made. The unstreamable product of maker fails the
    // job as well unless the single-quoted drop command is understood.
    runner.writeFile("shared.fcl", R"(
BEGIN_PROLOG
standard_services: { message: { threshold: Info } scheduler: { num_threads: 1 } }
standard_producers: {
  maker: { module_type: EvfFragmentsProducer unstreamable: true }
  broken: { module_type: NoSuchModule }
}
standard_path: [ maker ]
END_PROLOG
)");
    auto const r = runner.run(R"(
#include "shared.fcl"
process_name: WRITE
services: { @table::standard_services }
source: { module_type: EmptyEvent maxEvents: 2 }
physics: {
  producers: { @table::standard_producers }
  make: [ @sequence::standard_path ]
  look: [ out ]
}
outputs: { out: { module_type: EventFileOutput fileName: 'out.evt' outputCommands: [ 'keep *', 'drop *_*_plain_*' ] } }
physics.producers.broken: @erase
)");
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    auto const dump = runner.runProgram("eventfile-dump", {"out.evt"});
    ASSERT_EQ(dump.exitStatus, 0) << dump.err;
    auto const events = dumpedEvents(dump);
    ASSERT_EQ(events.size(), 2u) << dump.out;
    for (auto const& e : events)
      EXPECT_EQ(e.second, std::set<std::string>{"artdaq::Fragments_maker__WRITE"});
  }

  // eventfile-fuzz-seeds writes event files that read back whole into a
  // directory, and refuses a path that is no directory in one line naming it.
  TEST(EventFileJob, FuzzSeedsAreWrittenOnlyIntoADirectory)
  {
    JobRunner runner;
    runner.writeFile("plain.txt", "");
    // "No such file or directory" and "Not a directory" are the system's texts; the lower-case
    // "not a directory" is the program's own, for a path that exists but is a regular file.
    struct {
      char const* dir;
      char const* said;  // the one line on standard error; none when it works
    } const cases[] = {
      {"absent", "eventfile-fuzz-seeds: cannot write seeds into 'absent': No such file or directory\n"},
      {"plain.txt", "eventfile-fuzz-seeds: cannot write seeds into 'plain.txt': not a directory\n"},
      {"plain.txt/sub", "eventfile-fuzz-seeds: cannot write seeds into 'plain.txt/sub': Not a directory\n"},
      {".", ""},
    };
    for (auto const& c : cases) {
      auto const r = runner.runProgram("eventfile-fuzz-seeds", {c.dir});
      EXPECT_EQ(r.err, c.said) << c.dir;
      // An empty said begins with its terminating zero, which makes the expected status 0.
      EXPECT_EQ(r.exitStatus, *c.said ? 1 : 0) << c.dir;
    }
    for (char const* seed : {"empty.evt", "runs.evt", "events.evt"}) {
      auto const dump = runner.runProgram("eventfile-dump", {seed});
      EXPECT_EQ(dump.exitStatus, 0) << seed << ": " << dump.err;
    }
    EXPECT_EQ(eventIds(runner.runProgram("eventfile-dump", {"events.evt"})),
              (std::vector<std::string>{"1:0:1", "1:0:2", "1:1:3"}));
  }

  // A damaged copy of the written file: the job reading it and eventfile-dump
  // both fail naming the file and the offset of the damaged record, and the
  // events before that record are read whole and equal.
  TEST(EventFileJob, DamagedFileEndsTheJobNamingFileAndOffset)
  {
    JobRunner runner;
    ASSERT_EQ(runner.run(writeJob, {"-o", "raw.evt"}).exitStatus, 0);
    auto const bytes = eventfile_test::readBytes(runner.path("raw.evt").string());
    std::vector<std::uint64_t> records;
    {
      // Reading below the level of events gives the offset of each record. Two runs, three
      // subruns, five events and the end-of-file record make the 11 expected below.
      art::eventfile::RecordFileReader reader{runner.path("raw.evt").string()};
      while (auto r = reader.next())
        records.push_back(r->offset);
    }
    // Records: run, subrun, event 1, event 2, subrun, event 3, ...; the
    // fourth record is event 2, whose middle byte is flipped or cut.
    ASSERT_EQ(records.size(), 11u);
    std::uint64_t const event2 = records[3];
    // Halfway between the start of event 2 and that of the next record, so the byte lies inside
    // event 2 whatever the sizes are.
    std::size_t const middle = static_cast<std::size_t>((records[3] + records[4]) / 2);
    auto flipped = bytes;
    flipped[middle] ^= 0x01;
    // Damage in event 2 leaves event 1 to be read. Taking away the last 5 bytes damages the
    // end-of-file record, so five events come through and the error names that record: a file is
    // not accepted just because its events are whole.
    struct {
      char const* file;
      std::vector<std::uint8_t> bytes;
      std::uint64_t offset;
      std::size_t eventsRead;
    } const cases[] = {
      {"flipped.evt", flipped, event2, 1},
      {"cut.evt", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(middle)), event2, 1},
      {"noend.evt", std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 5), records.back(), 5},
    };
    for (auto const& c : cases) {
      eventfile_test::writeBytes(runner.path(c.file).string(), c.bytes);
      std::string const where = std::string{"event file '"} + c.file + "' at byte offset " + std::to_string(c.offset);
      auto const read = runner.run(readJob, {"-s", c.file});
      EXPECT_NE(read.exitStatus, 0) << c.file;
      EXPECT_NE(read.err.find("InvalidFile"), std::string::npos) << read.err;
      EXPECT_NE(read.err.find(where), std::string::npos) << read.err;
      auto const seen = traces(read.out, "check");
      auto const events = std::count_if(seen.begin(), seen.end(), [](auto const& l) { return l.rfind("event", 0) == 0; });
      EXPECT_EQ(static_cast<std::size_t>(events), c.eventsRead) << c.file;
      for (auto const& line : seen)
        EXPECT_EQ(line.find("differs"), std::string::npos) << line;

      auto const dump = runner.runProgram("eventfile-dump", {c.file});
      EXPECT_EQ(dump.exitStatus, 1) << c.file;
      EXPECT_NE(dump.err.find(where), std::string::npos) << dump.err;
    }
  }

}
