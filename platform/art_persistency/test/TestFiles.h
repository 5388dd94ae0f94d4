#ifndef ART_PERSISTENCY_TEST_TESTFILES_H
#define ART_PERSISTENCY_TEST_TESTFILES_H
// Small helpers shared by the event-file tests: a scratch directory and
// whole-file reads and writes.

#include <cstdint>
#include <string>
#include <vector>

namespace eventfile_test {

  // A fresh directory under $TMPDIR (or /tmp), removed with its contents.
  class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(ScratchDir const&) = delete;
    ScratchDir& operator=(ScratchDir const&) = delete;
    std::string const& path() const { return path_; }
    std::string file(std::string const& name) const { return path_ + "/" + name; }
    // Names of the entries in the directory, sorted.
    std::vector<std::string> entries() const;

  private:
    std::string path_;
  };

  std::vector<std::uint8_t> readBytes(std::string const& path);
  void writeBytes(std::string const& path, std::vector<std::uint8_t> const& bytes);
  bool exists(std::string const& path);

}

#endif
