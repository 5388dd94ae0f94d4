/*
 * Builds a data set by running the waveform model over consecutive event numbers and storing the
 * samples of each fragment as one record. Training and coded records come from the same model
 * object and seed but from separate event ranges, so no event is used for both.
 */
#include "SimulatedData.h"

#include "Data/V172xFragment.h"
#include "tools/WaveformSimulator/WaveformModel.h"

#include <stdexcept>

namespace quarlen::bench {
namespace {

void appendRecords(kt30::WaveformModel const& sim, kt30::BoardModel model, std::uint64_t first_event,
                   std::size_t events, std::vector<Record>& out) {
  for (std::uint64_t e = first_event; e < first_event + events; ++e)
    for (artdaq::Fragment const& f : sim.makeDigitizerFragments(model, e)) {
      kt30::V172xFragment const view(f);
      // Fragments come from the simulator itself, so a malformed one is a programming error and
      // ends the run instead of being skipped.
      if (char const* defect = view.defect()) throw std::logic_error(std::string("simulated fragment: ") + defect);
      out.emplace_back(view.dataBegin(), view.dataEnd());
    }
}

}  // namespace

DataSet simulatedDataSet(std::string const& model, std::size_t training_events, std::size_t coded_events,
                         std::uint64_t seed) {
  kt30::BoardModel board;
  if (model == "V1720") board = kt30::BoardModel::V1720;
  else if (model == "V1724") board = kt30::BoardModel::V1724;
  else throw std::invalid_argument("no simulated board model '" + model + "'");

  kt30::WaveformSettings settings;
  settings.seed = seed;
  kt30::WaveformModel const sim(settings);
  DataSet set{model, kt30::WaveformModel::adcBits(board), {}, {}};
  appendRecords(sim, board, 1, training_events, set.training);
  // With 50 training and 100 coded events, events 1 to 50 train and 51 to 150 are coded.
  appendRecords(sim, board, 1 + training_events, coded_events, set.coded);
  return set;
}

}  // namespace quarlen::bench
