#ifndef ART_PERSISTENCY_EVENTFILEREADER_H
#define ART_PERSISTENCY_EVENTFILEREADER_H
// Reads an event file back as the sequence of run, subrun and event entries
// it was written as, one entry in memory at a time.
//
// Beyond the checksums of each record it checks that the records form a
// complete file: every event lies in the subrun and run begun before it, and
// the file ends with an end-of-file record whose counts match what was read.
// Any fault throws art::Exception(InvalidFile) naming the file and offset.

#include "art_persistency/RecordFileReader.h"
#include "canvas/Persistency/Provenance/EventID.h"
#include "canvas/Persistency/Provenance/Timestamp.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace art {
  class EDProduct;
}

namespace art::eventfile {

  namespace detail {
    class PayloadDecoder;
  }

  struct StoredProduct {
    std::string friendlyClassName;
    std::string moduleLabel;
    std::string instanceName;
    std::string processName;
    std::uint64_t offset;     // of the streamed data in the file
    std::uint8_t const* data; // valid until the next entry is read
    std::size_t size;

    // "FriendlyClassName_moduleLabel_instanceName_processName"
    std::string branchName() const;
  };

  struct FileEntry {
    enum class Type { Run, SubRun, Event };
    Type type;
    // A Run entry sets only the run number, a SubRun entry run and subrun.
    EventID id;
    Timestamp time;                      // events only
    std::vector<StoredProduct> products; // events only
    std::uint64_t offset;                // of the entry's record
  };

  class EventFileReader {
  public:
    explicit EventFileReader(std::string fileName);

    // The next entry, valid until the following call; null after the last.
    FileEntry const* next();

    // The product rebuilt by the streamer registered for its friendly class
    // name. Throws art::Exception(DictionaryNotFound) when there is none and
    // InvalidFile when the stored data do not make exactly one product.
    std::unique_ptr<EDProduct> readProduct(StoredProduct const& product) const;

    std::string const& fileName() const { return records_.fileName(); }

  private:
    void decodeEvent(detail::PayloadDecoder& in, RecordView const& record);
    void checkEnd(detail::PayloadDecoder& in, RecordView const& record);

    RecordFileReader records_;
    FileEntry entry_;
    std::optional<RunID> run_;
    std::optional<SubRunID> subRun_;
    std::uint64_t recordsRead_{0};
    std::uint64_t eventsRead_{0};
    bool ended_{false};
  };

}

#endif
