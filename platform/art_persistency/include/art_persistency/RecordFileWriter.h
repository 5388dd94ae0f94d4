#ifndef ART_PERSISTENCY_RECORDFILEWRITER_H
#define ART_PERSISTENCY_RECORDFILEWRITER_H
// Writes the preamble and checksummed records of an event file.
//
// The data go to "<final name>.partial.<pid>.<n>" in the same directory; commit()
// renames it to the final name. A writer destroyed without commit() removes
// the partial file, so an interrupted job leaves no file that looks complete;
// a job ended at once by a signal removes it too (art/Utilities/UnfinishedFiles.h).

#include "art_persistency/FileFormat.h"

#include <cstdint>
#include <string>
#include <vector>

namespace art::eventfile {

  class RecordFileWriter {
  public:
    // Throws art::Exception(FileOpenError) when the file cannot be created.
    explicit RecordFileWriter(std::string finalName);
    ~RecordFileWriter();
    RecordFileWriter(RecordFileWriter const&) = delete;
    RecordFileWriter& operator=(RecordFileWriter const&) = delete;

    // Starts the next record and returns its empty payload; append the
    // payload, then call endRecord.
    std::vector<std::uint8_t>& beginRecord();
    // Frames and writes the record started by beginRecord.
    void endRecord(RecordKind kind);

    // Flushes the data to disk and gives the file its final name.
    void commit();

    std::string const& finalName() const { return finalName_; }
    std::string const& partialName() const { return partialName_; }
    std::uint64_t bytesWritten() const { return bytesWritten_; }

  private:
    void writeAll(std::uint8_t const* data, std::size_t size);
    [[noreturn]] void failWrite(char const* action) const;
    void discard() noexcept;
    void forgetPartial() noexcept;

    std::string finalName_;
    std::string partialName_;
    int fd_{-1};
    // The partial file's entry in the list a job ended at once removes.
    int unfinishedEntry_{-1};
    std::uint64_t bytesWritten_{0};
    // The payload of the record being built, reused from record to record.
    std::vector<std::uint8_t> payload_;
  };

}

#endif
