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
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("cannot create a scratch directory from " + pattern);
    path_ = pattern;
  }

  ScratchDir::~ScratchDir()
  {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }

  std::vector<std::string> ScratchDir::entries() const
  {
    std::vector<std::string> names;
    for (auto const& entry : fs::directory_iterator{path_})
      names.push_back(entry.path().filename().string());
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

  namespace {
    struct Metadata {
      std::uint32_t board;
      std::uint32_t channels;
    };
  }

  artdaq::Fragments makeFragments(std::uint64_t seed, std::size_t count, std::size_t payloadWords)
  {
    artdaq::Fragments fragments;
    for (std::size_t i = 0; i < count; ++i) {
      artdaq::Fragment f{payloadWords + i, seed * 100 + i, static_cast<artdaq::Fragment::fragment_id_t>(i + 1),
                         static_cast<artdaq::Fragment::type_t>(3 + i), seed + 1000 * i};
      if (i % 2 == 1)
        f.setMetadata(Metadata{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(i)});
      std::uint64_t word = seed * 0x9E3779B97F4A7C15ull + i;
      for (auto* w = f.dataBegin(); w != f.dataEnd(); ++w)
        *w = (word = word * 6364136223846793005ull + 1442695040888963407ull);
      fragments.push_back(std::move(f));
    }
    return fragments;
  }

  bool sameFragments(artdaq::Fragments const& a, artdaq::Fragments const& b)
  {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](artdaq::Fragment const& x, artdaq::Fragment const& y) { return x.raw() == y.raw(); });
  }

}
