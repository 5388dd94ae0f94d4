// KT30Compression: codes the ADC samples of one board model's digitizer
// fragments with a symbol-code table and puts one CompressedV172x per event.
//
// The table comes from a table file, read once here, or from the run
// database, read at every new run (see TableSource.h). In difference mode
// ("use_diffs") the symbols are the 16-bit differences of successive
// samples. Optional outputs: one performance line per coded fragment on
// standard output ("perf_print"), and a record file with one line per coded
// fragment, rewritten at every end of run ("record_compression").

#include "ArtModules/TableSource.h"
#include "Compression/Encoder.h"
#include "Compression/Properties.h"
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
#include "canvas/Persistency/Provenance/EventID.h"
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

namespace {

// One coded fragment: its event, fragment id, payload words and code words.
struct compression_record {
  compression_record(art::EventID const& e, artdaq::Fragment const& uncomp, kt30::DataVec const& comp)
    : eid(e), fid(uncomp.fragmentID()), uncompressed_size(uncomp.dataSize()), compressed_size(comp.size())
  {
  }

  art::EventID eid;
  artdaq::Fragment::fragment_id_t fid;
  std::size_t uncompressed_size;
  std::size_t compressed_size;
};

std::ostream& operator<<(std::ostream& os, compression_record const& r)
{
  return os << r.eid.run() << ' ' << r.eid.subRun() << ' ' << r.eid.event() << ' ' << r.fid << ' '
            << r.uncompressed_size << ' ' << r.compressed_size;
}

typedef std::vector<compression_record> compression_records;

// The records of every KT30Compression of the process that keeps them. The
// record file's name depends only on the process, so the modules share one
// list and each end of run writes all of it: no module's file overwrites
// another's records. The modules are of legacy threading, so the framework
// calls them one at a time.
compression_records& processRecords()
{
  static compression_records records;
  return records;
}

}  // namespace

namespace kt30 {

// The table of the file `fname` along `fpath` for symbols of `bits` bits.
SymTable callReadTable(std::string const& fname, std::string const& fpath, std::uint64_t bits)
{
  return readTableFile(fname, fpath, std::size_t{1} << bits);
}

class KT30Compression : public art::EDProducer {
public:
  explicit KT30Compression(fhicl::ParameterSet const& p);

  void beginRun(art::Run& r) override;
  void endRun(art::Run& r) override;
  void endSubRun(art::SubRun&) override {}
  void produce(art::Event& e) override;

private:
  static int symbolBits(bool use_diffs, std::string const& inst_name);
  void refuseMalformed(art::Event const& e, std::vector<artdaq::Fragment> const& frags) const;
  Encoder const& encoder(art::Event const& e) const;
  void printPerformance(art::Event const& e, std::size_t i, std::size_t orig, std::size_t comp) const;
  void writeRecords() const;

  std::string const mod_label_;
  std::string const raw_label_;
  std::string const inst_name_;
  bool use_db_for_table_;
  std::string const db_symtable_name_;
  std::string const table_file_;
  std::string const table_file_path_;
  bool use_diffs_;
  bool perf_print_;
  int bits_;
  std::unique_ptr<Encoder> encode_;
  DataVec scratch_;
  bool record_compression_;
  compression_records& records_;
  art::RunNumber_t current_run_;
};

KT30Compression::KT30Compression(fhicl::ParameterSet const& p)
  : art::EDProducer{p}
  , mod_label_{p.get<std::string>("module_label")}
  , raw_label_{p.get<std::string>("raw_label", "daq")}
  , inst_name_{p.get<std::string>("instance_name")}
  , use_db_for_table_{p.get<bool>("use_db_for_table", true)}
  , db_symtable_name_{tableSourceSetting(p, "symtable_name", use_db_for_table_)}
  , table_file_{tableSourceSetting(p, "table_file", !use_db_for_table_)}
  , table_file_path_{p.get<std::string>("table_file_path", "TARNWICK_CONFIG_PATH")}
  , use_diffs_{p.get<bool>("use_diffs")}
  , perf_print_{p.get<bool>("perf_print", false)}
  , bits_{symbolBits(use_diffs_, inst_name_)}
  , encode_{}
  , scratch_{}
  , record_compression_{p.get<bool>("record_compression", false)}
  , records_{processRecords()}
  , current_run_{0}
{
  produces<CompressedV172x>(inst_name_);
  if (bits_ == 0) {
    throw std::runtime_error("invalid instance name given");
  }
  if (!use_db_for_table_) {
    SymTable const table = callReadTable(table_file_, table_file_path_, static_cast<std::uint64_t>(bits_));
    encode_ = std::make_unique<Encoder>(table, use_diffs_);
  }
}

int KT30Compression::symbolBits(bool use_diffs, std::string const& inst_name)
{
  if (use_diffs) {
    return 16;
  }
  if (inst_name == "V1724") {
    return 14;
  }
  if (inst_name == "V1720") {
    return 12;
  }
  return 0;
}

void KT30Compression::beginRun(art::Run& r)
{
  if (!startRun(r.run(), current_run_, use_db_for_table_)) {
    return;
  }
  SymTable const table = readTableFromDatabase(db_symtable_name_);
  encode_ = std::make_unique<Encoder>(table, use_diffs_);
}

void KT30Compression::produce(art::Event& e)
{
  art::Handle<std::vector<artdaq::Fragment>> raw;
  if (!e.getByLabel(raw_label_, inst_name_, raw)) {
    mf::LogInfo("KT30Compression") << "Run " << e.run() << ", subrun " << e.subRun() << ", event "
                                   << e.event() << " has no " << inst_name_ << " data." << '\n';
    return;
  }
  std::vector<artdaq::Fragment> const& frags = *raw;
  refuseMalformed(e, frags);
  Encoder const& encode = encoder(e);

  auto prod_172x = std::make_unique<CompressedV172x>(frags);
  prod_172x->setMetadata(static_cast<std::size_t>(bits_), CompressedV172x::AlgoHuffman, use_diffs_ ? 1 : 0);

  for (std::size_t i = 0; i != frags.size(); ++i) {
    V172xFragment const b(frags[i]);
    adc_type const* const adc_start = b.dataBegin();
    adc_type const* const adc_end = b.dataEnd();
    // Coded into the module's buffer, which only grows and is not cleared
    // (the coder writes every word of its code), then copied into a product
    // vector of exactly the code's size.
    std::size_t const big_enough = 2 * frags[i].dataSize();
    if (scratch_.size() < big_enough) {
      scratch_.resize(big_enough);
    }
    reg_type const bit_count = encode(adc_start, adc_end, scratch_.data(), big_enough);
    prod_172x->setFragmentCode(i, scratch_.data(), bit_count);
    std::size_t const actual_size = prod_172x->fragment(i).size();

    if (perf_print_) {
      printPerformance(e, i, frags[i].dataSize(), actual_size);
    }
  }

  // After the whole event is coded, so that a failure appends nothing and
  // the performance lines of an event come before its records.
  if (record_compression_) {
    for (std::size_t i = 0; i != frags.size(); ++i) {
      records_.emplace_back(e.id(), frags[i], prod_172x->fragment(i));
    }
  }

  e.put(std::move(prod_172x), inst_name_);
}

// The coder reads each fragment's samples as far as its own header says;
// a record that does not fit its payload is refused before anything is
// coded, naming the event and the fragment.
void KT30Compression::refuseMalformed(art::Event const& e, std::vector<artdaq::Fragment> const& frags) const
{
  for (std::size_t i = 0; i != frags.size(); ++i) {
    if (char const* const defect = V172xFragment(frags[i]).defect()) {
      throw cet::exception("KT30Compression")
        << "run " << e.run() << ", subrun " << e.subRun() << ", event " << e.event() << ": fragment " << i
        << " (fragment ID " << frags[i].fragmentID() << ") of " << raw_label_ << ":" << inst_name_
        << " cannot be coded: " << defect << " (event_size " << V172xFragment(frags[i]).event_size()
        << " words, payload " << frags[i].dataSizeBytes() << " bytes); nothing is put for this event";
    }
  }
}

Encoder const& KT30Compression::encoder(art::Event const& e) const
{
  if (!encode_) {
    throw cet::exception("KT30Compression")
      << "run " << e.run() << ", subrun " << e.subRun() << ", event " << e.event() << ": module '"
      << mod_label_ << "' has no code table: its table comes from the run database, and no run has "
      << "been prepared with one";
  }
  return *encode_;
}

void KT30Compression::printPerformance(art::Event const& e, std::size_t i, std::size_t orig, std::size_t comp) const
{
  // Put together apart, so that the line reaches standard output in one
  // piece and in the default number format whatever state std::cout has.
  std::ostringstream line;
  line << "Compression " << mod_label_ << ' ' << inst_name_ << ' ' << raw_label_ << ' ' << e.event() << ' ' << i
       << ' ' << static_cast<double>(orig) / static_cast<double>(comp) << ' '
       << static_cast<double>(comp) / static_cast<double>(orig) << ' ' << '\n';
  std::cout << line.str();
}

void KT30Compression::endRun(art::Run&)
{
  if (record_compression_) {
    writeRecords();
  }
}

void KT30Compression::writeRecords() const
{
  std::string const name = "compression_stats_" + std::to_string(::getpid()) + ".txt";
  std::cerr << "Attempting to open file: " << name << std::endl;
  std::ofstream file(name, std::ios::out | std::ios::trunc);
  if (!file) {
    std::cerr << "Failed to open the output file." << std::endl;
    return;
  }
  for (compression_record const& r : records_) {
    file << r << "\n";
  }
}

}  // namespace kt30

DEFINE_ART_MODULE(kt30::KT30Compression)
