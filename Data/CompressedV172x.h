#ifndef QUARLEN_DATA_COMPRESSEDV172X_H
#define QUARLEN_DATA_COMPRESSEDV172X_H

// The compressed form of one event's digitizer fragments of one board model.
// Per fragment it keeps the four-word digitizer header, the metadata record
// with a flag telling whether the fragment had one, the code words of the
// samples and the number of valid code bits; for the whole product the width
// of a coded symbol, a bias and the code family.
//
// Writing side: construct from the raw collection, setMetadata, then per entry
// setFragmentCode(i, words, bits) (or size/fill/trim fragment(i) and
// setFragmentBitCount(i, bits)). Reading side:
// size(), then per entry headerOnlyFrag(i), fragmentBitCount(i), fragment(i).

#include "Data/V172xFragment.h"
#include "artdaq-core/Data/Fragment.hh"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kt30 {

class CompressedV172x {
public:
  typedef std::uint64_t reg_type;
  typedef std::vector<reg_type> DataVec;

  struct HeaderProxy {
    V172xFragment::Header::data_t hp[V172xFragment::Header::size_words];
  };
  struct MetadataProxy {
    V172xFragment::metadata::data_t hp[V172xFragment::metadata::size_words];
  };

  enum Algo_t : std::uint32_t {
    AlgoHuffman = 0,
    AlgoPod = 1,
    AlgoSubexp0 = 2,
    AlgoSubexp1 = 3,
    AlgoUnknown = 4
  };

  typedef std::vector<HeaderProxy> V172xHeaderVec;
  typedef std::vector<MetadataProxy> V172xMetadataVec;
  typedef std::vector<bool> MetadataPresentVec;
  typedef std::vector<DataVec> CompVec;
  typedef std::vector<reg_type> CountVec;

  // An empty product: no entries, bias 0, width 0, AlgoUnknown.
  CompressedV172x();

  // One entry per fragment, in collection order: the header and metadata
  // copied, an empty code vector and a zero bit count. Throws cet::exception
  // (category "CompressedV172x") naming the fragment when a digitizer record
  // does not fit its payload (see V172xFragment::defect), before any sample
  // range could be read past the end.
  explicit CompressedV172x(std::vector<artdaq::Fragment> const& fragments);

  // The accessors with an entry index throw std::out_of_range naming the
  // accessor, the index and the length of the list it reads.
  DataVec& fragment(std::size_t which) { return entry_(compressed_fragments_, which, "fragment", "code vectors"); }
  DataVec const& fragment(std::size_t which) const
  {
    return entry_(compressed_fragments_, which, "fragment", "code vectors");
  }

  reg_type fragmentBitCount(std::size_t which) const { return entry_(counts_, which, "fragmentBitCount", "bit counts"); }
  void setFragmentBitCount(std::size_t which, reg_type count)
  {
    entry_(counts_, which, "setFragmentBitCount", "bit counts") = count;
  }

  // Entry `which` takes the code of `bit_count` bits at `words`: exactly
  // the words that hold them, in a vector of that size, so that a product
  // keeps no room beyond its code whatever buffer the coder wrote into.
  void setFragmentCode(std::size_t which, reg_type const* words, reg_type bit_count)
  {
    DataVec& code = fragment(which);
    code.assign(words, words + static_cast<std::size_t>(bit_count / 64 + (bit_count % 64 != 0)));
    code.shrink_to_fit();
    setFragmentBitCount(which, bit_count);
  }

  std::size_t size() const { return compressed_fragments_.size(); }

  // Empty when the five per-fragment lists are equally long, as in every
  // product that the constructor starts; otherwise their lengths, for the
  // refusal of a product (damaged or crafted) that cannot be expanded entry
  // by entry.
  std::string listMismatch() const
  {
    std::size_t const n = compressed_fragments_.size();
    if (v172x_headers_.size() == n && v172x_metadata_list_.size() == n && metadata_present_list_.size() == n &&
        counts_.size() == n) {
      return {};
    }
    return "its per-fragment lists disagree: " + std::to_string(v172x_headers_.size()) + " stored headers, " +
           std::to_string(v172x_metadata_list_.size()) + " metadata records, " +
           std::to_string(metadata_present_list_.size()) + " metadata flags, " + std::to_string(n) +
           " code vectors, " + std::to_string(counts_.size()) + " bit counts";
  }

  // A new fragment whose payload is exactly the stored header of entry
  // `which`, with sequence ID = the header's event counter, fragment ID = its
  // board id, and the stored metadata record where the entry had one.
  artdaq::FragmentPtr headerOnlyFrag(std::size_t which) const
  {
    return std::make_unique<artdaq::Fragment>(rebuiltHeader_(which, "headerOnlyFrag", 0));
  }

  // The same fragment by value, for a decompressor that keeps it as the
  // fragment it rebuilds, allocated once with room for a payload of
  // `payload_words` words: enlarged to a record of that size, it moves no word.
  artdaq::Fragment headerOnlyFragment(std::size_t which, std::size_t payload_words = 0) const
  {
    return rebuiltHeader_(which, "headerOnlyFragment", payload_words);
  }

  // The event_size of entry `which`'s stored header: the record's length in
  // 32-bit words, the header's four included.
  std::size_t storedEventSize(std::size_t which) const
  {
    return fieldsOf_(entry_(v172x_headers_, which, "storedEventSize", "stored headers")).event_size;
  }

  void setMetadata(std::size_t bits, Algo_t algo, int bias)
  {
    bits_ = bits;
    algo_ = algo;
    bias_ = bias;
  }
  std::size_t getAdcBits() const { return bits_; }
  int getBias() const { return bias_; }
  Algo_t getAlgo() const { return algo_; }

  // Read-only access to the stored lists, for persistence and comparisons.
  V172xHeaderVec const& headers() const { return v172x_headers_; }
  V172xMetadataVec const& metadataRecords() const { return v172x_metadata_list_; }
  MetadataPresentVec const& metadataPresent() const { return metadata_present_list_; }
  CompVec const& codeVectors() const { return compressed_fragments_; }
  CountVec const& bitCounts() const { return counts_; }

  // Rebuilds a product from its eight fields as the persistence layer read
  // them back; no invariant between the lists is imposed here.
  static CompressedV172x fromParts(V172xHeaderVec headers,
                                   V172xMetadataVec metadata,
                                   MetadataPresentVec present,
                                   CompVec codes,
                                   CountVec counts,
                                   int bias,
                                   std::size_t bits,
                                   Algo_t algo);

private:
  [[noreturn]] static void outOfRange_(char const* accessor, std::size_t which, std::size_t size, char const* list)
  {
    throw std::out_of_range("CompressedV172x::" + std::string{accessor} + ": entry " + std::to_string(which) +
                            " is not below the " + std::to_string(size) + " " + list + " of the product");
  }
  static V172xFragment::Header fieldsOf_(HeaderProxy const& header)
  {
    V172xFragment::Header fields;
    static_assert(sizeof fields == sizeof header.hp, "");
    std::memcpy(&fields, header.hp, sizeof fields);
    return fields;
  }
  artdaq::Fragment rebuiltHeader_(std::size_t which, char const* accessor, std::size_t payload_words) const
  {
    HeaderProxy const& header = entry_(v172x_headers_, which, accessor, "stored headers");
    if (which >= metadata_present_list_.size()) {
      outOfRange_(accessor, which, metadata_present_list_.size(), "metadata flags");
    }
    MetadataProxy const* stored =
      metadata_present_list_[which] ? &entry_(v172x_metadata_list_, which, accessor, "metadata records") : nullptr;

    static_assert(sizeof(HeaderProxy) % sizeof(artdaq::RawDataType) == 0, "");
    constexpr std::size_t header_words = sizeof(HeaderProxy) / sizeof(artdaq::RawDataType);
    V172xFragment::Header const fields = fieldsOf_(header);
    constexpr std::size_t metadata_words = sizeof(MetadataProxy) / sizeof(artdaq::RawDataType);
    static_assert(sizeof(MetadataProxy) % sizeof(artdaq::RawDataType) == 0, "");
    artdaq::Fragment frag = artdaq::Fragment::withRoom((stored != nullptr ? metadata_words : 0) + payload_words,
                                                       header_words,
                                                       fields.event_counter,
                                                       static_cast<artdaq::Fragment::fragment_id_t>(fields.board_id),
                                                       artdaq::Fragment::InvalidFragmentType,
                                                       artdaq::Fragment::InvalidTimestamp);
    std::memcpy(frag.dataBegin(), header.hp, sizeof header.hp);
    if (stored != nullptr) {
      V172xFragment::metadata md;
      static_assert(sizeof md == sizeof stored->hp, "");
      std::memcpy(&md, stored->hp, sizeof md);
      frag.setMetadata(md);
    }
    return frag;
  }

  template <class List>
  static auto entry_(List& list, std::size_t which, char const* accessor, char const* name) -> decltype(list[which])
  {
    if (which >= list.size()) {
      outOfRange_(accessor, which, list.size(), name);
    }
    return list[which];
  }

  V172xHeaderVec v172x_headers_;
  V172xMetadataVec v172x_metadata_list_;
  MetadataPresentVec metadata_present_list_;
  CompVec compressed_fragments_;
  CountVec counts_;
  int bias_;
  std::size_t bits_;
  Algo_t algo_;
};

bool operator==(CompressedV172x const& a, CompressedV172x const& b);
inline bool operator!=(CompressedV172x const& a, CompressedV172x const& b) { return !(a == b); }

namespace detail {
// Defined in libquarlen_Data, which registers the product's streamer when it
// is loaded. Every file that includes this header refers to it, so a plug-in
// that uses only the inline members still loads the library, and with it the
// means to read the product back from an event file.
int compressedV172xLibraryAnchor();
inline int const compressedV172xLibraryLoaded = compressedV172xLibraryAnchor();
}  // namespace detail

}  // namespace kt30

#endif
