#ifndef ART_PERSISTENCY_RECORDFILEREADER_H
#define ART_PERSISTENCY_RECORDFILEREADER_H
// Reads the checksummed records of an event file one at a time, holding only
// the current record in memory.
//
// Every fault of the file (too short, wrong magic, unsupported version, a
// checksum mismatch, a size beyond the end of the file) throws
// art::Exception(InvalidFile) whose message names the file and byte offset.

#include "art_persistency/FileFormat.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace art::eventfile {

  struct RecordView {
    RecordKind kind;
    std::uint64_t offset;        // of the record header in the file
    std::uint64_t payloadOffset; // of the first payload byte in the file
    std::uint8_t const* payload; // valid until the next call to next()
    std::size_t payloadSize;
  };

  class RecordFileReader {
  public:
    // Throws art::Exception(FileOpenError) when the file cannot be opened and
    // InvalidFile when its preamble is not that of a supported event file.
    explicit RecordFileReader(std::string fileName);
    ~RecordFileReader();
    RecordFileReader(RecordFileReader const&) = delete;
    RecordFileReader& operator=(RecordFileReader const&) = delete;

    // The next record, or nothing when the file ends exactly after the
    // previous one. The kind is returned as stored, even if unknown.
    std::optional<RecordView> next();

    std::string const& fileName() const { return fileName_; }
    // Where the next record starts.
    std::uint64_t position() const { return position_; }
    std::uint64_t fileSize() const { return fileSize_; }

    // Throws art::Exception(InvalidFile): "event file '<name>' at byte offset <offset>: <problem>".
    [[noreturn]] void fail(std::uint64_t offset, std::string const& problem) const;

  private:
    [[noreturn]] void failOpen(char const* reason);
    void readExactly(std::uint8_t* out, std::size_t size);
    void readPreamble();

    std::string fileName_;
    int fd_{-1};
    std::uint64_t fileSize_{0};
    std::uint64_t position_{0};
    std::vector<std::uint8_t> payload_;
  };

}

#endif
