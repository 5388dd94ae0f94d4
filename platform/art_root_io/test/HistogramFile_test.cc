/*
 * Checks art::HistogramFile by filling histograms in memory, writing them to disk and comparing
 * the parsed JSON with values worked out by hand. The fixture gives each test its own temporary
 * directory, and its helper does the write and the read in one step. Two tests provoke errors
 * instead and check the exception's category and text as well as the state left behind.
 */
#include "TH1D.h"
#include "TH1F.h"
#include "art_root_io/HistogramFile.h"
#include "canvas/Utilities/Exception.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

  class HistogramFileTest : public ::testing::Test {
  protected:
    HistogramFileTest()
    {
      // mkdtemp overwrites the X characters in place, so the pattern must be a writable string;
      // the name it returns points into that string and is copied into dir.
      std::string pattern = (fs::temp_directory_path() / "histfile-test-XXXXXX").string();
      dir = ::mkdtemp(pattern.data());
    }
    ~HistogramFileTest() override { fs::remove_all(dir); }

    nlohmann::json writeAndRead(art::HistogramFile const& file)
    {
      auto const path = dir / "hists.json";
      file.write(path.string());
      std::ifstream in{path};
      return nlohmann::json::parse(in);
    }

    fs::path dir;
  };

  TEST_F(HistogramFileTest, HoldsEveryHistogramWithAllItsBinsUnderItsDirectory)
  {
    art::HistogramFile file;
    auto* adc = file.make<TH1F>("analyzer", "adc", "ADC counts;counts;events", 4, 0.0, 4096.0);
    auto* width = file.make<TH1D>("analyzer", "width", "pulse width", 2, -1.0, 1.0);
    auto* other = file.make<TH1D>("compressor", "adc", "same name, other module", 1, 0.0, 1.0);
    // Bins are 1024 wide and the contents start with the underflow: -5 goes there, 0 and 1023.9 to
    // bin 1, 1024 to bin 2, 4095 to bin 4. The upper edge is exclusive, so 4096 joins 9999 in the
    // overflow.
    for (double x : {-5.0, 0.0, 1023.9, 1024.0, 4095.0, 4096.0, 9999.0})
      adc->Fill(x);
    // The second argument is a weight, so bin 2, which covers [0, 1), holds 2.5 and not a count of
    // 1.
    width->Fill(0.5, 2.5);
    other->Fill(0.5);
    EXPECT_EQ(file.size(), 3u);

    auto const json = writeAndRead(file);
    EXPECT_EQ(json["format"], "quarlen-histograms");
    EXPECT_EQ(json["version"], 1);
    auto const& dirs = json["directories"];
    ASSERT_EQ(dirs.size(), 2u);
    auto const& a = dirs["analyzer"]["adc"];
    EXPECT_EQ(a["title"], "ADC counts;counts;events");
    EXPECT_EQ(a["class"], "TH1F");
    EXPECT_EQ(a["nbins"], 4);
    EXPECT_EQ(a["xlow"], 0.0);
    EXPECT_EQ(a["xhigh"], 4096.0);
    EXPECT_EQ(a["entries"], 7.0);
    EXPECT_EQ(a["contents"], (std::vector<double>{1, 2, 1, 0, 1, 2}));
    auto const& w = dirs["analyzer"]["width"];
    EXPECT_EQ(w["class"], "TH1D");
    EXPECT_EQ(w["contents"], (std::vector<double>{0, 0, 2.5, 0}));
    EXPECT_EQ(dirs["compressor"]["adc"]["title"], "same name, other module");
    EXPECT_EQ(dirs["compressor"]["adc"]["contents"], (std::vector<double>{0, 1, 0}));
  }

  TEST_F(HistogramFileTest, ContentsJsonCannotHoldAreNull)
  {
    art::HistogramFile file;
    // A float bin tops out near 3.4e38, so the weight 1e300 turns into infinity, for which JSON
    // has no number.
    file.make<TH1F>("m", "h", "", 1, 0.0, 1.0)->Fill(0.5, 1e300);
    auto const contents = writeAndRead(file)["directories"]["m"]["h"]["contents"];
    EXPECT_EQ(contents, nlohmann::json::parse("[0.0, null, 0.0]"));
  }

  TEST_F(HistogramFileTest, RefusesASecondHistogramOfOneNameInOneDirectory)
  {
    art::HistogramFile file;
    file.make<TH1F>("m", "h", "", 1, 0.0, 1.0);
    try {
      // Class and bin count differ from the first histogram, so the clash rests on directory and
      // name alone.
      file.make<TH1D>("m", "h", "", 2, 0.0, 1.0);
      FAIL() << "second 'h' accepted";
    }
    catch (art::Exception const& e) {
      EXPECT_EQ(e.categoryCode(), art::errors::LogicError);
      EXPECT_NE(std::string{e.what()}.find("'m' already holds a histogram named 'h'"), std::string::npos);
    }
    EXPECT_EQ(file.size(), 1u);
  }

  TEST_F(HistogramFileTest, UnwritablePathIsAnErrorAndLeavesNothing)
  {
    art::HistogramFile file;
    file.make<TH1F>("m", "h", "", 1, 0.0, 1.0);
    auto const path = (dir / "missing" / "hists.json").string();
    try {
      file.write(path);
      FAIL() << "wrote into a missing directory";
    }
    catch (art::Exception const& e) {
      EXPECT_EQ(e.categoryCode(), art::errors::FileOpenError);
      EXPECT_NE(std::string{e.what()}.find(path), std::string::npos);
    }
    // Neither a partial file nor the absent directory may have been created.
    EXPECT_TRUE(fs::is_empty(dir));
  }

}
