#ifndef ART_PERSISTENCY_EVENTFILEWRITER_H
#define ART_PERSISTENCY_EVENTFILEWRITER_H
// Writes runs, subruns and events with their products to one event file.
//
// Run and subrun records are written whenever the run or subrun changes, so
// the reader sees the same boundaries; an event opens its own run and subrun
// if they were not begun explicitly. Each product goes through the streamer
// registered for its type.

#include "art_persistency/RecordFileWriter.h"
#include "canvas/Persistency/Provenance/EventID.h"
#include "canvas/Persistency/Provenance/Timestamp.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace art {
  class BranchDescription;
  class EDProduct;
}

namespace art::eventfile {

  struct OutputProduct {
    BranchDescription const* description;
    EDProduct const* product;
  };

  class EventFileWriter {
  public:
    explicit EventFileWriter(std::string fileName);

    void beginRun(RunID run);
    void beginSubRun(SubRunID subRun);
    // Throws art::Exception(DictionaryNotFound) for a product whose type has
    // no registered streamer; nothing of the event is written then.
    void writeEvent(EventID const& id, Timestamp time, std::vector<OutputProduct> const& products);

    // Ends the file with its end-of-file record and gives it its final name.
    // Without close() the file is removed when the writer is destroyed.
    void close();

    std::string const& fileName() const { return file_.finalName(); }
    std::uint64_t eventsWritten() const { return events_; }
    std::uint64_t bytesWritten() const { return file_.bytesWritten(); }

  private:
    RecordFileWriter file_;
    std::optional<RunID> run_;
    std::optional<SubRunID> subRun_;
    std::uint64_t records_{0};
    std::uint64_t events_{0};
  };

}

#endif
