/*
 * Gives tests a directory of their own and whole-file access by path. ScratchDir creates the
 * directory on construction and deletes it on destruction, so files in it must be used while the
 * object lives. Failing to create the directory or to open a file for reading throws
 * std::runtime_error.
 */
#include "TestFiles.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace eventfile_test {

  ScratchDir::ScratchDir()
  {
    char const* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string{tmp && *tmp ? tmp : "/tmp"} + "/eventfile-test-XXXXXX";
    // mkdtemp replaces the six X's in place, so pattern holds the real name afterwards.
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("cannot create a scratch directory from " + pattern);
    path_ = pattern;
  }

  ScratchDir::~ScratchDir()
  {
    // With an error code, remove_all does not throw on file system errors; an exception leaving
    // the destructor would end the program.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }

  std::vector<std::string> ScratchDir::entries() const
  {
    std::vector<std::string> names;
    for (auto const& entry : fs::directory_iterator{path_})
      names.push_back(entry.path().filename().string());
    // The directory iterator gives no fixed order.
    std::sort(names.begin(), names.end());
    return names;
  }

  std::vector<std::uint8_t> readBytes(std::string const& path)
  {
    std::ifstream in{path, std::ios::binary};
    if (!in)
      throw std::runtime_error("cannot read " + path);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>{in}, std::istreambuf_iterator<char>{});
  }

  void writeBytes(std::string const& path, std::vector<std::uint8_t> const& bytes)
  {
    std::ofstream out{path, std::ios::binary | std::ios::trunc};
    out.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
      throw std::runtime_error("cannot write " + path);
  }

  bool exists(std::string const& path) { return fs::exists(path); }

}
