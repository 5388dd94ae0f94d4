/*
 * Builds the product from raw fragments or from stored fields, and compares two products. The
 * constructor checks each digitizer record, then copies its header and metadata into lists that
 * share one index per fragment. Code vectors and bit counts start out empty and zero, for the
 * caller to fill later. Rebuilding from stored fields skips those checks and takes the lists as
 * they are.
 */
#include "Data/CompressedV172x.h"

#include "cetlib_except/exception.h"

#include <utility>

namespace kt30 {

namespace {

// The start of the message refusing fragment i of a collection of n.
cet::exception refusal(std::size_t i, std::size_t n, artdaq::Fragment const& f)
{
  cet::exception e("CompressedV172x");
  e << "digitizer fragment " << i << " of " << n << " (sequence ID " << f.sequenceID()
    << ", fragment ID " << f.fragmentID() << ") cannot be compressed: ";
  return e;
}

}  // namespace

// Has to stay defined out of line: an inline body in the header would satisfy the reference there,
// and nothing would tie a plug-in to this library.
int detail::compressedV172xLibraryAnchor() { return 0; }

CompressedV172x::CompressedV172x() : bias_(0), bits_(0), algo_(AlgoUnknown) {}

// Every list gets its full length up front. A fragment without metadata keeps a zeroed record and
// a false flag, so its slot is still defined when products are compared.
CompressedV172x::CompressedV172x(std::vector<artdaq::Fragment> const& fragments)
  : v172x_headers_(fragments.size())
  , v172x_metadata_list_(fragments.size())
  , metadata_present_list_(fragments.size(), false)
  , compressed_fragments_(fragments.size())
  , counts_(fragments.size(), 0)
  , bias_(0)
  , bits_(0)
  , algo_(AlgoUnknown)
{
  for (std::size_t i = 0; i != fragments.size(); ++i) {
    artdaq::Fragment const& f = fragments[i];
    V172xFragment const view(f);
    // Must come before the header copy below, which reads 16 bytes without a check of its own. An
    // event_size of 6 claims 24 bytes, so a 16-byte payload is refused.
    if (char const* defect = view.defect()) {
      throw refusal(i, fragments.size(), f) << defect << " (payload " << f.dataSizeBytes()
                                            << " bytes, event_size " << view.event_size()
                                            << " words)";
    }
    std::memcpy(v172x_headers_[i].hp, f.dataBegin(), sizeof(HeaderProxy));

    if (f.hasMetadata()) {
      std::size_t const metadata_bytes = f.metadataWords() * sizeof(artdaq::RawDataType);
      // Four 64-bit metadata words give exactly the 32 bytes needed; three give 24 and are
      // refused. A larger area passes, but only its first 32 bytes are kept.
      if (metadata_bytes < sizeof(MetadataProxy)) {
        throw refusal(i, fragments.size(), f)
          << "its metadata area holds " << metadata_bytes << " bytes, fewer than the "
          << sizeof(MetadataProxy) << "-byte digitizer metadata record";
      }
      std::memcpy(v172x_metadata_list_[i].hp, f.metadata<V172xFragment::metadata>(), sizeof(MetadataProxy));
      metadata_present_list_[i] = true;
    }
  }
}

CompressedV172x CompressedV172x::fromParts(V172xHeaderVec headers,
                                           V172xMetadataVec metadata,
                                           MetadataPresentVec present,
                                           CompVec codes,
                                           CountVec counts,
                                           int bias,
                                           std::size_t bits,
                                           Algo_t algo)
{
  CompressedV172x p;
  p.v172x_headers_ = std::move(headers);
  p.v172x_metadata_list_ = std::move(metadata);
  p.metadata_present_list_ = std::move(present);
  p.compressed_fragments_ = std::move(codes);
  p.counts_ = std::move(counts);
  // The argument order differs from this function's own: width, family, then bias.
  p.setMetadata(bits, algo, bias);
  return p;
}

namespace {

template <class Proxy>
bool sameProxies(std::vector<Proxy> const& a, std::vector<Proxy> const& b)
{
  // The proxies are plain arrays of 32-bit words without padding, so comparing bytes compares
  // values. Empty lists skip memcmp, since their data() may be null.
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Proxy)) == 0);
}

}  // namespace

// Code vectors are compared whole, including bits past the bit count, so two products that decode
// to the same samples can still differ.
bool operator==(CompressedV172x const& a, CompressedV172x const& b)
{
  return sameProxies(a.headers(), b.headers()) &&
         sameProxies(a.metadataRecords(), b.metadataRecords()) &&
         a.metadataPresent() == b.metadataPresent() && a.codeVectors() == b.codeVectors() &&
         a.bitCounts() == b.bitCounts() && a.getBias() == b.getBias() &&
         a.getAdcBits() == b.getAdcBits() && a.getAlgo() == b.getAlgo();
}

}  // namespace kt30
