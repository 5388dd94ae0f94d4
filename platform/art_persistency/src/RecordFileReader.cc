/*
 * Reads an event file record by record and checks sizes and checksums before handing anything on.
 * The constructor opens the file and verifies its preamble; next() then returns one payload at a
 * time. position_ is advanced only by readExactly() and serves both the bounds checks and the
 * error offsets. The returned view points into payload_, which the next call reuses.
 */
#include "art_persistency/RecordFileReader.h"

#include "LittleEndian.h"
#include "art_persistency/Crc32c.h"
#include "canvas/Utilities/Exception.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using art::eventfile::RecordFileReader;
using art::eventfile::RecordView;
using art::eventfile::detail::loadLittleEndian;

RecordFileReader::RecordFileReader(std::string fileName) : fileName_{std::move(fileName)}
{
  // Non-blocking, so that a named pipe is refused below rather than waited on;
  // reads of a regular file are not affected.
  fd_ = ::open(fileName_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0)
    failOpen(std::strerror(errno));
  struct stat status {};
  // Asked of the open descriptor, so the answer concerns the very file that is read.
  if (::fstat(fd_, &status) != 0)
    failOpen(std::strerror(errno));
  if (!S_ISREG(status.st_mode))
    failOpen("not a regular file");
  fileSize_ = static_cast<std::uint64_t>(status.st_size);
  // The destructor does not run when a constructor throws, so the descriptor is closed here.
  try {
    readPreamble();
  }
  catch (...) {
    ::close(fd_);
    throw;
  }
}

// Also called when open() itself failed, hence the test of fd_. The reason text is made by the
// caller before close() can change errno.
void RecordFileReader::failOpen(char const* reason)
{
  if (fd_ >= 0)
    ::close(fd_);
  throw Exception{errors::FileOpenError} << "cannot open event file '" << fileName_ << "': " << reason << '\n';
}

RecordFileReader::~RecordFileReader() { ::close(fd_); }

void RecordFileReader::fail(std::uint64_t offset, std::string const& problem) const
{
  throw Exception{errors::InvalidFile}
    << "event file '" << fileName_ << "' at byte offset " << offset << ": " << problem << '\n';
}

void RecordFileReader::readPreamble()
{
  if (fileSize_ < preambleSize)
    fail(0, "file of " + std::to_string(fileSize_) + " bytes is too short to be an event file");
  std::uint8_t preamble[preambleSize];
  readExactly(preamble, sizeof preamble);
  // The order of the checks decides the message: a foreign file is reported as such and not as
  // corrupted, and a damaged version number as corruption and not as an unsupported version. The
  // checksum at byte 12 covers the 12 bytes before it.
  if (std::memcmp(preamble, fileMagic, sizeof fileMagic) != 0)
    fail(0, "not an event file (wrong magic bytes)");
  if (loadLittleEndian<std::uint32_t>(preamble + 12) != crc32c(preamble, 12))
    fail(0, "file preamble is corrupted (checksum mismatch)");
  auto const version = loadLittleEndian<std::uint32_t>(preamble + 8);
  if (version != formatVersion) {
    fail(8, "format version " + std::to_string(version) + " is not supported (this build reads version " +
              std::to_string(formatVersion) + ")");
  }
}

std::optional<RecordView> RecordFileReader::next()
{
  std::uint64_t const start = position_;
  std::uint64_t const remaining = fileSize_ - start;
  // Only an end exactly between two records gets here; the caller decides whether the file may end
  // at that point.
  if (remaining == 0)
    return std::nullopt;
  // This also keeps the subtraction in the payload size check below from wrapping.
  if (remaining < recordHeaderSize + recordTrailerSize) {
    fail(start, "file is truncated: " + std::to_string(remaining) +
                  " bytes remain, fewer than the smallest record");
  }
  std::uint8_t header[recordHeaderSize];
  readExactly(header, sizeof header);
  // The header has its own checksum so that a damaged size is found before it is used. Kind is at
  // byte 0, size at 4 and checksum at 12.
  if (loadLittleEndian<std::uint32_t>(header + 12) != crc32c(header, 12))
    fail(start, "record header is corrupted (checksum mismatch)");
  auto const kind = static_cast<RecordKind>(loadLittleEndian<std::uint32_t>(header));
  auto const size = loadLittleEndian<std::uint64_t>(header + 4);
  // Checked before anything is allocated for the payload.
  if (size > remaining - recordHeaderSize - recordTrailerSize) {
    fail(start, "file is truncated: the " + std::string{recordKindName(kind)} + " record needs " +
                  std::to_string(size + recordHeaderSize + recordTrailerSize) + " bytes, only " +
                  std::to_string(remaining) + " remain");
  }
  payload_.resize(static_cast<std::size_t>(size));
  readExactly(payload_.data(), payload_.size());
  std::uint8_t trailer[recordTrailerSize];
  readExactly(trailer, sizeof trailer);
  if (loadLittleEndian<std::uint32_t>(trailer) != crc32c(payload_.data(), payload_.size()))
    fail(start, "the " + std::string{recordKindName(kind)} + " record is corrupted (checksum mismatch)");
  // The kind may be a value without a name; refusing it is left to the caller.
  return RecordView{kind, start, start + recordHeaderSize, payload_.data(), payload_.size()};
}

void RecordFileReader::readExactly(std::uint8_t* out, std::size_t size)
{
  // read() may deliver fewer bytes than asked, so the loop continues until all have come; a size
  // of 0 reads nothing.
  while (size > 0) {
    ssize_t const n = ::read(fd_, out, size);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      throw Exception{errors::FileReadError} << "cannot read event file '" << fileName_ << "' at byte offset "
                                             << position_ << ": " << std::strerror(errno) << '\n';
    }
    // The file shrank since it was opened.
    if (n == 0)
      fail(position_, "file ended unexpectedly");
    out += n;
    size -= static_cast<std::size_t>(n);
    // Advanced with each piece, so an error names the exact byte reached.
    position_ += static_cast<std::uint64_t>(n);
  }
}
