#ifndef ART_PERSISTENCY_SRC_PAYLOADDECODER_H
#define ART_PERSISTENCY_SRC_PAYLOADDECODER_H
// Reads the fields of one record payload in order. Every read is checked
// against what remains of the payload; a fault is reported through the file
// reader with the absolute offset of the field.

#include "art_persistency/RecordFileReader.h"

#include <cstdint>
#include <string>

namespace art::eventfile::detail {

  class PayloadDecoder {
  public:
    PayloadDecoder(RecordFileReader const& file, RecordView const& record);

    std::uint32_t u32(char const* field);
    std::uint64_t u64(char const* field);
    std::string string(char const* field);
    // The next size bytes, left in the payload.
    std::uint8_t const* bytes(std::uint64_t size, char const* field);

    std::uint64_t remaining() const { return size_ - position_; }
    // Offset in the file of the next field.
    std::uint64_t offset() const { return base_ + position_; }

    // Fails unless every byte of the payload has been read.
    void finish();
    [[noreturn]] void fail(std::string const& problem) const;

  private:
    void require(std::uint64_t size, char const* field) const;

    RecordFileReader const& file_;
    RecordKind kind_;
    std::uint8_t const* data_;
    std::uint64_t size_;
    std::uint64_t base_;
    std::uint64_t position_{0};
  };

}

#endif
