/*
 * Checks the small value types and the exception class through their public interface: category
 * and message of an exception, parsing and encoding of input tags, and ordering and printing of
 * event ids.
 */
#include "canvas/Persistency/Provenance/EventID.h"
#include "canvas/Utilities/Exception.h"
#include "canvas/Utilities/InputTag.h"

#include <gtest/gtest.h>

#include <sstream>

TEST(Exception, CategoryIsTheCodeNameAndStreamingKeepsTheType)
{
  try {
    // The streamed expression must still have type art::Exception. If it yielded the
    // cet::exception base, the throw would copy only that part and the handler below would not
    // match.
    throw art::Exception(art::errors::ProductNotFound) << "no product " << 7;
  }
  catch (art::Exception const& e) {
    EXPECT_EQ(e.category(), "ProductNotFound");
    EXPECT_EQ(e.categoryCode(), art::errors::ProductNotFound);
    EXPECT_EQ(e.explain_self(), "no product 7");
  }
  EXPECT_EQ(art::errors::codeName(art::errors::ServiceNotFound), "ServiceNotFound");
  EXPECT_EQ(art::errors::codeName(art::errors::ProductPutFailure), "ProductPutFailure");
}

TEST(InputTag, ParsesLabelInstanceProcess)
{
  struct Case {
    char const* text;
    char const* label;
    char const* instance;
    char const* process;
  };
  // No case ends in a colon, because encode() drops trailing empty parts and would not return such
  // text unchanged.
  for (auto const& c : {Case{"daq", "daq", "", ""},
                        Case{"daq:V1724", "daq", "V1724", ""},
                        Case{"daq:V1724:DAQ", "daq", "V1724", "DAQ"},
                        Case{"daq::DAQ", "daq", "", "DAQ"}}) {
    art::InputTag const tag{c.text};
    EXPECT_EQ(tag.label(), c.label) << c.text;
    EXPECT_EQ(tag.instance(), c.instance) << c.text;
    EXPECT_EQ(tag.process(), c.process) << c.text;
    EXPECT_EQ(tag.encode(), c.text);
  }
  EXPECT_THROW(art::InputTag{"a:b:c:d"}, art::Exception);
}

TEST(IDs, OrderAndPrint)
{
  EXPECT_LT(art::EventID(1, 2, 3), art::EventID(1, 2, 4));
  // The larger event number must not outweigh the smaller subrun; the next line checks the same
  // for the run.
  EXPECT_LT(art::EventID(1, 2, 9), art::EventID(1, 3, 1));
  EXPECT_LT(art::EventID(1, 9, 9), art::EventID(2, 0, 0));
  EXPECT_EQ(art::EventID(4, 5, 6).subRunID(), art::SubRunID(4, 5));
  std::ostringstream os;
  os << art::EventID(4, 5, 6);
  EXPECT_EQ(os.str(), "run: 4 subRun: 5 event: 6");
}
