/*
 * Checks which products a list of keep and drop commands selects, starting with the wildcard
 * matching on its own. The tables pair an input with the expected answer, and the failure text
 * names the row at fault. A product is described by type, label, instance and process, the order
 * in which the four parts of a pattern stand.
 */
#include "art_persistency/ProductSelector.h"
#include "canvas/Utilities/Exception.h"

#include <gtest/gtest.h>

using art::eventfile::ProductSelector;
using art::eventfile::wildcardMatch;

namespace {

  TEST(Wildcards, MatchStarAndQuestionMark)
  {
    // The pattern must cover the whole text. In *ab against aab, letting the star take nothing
    // fails at the second a, so it has to take one a.
    struct {
      char const* pattern;
      char const* text;
      bool matches;
    } const cases[] = {
      {"*", "", true}, {"*", "anything", true}, {"", "", true}, {"", "x", false},
      {"daq", "daq", true}, {"daq", "daq2", false}, {"daq", "da", false},
      {"d?q", "daq", true}, {"d?q", "dq", false}, {"?", "", false},
      {"*TPC", "rawTPC", true}, {"*TPC", "TPCraw", false}, {"TPC*", "TPCraw", true},
      {"a*b*c", "aXXbYYc", true}, {"a*b*c", "abc", true}, {"a*b*c", "acb", false},
      {"*a*a", "aaaa", true}, {"*ab", "aab", true}, {"a**", "a", true}, {"*?*", "", false},
      {"artdaq::*", "artdaq::Fragments", true},
    };
    for (auto const& c : cases)
      EXPECT_EQ(wildcardMatch(c.pattern, c.text), c.matches) << c.pattern << " vs " << c.text;
  }

  // Products of a job and the commands that select among them.
  struct Branch {
    char const* type;
    char const* label;
    char const* instance;
    char const* process;
  };
  Branch const fragmentsTPC{"artdaq::Fragments", "daq", "TPC", "DAQ"};
  Branch const fragmentsPMT{"artdaq::Fragments", "daq", "PMT", "DAQ"};
  Branch const compressed{"kt30::CompressedV172x", "compress", "", "RECO"};

  bool keeps(ProductSelector const& s, Branch const& b) { return s.keeps(b.type, b.label, b.instance, b.process); }

  TEST(ProductSelector, LastMatchingCommandDecides)
  {
    // An empty list keeps everything, but in the lone P?T row the products the command does not
    // match are dropped. In the three-command row TPC is decided by the last command, PMT by the
    // drop before it, and the compressed product by the first, the only one it matches. The empty
    // part in *_*__* matches only an empty instance.
    struct {
      std::vector<std::string> commands;
      bool tpc, pmt, comp;
    } const cases[] = {
      {{}, true, true, true},
      {{"keep *"}, true, true, true},
      {{"drop *"}, false, false, false},
      {{"keep *", "drop artdaq::Fragments_*_*_*"}, false, false, true},
      {{"keep *", "drop *_daq_*_*", "keep *_daq_TPC_*"}, true, false, true},
      {{"drop *", "keep *_*_*_RECO"}, false, false, true},
      {{"keep *_daq_P?T_DAQ"}, false, true, false},
      {{"keep *_*_*_*", "drop *_*__*"}, true, true, false},
      {{"  keep   *_compress_*_*  "}, false, false, true},
      {{"drop *", "keep *"}, true, true, true},
    };
    for (auto const& c : cases) {
      ProductSelector const s{c.commands};
      std::string const where = ::testing::PrintToString(c.commands);
      EXPECT_EQ(keeps(s, fragmentsTPC), c.tpc) << where;
      EXPECT_EQ(keeps(s, fragmentsPMT), c.pmt) << where;
      EXPECT_EQ(keeps(s, compressed), c.comp) << where;
    }
  }

  TEST(ProductSelector, MalformedCommandsAreConfigurationErrors)
  {
    for (std::string command : {"", "keep", "save *", "keep a_b_c", "drop a_b_c_d_e", "keep * extra", "Keep *"}) {
      try {
        // The first command is valid, so the error must be about the second. Only the constructor
        // runs here, so it has to do the refusing.
        ProductSelector{{"keep *", command}};
        ADD_FAILURE() << "accepted '" << command << "'";
      }
      catch (art::Exception const& e) {
        EXPECT_EQ(e.categoryCode(), art::errors::Configuration);
        // For the empty command this looks for two quotes with nothing between them.
        EXPECT_NE(std::string{e.what()}.find("'" + command + "'"), std::string::npos) << e.what();
      }
    }
  }

}
