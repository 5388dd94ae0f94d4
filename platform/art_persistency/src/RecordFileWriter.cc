#include "art_persistency/RecordFileWriter.h"

#include "LittleEndian.h"
#include "art_persistency/Crc32c.h"
#include "art/Utilities/UnfinishedFiles.h"
#include "canvas/Utilities/Exception.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using art::eventfile::RecordFileWriter;

namespace {
  char const* kindOfFile(mode_t mode)
  {
    if (S_ISDIR(mode))
      return "a directory";
    if (S_ISFIFO(mode))
      return "a named pipe";
    if (S_ISCHR(mode))
      return "a character device";
    if (S_ISBLK(mode))
      return "a block device";
    if (S_ISSOCK(mode))
      return "a socket";
    return "another kind of file";
  }
}
using art::eventfile::detail::storeLittleEndian;

RecordFileWriter::RecordFileWriter(std::string finalName) : finalName_{std::move(finalName)}
{
  if (finalName_.empty())
    throw Exception{errors::Configuration} << "an event file needs a non-empty file name\n";
  // The finished file is renamed onto its name, which would replace a device
  // (/dev/null given to throw the events away), a named pipe or a directory
  // (only at the end, losing the job's work): refuse them before writing.
  if (struct stat st{}; ::stat(finalName_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    throw Exception{errors::FileOpenError}
      << "cannot write event file '" << finalName_ << "': it is " << kindOfFile(st.st_mode)
      << ", not a regular file, and the event file would replace it\n";
  }
  // Every writer gets a partial file of its own, created exclusively: two
  // writers of one final name (two output modules configured alike) must not
  // write into one file, whose first rename would give a mixed file the
  // final name. A name left by an earlier process of the same id is skipped.
  static std::atomic<unsigned> writersMade{0};
  std::string const stem = finalName_ + ".partial." + std::to_string(::getpid()) + ".";
  for (int attempt = 0; attempt != 100 && fd_ < 0; ++attempt) {
    partialName_ = stem + std::to_string(writersMade++);
    // Guarded before it exists, so that a job ended at once never leaves it.
    unfinishedEntry_ = unfinished_files::add(partialName_.c_str());
    fd_ = ::open(partialName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0) {
      forgetPartial();
      if (errno != EEXIST)
        break;
    }
  }
  if (fd_ < 0) {
    throw Exception{errors::FileOpenError}
      << "cannot create event file '" << partialName_ << "': " << std::strerror(errno) << '\n';
  }
  std::uint8_t preamble[preambleSize];
  std::memcpy(preamble, fileMagic, sizeof fileMagic);
  storeLittleEndian<std::uint32_t>(preamble + 8, formatVersion);
  storeLittleEndian<std::uint32_t>(preamble + 12, crc32c(preamble, 12));
  try {
    writeAll(preamble, sizeof preamble);
  }
  catch (...) {
    discard();
    throw;
  }
}

RecordFileWriter::~RecordFileWriter() { discard(); }

// Hands out the same buffer each time, so a record must be ended before the next is begun.
std::vector<std::uint8_t>& RecordFileWriter::beginRecord()
{
  payload_.clear();
  return payload_;
}

void RecordFileWriter::endRecord(RecordKind kind)
{
  // Kind, size and a checksum over those 12 bytes. The separate header checksum lets a reader
  // verify the size before it reads the payload.
  std::uint8_t header[recordHeaderSize];
  storeLittleEndian<std::uint32_t>(header, static_cast<std::uint32_t>(kind));
  storeLittleEndian<std::uint64_t>(header + 4, payload_.size());
  storeLittleEndian<std::uint32_t>(header + 12, crc32c(header, 12));
  std::uint8_t trailer[recordTrailerSize];
  storeLittleEndian<std::uint32_t>(trailer, crc32c(payload_.data(), payload_.size()));
  writeAll(header, sizeof header);
  writeAll(payload_.data(), payload_.size());
  writeAll(trailer, sizeof trailer);
}

void RecordFileWriter::commit()
{
  if (fd_ < 0)
    throw Exception{errors::LogicError} << "event file '" << finalName_ << "' is already closed\n";
  if (::fsync(fd_) != 0)
    failWrite("flush");
  int const fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    int const error = errno;
    ::unlink(partialName_.c_str());
    forgetPartial();
    throw Exception{errors::OtherArt} << "cannot close event file '" << partialName_
                                      << "': " << std::strerror(error) << '\n';
  }
  if (std::rename(partialName_.c_str(), finalName_.c_str()) != 0) {
    int const error = errno;
    ::unlink(partialName_.c_str());
    forgetPartial();
    throw Exception{errors::OtherArt} << "cannot rename event file '" << partialName_ << "' to '"
                                      << finalName_ << "': " << std::strerror(error) << '\n';
  }
  forgetPartial();
}

void RecordFileWriter::writeAll(std::uint8_t const* data, std::size_t size)
{
  if (fd_ < 0)
    throw Exception{errors::LogicError} << "event file '" << finalName_ << "' is already closed\n";
  while (size > 0) {
    // write() may accept only part of the data; the rest goes out in the next round.
    ssize_t const n = ::write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      failWrite("write");
    }
    data += n;
    size -= static_cast<std::size_t>(n);
    bytesWritten_ += static_cast<std::uint64_t>(n);
  }
}

// Leaves the descriptor open, so the partial file is still there for discard() to remove.
void RecordFileWriter::failWrite(char const* action) const
{
  throw Exception{errors::OtherArt} << "cannot " << action << " event file '" << partialName_
                                    << "' after " << bytesWritten_ << " bytes: " << std::strerror(errno)
                                    << '\n';
}

void RecordFileWriter::discard() noexcept
{
  if (fd_ < 0)
    return;
  ::close(fd_);
  fd_ = -1;
  ::unlink(partialName_.c_str());
  forgetPartial();
}

void RecordFileWriter::forgetPartial() noexcept
{
  unfinished_files::forget(unfinishedEntry_);
  unfinishedEntry_ = -1;
}
