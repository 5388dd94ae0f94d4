// KT30Decompression: turns the CompressedV172x product of KT30Compression
// back into digitizer fragments, one per compressed fragment and in its
// order: the stored digitizer header (and metadata, where there was one)
// followed by the samples decoded with the code table.
//
// The table comes from a table file, read once here, or from the run
// database, read at every new run (see TableSource.h). The product's bias
// tells the mode: greater than 0, the code holds sample differences.

#include "ArtModules/TableSource.h"
#include "Compression/Decoder.h"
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
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kt30 {

// The table of the file `fname` along `fpath`. The entries are used in the
// order the file gives them.
SymTable readAndSortTable(std::string const& fname, std::string const& fpath)
{
  return readTableFile(fname, fpath, 4096);
}

class KT30Decompression : public art::EDProducer {
public:
  explicit KT30Decompression(fhicl::ParameterSet const& p);

  void beginRun(art::Run& r) override;
  void endRun(art::Run&) override {}
  void endSubRun(art::SubRun&) override {}
  void produce(art::Event& e) override;

private:
  Decoder const& decoder(art::Event const& e) const;
  cet::exception refusal(art::Event const& e) const;
  cet::exception refusal(art::Event const& e, std::size_t i) const;

  std::string compressed_label_;
  std::string inst_name_;
  bool use_db_for_table_;
  std::string db_symtable_name_;
  std::string table_file_;
  std::string table_file_path_;
  std::unique_ptr<Decoder> decode_;
  art::RunNumber_t current_run_;
};

KT30Decompression::KT30Decompression(fhicl::ParameterSet const& p)
  : art::EDProducer{p}
  , compressed_label_{p.get<std::string>("compressed_label")}
  , inst_name_{p.get<std::string>("instance_name")}
  , use_db_for_table_{p.get<bool>("use_db_for_table", true)}
  , db_symtable_name_{tableSourceSetting(p, "symtable_name", use_db_for_table_)}
  , table_file_{tableSourceSetting(p, "table_file", !use_db_for_table_)}
  , table_file_path_{p.get<std::string>("table_file_path", "TARNWICK_CONFIG_PATH")}
  , decode_{}
  , current_run_{0}
{
  produces<std::vector<artdaq::Fragment>>(inst_name_);
  if (!use_db_for_table_) {
    SymTable const table = readAndSortTable(table_file_, table_file_path_);
    decode_ = std::make_unique<Decoder>(table);
  }
}

void KT30Decompression::beginRun(art::Run& r)
{
  if (!startRun(r.run(), current_run_, use_db_for_table_)) {
    return;
  }
  SymTable const table = readTableFromDatabase(db_symtable_name_);
  decode_ = std::make_unique<Decoder>(table);
}

void KT30Decompression::produce(art::Event& e)
{
  art::Handle<CompressedV172x> handle;
  e.getByLabel(compressed_label_, inst_name_, handle);
  CompressedV172x const& prod = *handle;
  if (std::string const mismatch = prod.listMismatch(); !mismatch.empty()) {
    throw refusal(e) << mismatch;
  }

  std::size_t const n = prod.size();
  bool const use_diffs = prod.getBias() > 0;
  Decoder const& decode = decoder(e);
  auto frags = std::make_unique<std::vector<artdaq::Fragment>>();
  frags->reserve(n);

  for (std::size_t i = 0; i != n; ++i) {
    // Checked on the stored header, so that the fragment is then made once,
    // with the room of the record it is to hold.
    std::size_t const event_size = prod.storedEventSize(i);
    if (event_size < V172xFragment::header_size_words()) {
      throw refusal(e, i) << "its digitizer header gives event_size " << event_size
                          << ", fewer words than the header itself";
    }
    DataVec const& code = prod.fragment(i);
    reg_type const bit_count = prod.fragmentBitCount(i);
    reg_type const words_needed = bit_count / 64 + (bit_count % 64 != 0);
    if (words_needed > code.size()) {
      throw refusal(e, i) << "it claims " << bit_count << " code bits in " << code.size() << " code words";
    }
    if (std::string const fault = recordClaimFault(event_size, bit_count, decode.maxSamples(bit_count, code));
        !fault.empty()) {
      throw refusal(e, i) << fault;
    }

    artdaq::Fragment f{prod.headerOnlyFragment(i, (event_size + 1) / 2)};
    RecordSamples const samples = enlargeToRecord(f);
    decode(bit_count, code, samples.begin, samples.end, use_diffs);
    frags->push_back(std::move(f));
  }

  e.put(std::move(frags), inst_name_);
}

Decoder const& KT30Decompression::decoder(art::Event const& e) const
{
  if (!decode_) {
    throw cet::exception("KT30Decompression")
      << "run " << e.run() << ", subrun " << e.subRun() << ", event " << e.event() << ": module '"
      << moduleLabel() << "' has no code table: its table comes from the run database, and no run has "
      << "been prepared with one";
  }
  return *decode_;
}

// The start of the message refusing the event's product as a whole.
cet::exception KT30Decompression::refusal(art::Event const& e) const
{
  cet::exception x("KT30Decompression");
  x << "run " << e.run() << ", subrun " << e.subRun() << ", event " << e.event() << ": " << compressed_label_ << ":"
    << inst_name_ << " cannot be expanded: ";
  return x;
}

// The start of the message refusing compressed fragment i of the event.
cet::exception KT30Decompression::refusal(art::Event const& e, std::size_t i) const
{
  cet::exception x("KT30Decompression");
  x << "run " << e.run() << ", subrun " << e.subRun() << ", event " << e.event() << ": compressed fragment "
    << i << " of " << compressed_label_ << ":" << inst_name_ << " cannot be expanded: ";
  return x;
}

}  // namespace kt30

DEFINE_ART_MODULE(kt30::KT30Decompression)
