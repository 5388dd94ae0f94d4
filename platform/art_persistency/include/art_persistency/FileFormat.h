#ifndef ART_PERSISTENCY_FILEFORMAT_H
#define ART_PERSISTENCY_FILEFORMAT_H
// The fixed parts of the event-file layout (see FORMAT.md): the preamble that
// starts every file and the frame around every record.

#include <cstddef>
#include <cstdint>

namespace art::eventfile {

  inline constexpr unsigned char fileMagic[8] = {'Q', 'R', 'L', 'E', 'V', 'T', '\r', '\n'};
  inline constexpr std::uint32_t formatVersion = 1;

  // magic, u32 version, u32 CRC-32C of the 12 bytes before it.
  inline constexpr std::size_t preambleSize = 16;
  // u32 kind, u64 payload size, u32 CRC-32C of the 12 bytes before it.
  inline constexpr std::size_t recordHeaderSize = 16;
  // u32 CRC-32C of the payload.
  inline constexpr std::size_t recordTrailerSize = 4;

  enum class RecordKind : std::uint32_t {
    BeginRun = 1,
    BeginSubRun = 2,
    Event = 3,
    EndOfFile = 4,
  };

  // "BeginRun", ...; "unknown" for a value outside the enum.
  char const* recordKindName(RecordKind kind);

}

#endif
