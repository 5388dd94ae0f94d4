/*
 * Loads a raw sample file and splits it into training and coded records, and answers two questions
 * about a set: how many samples are coded and whether the samples keep to the stated width. The
 * reader checks the bytes before it cuts them into records. It doesn't reject samples wider than
 * sample_bits; fitsWidth detects those later.
 */
#include "DataSet.h"

#include "art_persistency/FileFormat.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace quarlen::bench {

std::size_t DataSet::codedSamples() const {
  std::size_t n = 0;
  for (Record const& r : coded) n += r.size();
  return n;
}

bool DataSet::fitsWidth() const {
  // Held in 32 bits because the limit for 16-bit samples, 65536, doesn't fit a uint16_t. For 12
  // bits it is 4096, so 4095 fits and 4096 doesn't.
  std::uint32_t const limit = sample_bits >= 16 ? 65536u : 1u << sample_bits;
  auto fits = [limit](Record const& r) {
    return std::all_of(r.begin(), r.end(), [limit](std::uint16_t s) { return s < limit; });
  };
  return std::all_of(training.begin(), training.end(), fits) && std::all_of(coded.begin(), coded.end(), fits);
}

DataSet readRawSamples(std::string const& path, unsigned sample_bits, std::size_t record_samples,
                       double training_share) {
  if (record_samples == 0) throw std::invalid_argument("record length must be at least one sample");
  // A directory fails in the middle of reading, and a device such as /dev/zero
  // never ends: only a file's samples are read.
  std::error_code ec;
  // A path that doesn't exist passes this test and fails at the open below, with that message.
  if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec))
    throw std::runtime_error(path + ": not a regular file; give a file of samples");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path + ": cannot open");
  std::vector<unsigned char> const bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw std::runtime_error(path + ": read error");
  if (bytes.empty()) throw std::runtime_error(path + ": no samples");
  // An event file would be benchmarked as noise without a word: refuse it.
  if (bytes.size() >= sizeof art::eventfile::fileMagic &&
      std::equal(std::begin(art::eventfile::fileMagic), std::end(art::eventfile::fileMagic), bytes.begin()))
    throw std::runtime_error(path + ": an event file, not raw 16-bit samples; give a file of samples alone");
  if (bytes.size() % 2 != 0) throw std::runtime_error(path + ": odd number of bytes, not 16-bit samples");

  std::vector<Record> records;
  std::size_t const samples = bytes.size() / 2;
  for (std::size_t first = 0; first < samples; first += record_samples) {
    // The last record takes what is left: 20000 samples in records of 8192 give 8192, 8192 and
    // 3616.
    Record& r = records.emplace_back(std::min(record_samples, samples - first));
    for (std::size_t i = 0; i < r.size(); ++i) {
      std::size_t const at = 2 * (first + i);
      // Low byte first whatever the host's byte order: the bytes 0x34 0x12 give 0x1234.
      r[i] = static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
    }
  }

  if (records.size() < 2)
    throw std::runtime_error(path + ": fewer than two records of " + std::to_string(record_samples) +
                             " samples; one trains the tables, the others are coded");
  double const share = std::clamp(training_share, 0.0, 1.0);
  // Rounds to the nearest count and keeps a record on each side: 10 records at 0.2 train on 2, and
  // a share of 1 still leaves 1 to code. The clamp relies on the two-record minimum above; with
  // one record its upper bound would fall below its lower.
  std::size_t const training = std::clamp<std::size_t>(
      static_cast<std::size_t>(std::llround(share * static_cast<double>(records.size()))), 1, records.size() - 1);
  DataSet set{path, sample_bits, {}, {}};
  set.training.assign(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(training));
  set.coded.assign(records.begin() + static_cast<std::ptrdiff_t>(training), records.end());
  return set;
}

}  // namespace quarlen::bench
