// libFuzzer harness for the event-file reader: any byte string, read as an
// event file with every product rebuilt, must either read cleanly or fail
// with a cet::exception; anything else (a crash, a sanitizer report, another
// exception, an allocation beyond the input's size) is a finding.
//
// Random bytes almost never pass the checksums, which would keep the fuzzer
// away from everything behind them. So every input is read twice: as it is,
// and with each checksum recomputed over what it covers, so that the
// structure and product checks meet mutated data too.

#include "art_persistency/Crc32c.h"
#include "art_persistency/EventFileReader.h"
#include "art_persistency/FileFormat.h"
#include "canvas/Persistency/Common/EDProduct.h"
#include "cetlib_except/exception.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

  // The reader works on files; an in-memory file keeps the disk out of it.
  class MemoryFile {
  public:
    MemoryFile() : fd_{::memfd_create("eventfile-fuzz", 0)}
    {
      if (fd_ < 0) {
        std::perror("memfd_create");
        std::abort();
      }
    }
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }
    void fill(std::uint8_t const* data, std::size_t size)
    {
      if (::ftruncate(fd_, 0) != 0 || ::pwrite(fd_, data, size, 0) != static_cast<ssize_t>(size)) {
        std::perror("writing the in-memory file");
        std::abort();
      }
    }

  private:
    int fd_;
  };

  void storeCrc(std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t from, std::size_t count)
  {
    std::uint32_t const crc = art::eventfile::crc32c(bytes.data() + from, count);
    for (int i = 0; i < 4; ++i)
      bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (8 * i));
  }

  // The input with the checksums of the preamble and of every record whose
  // frame fits in it recomputed.
  std::vector<std::uint8_t> withChecksumsRepaired(std::uint8_t const* data, std::size_t size)
  {
    using namespace art::eventfile;
    std::vector<std::uint8_t> bytes(data, data + size);
    if (size < preambleSize)
      return bytes;
    storeCrc(bytes, 12, 0, 12);
    std::size_t at = preambleSize;
    while (size - at >= recordHeaderSize + recordTrailerSize) {
      storeCrc(bytes, at + 12, at, 12);
      std::uint64_t payload = 0;
      for (int i = 7; i >= 0; --i)
        payload = payload << 8 | bytes[at + 4 + static_cast<std::size_t>(i)];
      if (payload > size - at - recordHeaderSize - recordTrailerSize)
        break;
      std::size_t const payloadAt = at + recordHeaderSize;
      storeCrc(bytes, payloadAt + payload, payloadAt, payload);
      at = payloadAt + payload + recordTrailerSize;
    }
    return bytes;
  }

  void readWholeFile(MemoryFile& file, std::uint8_t const* data, std::size_t size)
  {
    file.fill(data, size);
    try {
      art::eventfile::EventFileReader reader{file.path()};
      while (auto const* entry = reader.next())
        for (auto const& product : entry->products)
          reader.readProduct(product);
    }
    catch (cet::exception const&) {
    }
  }

}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
  static MemoryFile file;
  readWholeFile(file, data, size);
  auto const repaired = withChecksumsRepaired(data, size);
  readWholeFile(file, repaired.data(), repaired.size());
  return 0;
}
