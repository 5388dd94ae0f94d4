/*
 * Builds the whole list of codecs for one data set in reporting order, then narrows it to the
 * names asked for. Selection comes last because the codecs themselves supply the names to check
 * against, so tables are trained even for codecs that are then dropped.
 */
#include "CodecSet.h"

#include "GeneralCodecs.h"
#include "LibraryCodecs.h"

#include <algorithm>
#include <stdexcept>

namespace quarlen::bench {

std::vector<std::unique_ptr<Codec>> makeCodecs(DataSet const& set, unsigned max_code_length,
                                               std::vector<std::string> const& only) {
  std::vector<std::unique_ptr<Codec>> all = makeLibraryCodecs(set, max_code_length);
  for (auto& c : makeByteCodecs()) all.push_back(std::move(c));
  // FLAC takes the samples at the ADC width when they keep to it.
  all.push_back(makeFlacCodec(set.fitsWidth() ? std::max(4u, set.sample_bits) : 16u));
  all.push_back(makeMemcpyCodec());
  if (only.empty()) return all;

  for (std::string const& name : only)
    if (std::none_of(all.begin(), all.end(), [&](auto const& c) { return c->name() == name; })) {
      std::string names;
      for (auto const& c : all) names += (names.empty() ? "'" : ", '") + c->name() + "'";
      throw std::invalid_argument("no codec '" + name + "'; there are " + names);
    }
  std::vector<std::unique_ptr<Codec>> chosen;
  // Walks the full list, not `only`, so the chosen codecs keep their reporting order and a name
  // given twice yields one codec.
  for (auto& c : all)
    if (std::find(only.begin(), only.end(), c->name()) != only.end()) chosen.push_back(std::move(c));
  return chosen;
}

}  // namespace quarlen::bench
