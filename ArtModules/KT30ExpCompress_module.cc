// KT30ExpCompress: codes the ADC samples of one board model's digitizer
// fragments with a generated exponential code ("pod", "subexp0" or
// "subexp1") and puts one CompressedV172x per event under the instance name
// it read.
//
// The code table is generated once, here, and written to
// "<algorithm>_temp_out_exp_table.txt" in the working directory. The
// compression ratio of every coded fragment goes into statistics kept over
// the whole job: at every end of run they are logged under "STATS" and, with
// "want_bins", their 200 bins written to "bins_<pid>_<run>.txt". With
// "perf_print" every coded fragment gives one line on standard output.

#include "Compression/Codes.h"
#include "Compression/ExpEncode.h"
#include "Compression/Properties.h"
#include "Compression/StatsKeeper.h"
#include "Compression/SymTable.h"
#include "Data/CompressedV172x.h"
#include "Data/V172xFragment.h"

#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Principal/SubRun.h"
#include "artdaq-core/Data/Fragment.hh"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace kt30 {

class KT30ExpCompress : public art::EDProducer {
public:
  explicit KT30ExpCompress(fhicl::ParameterSet const& p);
  KT30ExpCompress(KT30ExpCompress const&) = delete;
  KT30ExpCompress& operator=(KT30ExpCompress const&) = delete;
  ~KT30ExpCompress() override = default;

  void endRun(art::Run& r) override;
  void endSubRun(art::SubRun&) override {}
  void produce(art::Event& e) override;

private:
  static CompressedV172x::Algo_t algoType(std::string const& algo);
  static int adcBits(std::string const& inst_name);
  void refuseMalformed(art::Event const& e, std::vector<artdaq::Fragment> const& frags) const;
  void printPerformance(art::Event const& e, std::size_t i, std::size_t orig, std::size_t comp) const;
  void writeBins(art::RunNumber_t run) const;

  std::string const mod_label_;
  std::string const raw_label_;
  std::string const inst_name_;
  std::string const algo_;
  CompressedV172x::Algo_t algo_type_;
  std::uint32_t bias_;
  int bits_;
  bool want_bins_;
  bool perf_print_;
  SymTable table_;
  ExpFamily family_;
  DataVec scratch_;
  StatsKeeper stats_;
};

KT30ExpCompress::KT30ExpCompress(fhicl::ParameterSet const& p)
  : art::EDProducer{p}
  , mod_label_{p.get<std::string>("module_label")}
  , raw_label_{p.get<std::string>("raw_label", "daq")}
  , inst_name_{p.get<std::string>("instance_name")}
  , algo_{p.get<std::string>("algorithm", "pod")}
  , algo_type_{algoType(algo_)}
  , bias_{p.get<std::uint32_t>("bias", 0)}
  , bits_{adcBits(inst_name_)}
  , want_bins_{p.get<bool>("want_bins", false)}
  , perf_print_{p.get<bool>("perf_print", false)}
  , table_{}
  , family_{ExpFamily::Pod}
  , scratch_{}
  , stats_{}
{
  produces<CompressedV172x>(inst_name_);

  Func code_function = nullptr;
  switch (algo_type_) {
  case CompressedV172x::AlgoPod:
    code_function = pod;
    break;
  case CompressedV172x::AlgoSubexp0:
    code_function = subexp<0>;
    break;
  case CompressedV172x::AlgoSubexp1:
    code_function = subexp<1>;
    break;
  default:
    throw std::runtime_error("valid algos are pod, subexp0, subexp1");
  }
  generateTable(code_function, table_, 50);
  writeTable(algo_ + "_temp_out_exp_table.txt", table_);
  // The family of the generated table, once for the module's life rather
  // than from the table at every fragment.
  family_ = expFamilyOf(table_);
}

CompressedV172x::Algo_t KT30ExpCompress::algoType(std::string const& algo)
{
  if (algo == "pod") {
    return CompressedV172x::AlgoPod;
  }
  if (algo == "subexp0") {
    return CompressedV172x::AlgoSubexp0;
  }
  if (algo == "subexp1") {
    return CompressedV172x::AlgoSubexp1;
  }
  return CompressedV172x::AlgoUnknown;
}

// The ADC width of the board model; 0 for any other collection, which the
// coder does not need anyway.
int KT30ExpCompress::adcBits(std::string const& inst_name)
{
  if (inst_name == "V1724") {
    return 14;
  }
  if (inst_name == "V1720") {
    return 12;
  }
  return 0;
}

void KT30ExpCompress::produce(art::Event& e)
{
  art::Handle<std::vector<artdaq::Fragment>> raw;
  e.getByLabel(raw_label_, inst_name_, raw);
  std::vector<artdaq::Fragment> const& frags = *raw;
  refuseMalformed(e, frags);

  auto prod_172x = std::make_unique<CompressedV172x>(frags);
  prod_172x->setMetadata(static_cast<std::size_t>(bits_), algo_type_, static_cast<int>(bias_));

  for (std::size_t i = 0; i != frags.size(); ++i) {
    V172xFragment const b(frags[i]);
    std::size_t const payload_words = frags[i].dataSize();

    // Coded into the module's buffer, which only grows and is not cleared,
    // then copied into a product vector of exactly the code's size.
    if (scratch_.size() < 2 * payload_words) {
      scratch_.resize(2 * payload_words);
    }
    reg_type const bit_count = rleAndCompress(family_, b.dataBegin(), b.dataEnd(), scratch_.data(), 2 * payload_words);
    prod_172x->setFragmentCode(i, scratch_.data(), bit_count);
    std::size_t const code_words = prod_172x->fragment(i).size();

    stats_.put(payload_words, code_words);
    if (perf_print_) {
      printPerformance(e, i, payload_words, code_words);
    }
  }

  e.put(std::move(prod_172x), inst_name_);
}

// The coder reads each fragment's samples as far as the fragment's own
// header says; a record that does not fit its payload (a trigger-board
// fragment under a digitizer's instance name, say) is refused before
// anything is coded, naming the event and the fragment.
void KT30ExpCompress::refuseMalformed(art::Event const& e, std::vector<artdaq::Fragment> const& frags) const
{
  for (std::size_t i = 0; i != frags.size(); ++i) {
    V172xFragment const view(frags[i]);
    if (char const* const defect = view.defect()) {
      throw cet::exception("KT30ExpCompress")
        << "run " << e.run() << ", subrun " << e.subRun() << ", event " << e.event() << ": fragment " << i
        << " (fragment ID " << frags[i].fragmentID() << ") of " << raw_label_ << ":" << inst_name_
        << " cannot be coded: " << defect << " (event_size " << view.event_size() << " words, payload "
        << frags[i].dataSizeBytes() << " bytes); nothing is put for this event";
    }
  }
}

// "ExpCompress", the module, the collection, the algorithm, the event, the
// fragment's index and the two size ratios, each followed by a blank. The
// line is put together apart, in the number format std::cout has, so that it
// reaches standard output in one piece.
void KT30ExpCompress::printPerformance(art::Event const& e, std::size_t i, std::size_t orig, std::size_t comp) const
{
  std::ostringstream line;
  line.copyfmt(std::cout);
  line << "ExpCompress" << ' ' << mod_label_ << ' ' << inst_name_ << ' ' << raw_label_ << ' ' << algo_ << ' '
       << e.event() << ' ' << i << ' ' << static_cast<double>(orig) / static_cast<double>(comp) << ' '
       << static_cast<double>(comp) / static_cast<double>(orig) << ' ' << '\n';
  std::cout << line.str();
}

void KT30ExpCompress::endRun(art::Run& r)
{
  mf::LogInfo("STATS") << stats_;
  if (want_bins_) {
    writeBins(r.run());
  }
}

// The bins since the start of the job, one count per line. A file that
// cannot be written costs only that file: the job goes on.
void KT30ExpCompress::writeBins(art::RunNumber_t run) const
{
  std::string const name = "bins_" + std::to_string(::getpid()) + "_" + std::to_string(run) + ".txt";
  std::ofstream file(name, std::ios::out | std::ios::trunc);
  for (std::uint64_t const count : stats_.bins()) {
    file << count << "\n";
  }
}

}  // namespace kt30

DEFINE_ART_MODULE(kt30::KT30ExpCompress)
