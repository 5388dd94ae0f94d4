// KT30ExpDecomp: expands the CompressedV172x products of KT30ExpCompress
// back into digitizer fragments, one per compressed fragment, in order, and
// puts them as one std::vector<artdaq::Fragment> under its instance name.
//
// Each rebuilt fragment holds the stored digitizer header (and metadata,
// where the raw fragment had it) followed by the decoded samples; its
// sequence ID and fragment ID are the header's event counter and board id.
// Every product is decoded with the decoder of the code family it records;
// a product of any other family is refused, as is one whose code or header
// could not be what a compressor wrote.

#include "Compression/ExpDecode.h"
#include "Compression/Properties.h"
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

namespace {

// A decoder of one exponential-code family: width, bit count, code words,
// their number, and the output range to fill exactly.
typedef std::size_t (*ExpDecoder)(std::size_t, reg_type, reg_type const*, std::size_t, adc_type*, adc_type*);

}  // namespace

class KT30ExpDecomp : public art::EDProducer {
public:
  explicit KT30ExpDecomp(fhicl::ParameterSet const& p);
  ~KT30ExpDecomp() override = default;

  void endRun(art::Run&) override {}
  void endSubRun(art::SubRun&) override {}
  void produce(art::Event& e) override;

private:
  ExpDecoder decoderFor(art::Event const& e, CompressedV172x const& prod) const;
  artdaq::Fragment expand(art::Event const& e, CompressedV172x const& prod, std::size_t i,
                          ExpDecoder decode) const;
  cet::exception refusal(art::Event const& e, std::string const& category = "KT30ExpDecomp") const;

  std::string comp_label_;
  std::string inst_name_;
};

KT30ExpDecomp::KT30ExpDecomp(fhicl::ParameterSet const& p)
  : art::EDProducer{p}
  , comp_label_{p.get<std::string>("compressed_label", "daq")}
  , inst_name_{p.get<std::string>("instance_name")}
{
  produces<std::vector<artdaq::Fragment>>(inst_name_);
}

void KT30ExpDecomp::produce(art::Event& e)
{
  art::Handle<CompressedV172x> handle;
  e.getByLabel(comp_label_, inst_name_, handle);
  CompressedV172x const& prod = *handle;
  if (std::string const mismatch = prod.listMismatch(); !mismatch.empty()) {
    throw refusal(e) << mismatch << "; nothing is put for this event";
  }

  ExpDecoder const decode = decoderFor(e, prod);
  std::size_t const n = prod.size();
  auto frags = std::make_unique<std::vector<artdaq::Fragment>>();
  frags->reserve(n);
  for (std::size_t i = 0; i != n; ++i) {
    frags->push_back(expand(e, prod, i, decode));
  }
  e.put(std::move(frags), inst_name_);
}

// The decoder of the family the product records. The bias that the product
// carries needs no decoder argument: the codes are complete in themselves.
ExpDecoder KT30ExpDecomp::decoderFor(art::Event const& e, CompressedV172x const& prod) const
{
  switch (prod.getAlgo()) {
  case CompressedV172x::AlgoPod:
    return decodePod;
  case CompressedV172x::AlgoSubexp0:
    return decodeSubexp0;
  case CompressedV172x::AlgoSubexp1:
    return decodeSubexp1;
  default:
    break;
  }
  throw refusal(e) << "the product records the code family " << static_cast<unsigned>(prod.getAlgo())
                   << ", not one of pod (" << static_cast<unsigned>(CompressedV172x::AlgoPod) << "), subexp0 ("
                   << static_cast<unsigned>(CompressedV172x::AlgoSubexp0) << ") or subexp1 ("
                   << static_cast<unsigned>(CompressedV172x::AlgoSubexp1) << "); nothing is put for this event";
}

// Compressed fragment i as a digitizer fragment: the stored header, its
// payload enlarged to the whole record it describes, and the samples decoded
// into it after the header.
artdaq::Fragment KT30ExpDecomp::expand(art::Event const& e, CompressedV172x const& prod, std::size_t i,
                                       ExpDecoder decode) const
{
  reg_type const bit_count = prod.fragmentBitCount(i);
  DataVec const& code = prod.fragment(i);

  // Checked on the stored header, so that the fragment is then made once,
  // with the room of the record it is to hold.
  std::size_t const event_size = prod.storedEventSize(i);
  if (event_size < V172xFragment::header_size_words()) {
    throw refusal(e) << "fragment " << i << ": its stored header gives event_size " << event_size
                     << " words, fewer than the " << V172xFragment::header_size_words()
                     << "-word digitizer header; nothing is put for this event";
  }
  if (bit_count > 64 * static_cast<reg_type>(code.size())) {
    throw refusal(e) << "fragment " << i << ": its bit count " << bit_count << " exceeds its " << code.size()
                     << " code words; nothing is put for this event";
  }
  if (std::string const fault = recordClaimFault(event_size, bit_count, maxExpSamples(bit_count, code));
      !fault.empty()) {
    throw refusal(e) << "fragment " << i << ": " << fault << "; nothing is put for this event";
  }

  artdaq::Fragment f{prod.headerOnlyFragment(i, (event_size + 1) / 2)};
  // With an odd event_size the last four bytes of the payload lie beyond the record.
  RecordSamples const samples = enlargeToRecord(f);
  try {
    decode(prod.getAdcBits(), bit_count, code.data(), code.size(), samples.begin, samples.end);
  }
  catch (cet::exception const& x) {
    // The decoder's own category and words, with the event and fragment.
    throw refusal(e, x.category()) << "fragment " << i << ": " << x.explain_self()
                                   << "; nothing is put for this event";
  }
  return f;
}

// The start of the message refusing the event's product.
cet::exception KT30ExpDecomp::refusal(art::Event const& e, std::string const& category) const
{
  cet::exception x(category);
  x << "run " << e.run() << ", subrun " << e.subRun() << ", event " << e.event() << ": " << comp_label_ << ":"
    << inst_name_ << " cannot be expanded: ";
  return x;
}

}  // namespace kt30

DEFINE_ART_MODULE(kt30::KT30ExpDecomp)
