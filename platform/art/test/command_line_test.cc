// Reading the art command line and applying it to the configuration.

#include "art/Framework/Art/CommandLine.h"
#include "canvas/Utilities/Exception.h"
#include "fhiclcpp/make_ParameterSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
  // The program name goes in front as argv[0], so a test lists its options alone; the string
  // literals outlive the vector whose data() is passed.
  art::CommandLine parse(std::vector<char const*> args)
  {
    args.insert(args.begin(), "art");
    return art::parseCommandLine(static_cast<int>(args.size()), args.data());
  }

  // The job is built first and the parsed options then edit it in place, so the result shows both
  // what they replaced and what they left alone.
  fhicl::ParameterSet applied(std::vector<char const*> args, std::string const& fcl)
  {
    auto job = fhicl::make_ParameterSet_from_string(fcl);
    art::applyCommandLine(parse(std::move(args)), job);
    return job;
  }
}

TEST(CommandLine, ReadsEveryOptionInShortAndLongForm)
{
  // -s takes values up to the next option, so both a.evt and b.evt become source files.
  auto const o = parse({"-c", "job.fcl", "-s", "a.evt", "b.evt", "-n", "10", "-o", "out.evt", "-T", "h.json"});
  EXPECT_EQ(o.configFile, "job.fcl");
  EXPECT_EQ(o.sourceFiles, (std::vector<std::string>{"a.evt", "b.evt"}));
  EXPECT_EQ(o.maxEvents, 10);
  EXPECT_EQ(o.outputFile, "out.evt");
  EXPECT_EQ(o.histogramFile, "h.json");
  // The -1 must be read as the value of --nevts although it starts with a dash, as options do.
  auto const l = parse({"--config", "j.fcl", "--source", "x", "--nevts", "-1", "--output", "o", "--TFileName", "t"});
  EXPECT_EQ(l.configFile, "j.fcl");
  EXPECT_EQ(l.sourceFiles, std::vector<std::string>{"x"});
  EXPECT_EQ(l.maxEvents, -1);
  EXPECT_TRUE(parse({"--help"}).help);
}

TEST(CommandLine, UnreadableCommandLinesAreUsageErrors)
{
  // In turn: no arguments, no -c, -c without its value, a count in letters, a count with trailing
  // text, an unknown option, and -o without its value. The "3x" catches a reader that stops after
  // the digits.
  for (auto const& args : std::vector<std::vector<char const*>>{
         {}, {"-s", "a.evt"}, {"-c"}, {"-c", "j.fcl", "-n", "ten"}, {"-c", "j.fcl", "-n", "3x"},
         {"-c", "j.fcl", "--frobnicate"}, {"-c", "j.fcl", "-o"}}) {
    EXPECT_THROW(parse(args), art::UsageError) << (args.empty() ? "(none)" : args.back());
  }
}

TEST(CommandLine, OptionsOverrideTheConfiguration)
{
  auto const job = applied({"-c", "j", "-s", "a.evt", "b.evt", "-n", "4", "-T", "h.json"},
                           "source: { module_type: EventFileInput fileNames: [ \"old.evt\" ] maxEvents: 100 }\n"
                           "services: { TFileService: { fileName: \"old.json\" } }\n");
  EXPECT_EQ(job.get<std::vector<std::string>>("source.fileNames"), (std::vector<std::string>{"a.evt", "b.evt"}));
  EXPECT_EQ(job.get<long long>("source.maxEvents"), 4);
  EXPECT_EQ(job.get<std::string>("services.TFileService.fileName"), "h.json");
  // -T configures the service when the job has not.
  EXPECT_EQ(applied({"-c", "j", "-T", "h.json"}, "").get<std::string>("services.TFileService.fileName"), "h.json");
  // Without options nothing changes.
  auto const same = applied({"-c", "j"}, "source: { maxEvents: 100 }\n");
  EXPECT_EQ(same.get<long long>("source.maxEvents"), 100);
  // An absent -s must leave the key absent, not write an empty list.
  EXPECT_FALSE(same.has_key("source.fileNames"));
}

TEST(CommandLine, OutputFileGoesToTheSingleOutputModule)
{
  // The command line doesn't name w; the option reaches it because it is the one configured
  // output.
  auto const one = applied({"-c", "j", "-o", "new.evt"}, "outputs: { w: { module_type: X fileName: \"old.evt\" } }\n");
  EXPECT_EQ(one.get<std::string>("outputs.w.fileName"), "new.evt");

  // With none, an EventFileOutput module is added on an end path of its own.
  auto const none = applied({"-c", "j", "-o", "new.evt"}, "physics: { end_paths: [ e ] e: [ a ] }\n");
  EXPECT_EQ(none.get<std::string>("outputs.out.module_type"), "EventFileOutput");
  EXPECT_EQ(none.get<std::string>("outputs.out.fileName"), "new.evt");
  auto const endPaths = none.get<std::vector<std::string>>("physics.end_paths");
  ASSERT_EQ(endPaths.size(), 2u);
  // The added path's name is left open: it is read from end_paths, where it follows the job's own
  // e.
  EXPECT_EQ(none.get<std::vector<std::string>>("physics." + endPaths[1]), std::vector<std::string>{"out"});

  try {
    // With two outputs -o can't tell which one is meant, so the result is a configuration error,
    // not a choice.
    applied({"-c", "j", "-o", "new.evt"}, "outputs: { w: { module_type: X } v: { module_type: X } }\n");
    FAIL() << "no exception";
  }
  catch (art::Exception const& e) {
    EXPECT_EQ(e.categoryCode(), art::errors::Configuration);
    EXPECT_NE(e.explain_self().find("one output module"), std::string::npos) << e.what();
  }
}
