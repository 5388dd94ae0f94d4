/*
 * Walks one payload from front to back; position_ moves past a field only after require() has
 * found enough bytes for it. The payload is borrowed from the record reader, so a decoder is good
 * only until the next record is read. Callers end with finish() to refuse extra bytes.
 */
#include "PayloadDecoder.h"

#include "LittleEndian.h"

using art::eventfile::detail::PayloadDecoder;

PayloadDecoder::PayloadDecoder(RecordFileReader const& file, RecordView const& record)
  : file_{file}
  , kind_{record.kind}
  , data_{record.payload}
  , size_{record.payloadSize}
  , base_{record.payloadOffset}
{
}

void PayloadDecoder::fail(std::string const& problem) const { file_.fail(offset(), problem); }

void PayloadDecoder::require(std::uint64_t size, char const* field) const
{
  // Compared with what remains, since position_ + size could overflow for a huge size read from
  // the file.
  if (size > remaining()) {
    fail(std::string{"the "} + recordKindName(kind_) + " record ends inside its " + field + " (" +
         std::to_string(size) + " bytes needed, " + std::to_string(remaining()) + " left)");
  }
}

std::uint32_t PayloadDecoder::u32(char const* field)
{
  require(4, field);
  auto const value = loadLittleEndian<std::uint32_t>(data_ + position_);
  position_ += 4;
  return value;
}

std::uint64_t PayloadDecoder::u64(char const* field)
{
  require(8, field);
  auto const value = loadLittleEndian<std::uint64_t>(data_ + position_);
  position_ += 8;
  return value;
}

std::uint8_t const* PayloadDecoder::bytes(std::uint64_t size, char const* field)
{
  require(size, field);
  auto const* start = data_ + position_;
  position_ += size;
  return start;
}

std::string PayloadDecoder::string(char const* field)
{
  // The length is itself a checked field, so an empty string still takes four bytes.
  auto const size = u32(field);
  auto const* start = bytes(size, field);
  return std::string(reinterpret_cast<char const*>(start), size);
}

void PayloadDecoder::finish()
{
  if (remaining() != 0) {
    fail(std::string{"the "} + recordKindName(kind_) + " record has " + std::to_string(remaining()) +
         " bytes after its last field");
  }
}
