/*
 * Converts a product to a flat record and back. Writer and reader go through the fields in the
 * same fixed order; no field carries a tag, so a change to one function needs the same change in
 * the other. The reader checks the version first, tests each list length before allocating for it,
 * and finally requires that the record is used up. The registration at the end hands both
 * functions to the framework.
 */
#include "Data/CompressedV172xStreamer.h"

#include "canvas/Utilities/Exception.h"

#include <cstdint>
#include <utility>

namespace kt30 {

namespace {

// Compared for equality on reading, so a record with any other number, lower or higher, is
// refused.
constexpr std::uint32_t format_version = 1;

art::Exception corrupt()
{
  art::Exception e(art::errors::InvalidFile);
  e << "stored kt30::CompressedV172x is corrupt: ";
  return e;
}

// Reads a list length and refuses one whose entries, at `entry_bytes` each
// at least, could not all be in the rest of the record.
std::size_t readLength(art::StreamReader& in, std::size_t entry_bytes, char const* what)
{
  std::uint64_t const n = in.get_u64();
  // Dividing avoids the overflow that n * entry_bytes could have: 2^61 entries of 8 bytes would
  // wrap to 0 and pass. With 100 bytes left and 16-byte entries, 6 are accepted and 7 refused.
  if (n > in.remaining() / entry_bytes) {
    throw corrupt() << what << " list claims " << n << " entries of at least " << entry_bytes
                    << " bytes, but only " << in.remaining() << " bytes are left";
  }
  return static_cast<std::size_t>(n);
}

template <class Proxy>
void writeProxies(std::vector<Proxy> const& list, art::StreamWriter& out)
{
  out.put_u64(list.size());
  for (Proxy const& p : list) {
    for (auto word : p.hp) {
      out.put_u32(word);
    }
  }
}

template <class Proxy>
std::vector<Proxy> readProxies(art::StreamReader& in, char const* what)
{
  // sizeof(Proxy) is also the stored size, 16 bytes for a header and 32 for a metadata record,
  // because a proxy holds nothing but its 32-bit words.
  std::vector<Proxy> list(readLength(in, sizeof(Proxy), what));
  for (Proxy& p : list) {
    for (auto& word : p.hp) {
      word = in.get_u32();
    }
  }
  return list;
}

}  // namespace

void writeCompressedV172x(CompressedV172x const& product, art::StreamWriter& out)
{
  out.put_u32(format_version);
  writeProxies(product.headers(), out);
  writeProxies(product.metadataRecords(), out);

  out.put_u64(product.metadataPresent().size());
  // The flags are packed bits in a vector<bool>, so each is widened to a byte of its own.
  for (bool present : product.metadataPresent()) {
    out.put_u8(present ? 1 : 0);
  }

  out.put_u64(product.codeVectors().size());
  for (CompressedV172x::DataVec const& codes : product.codeVectors()) {
    out.put_u64(codes.size());
    for (CompressedV172x::reg_type word : codes) {
      out.put_u64(word);
    }
  }

  out.put_u64(product.bitCounts().size());
  for (CompressedV172x::reg_type count : product.bitCounts()) {
    out.put_u64(count);
  }

  out.put_i32(product.getBias());
  out.put_u64(product.getAdcBits());
  out.put_u32(product.getAlgo());
}

CompressedV172x readCompressedV172x(art::StreamReader& in)
{
  std::uint32_t const version = in.get_u32();
  if (version != format_version) {
    throw corrupt() << "format version " << version << ", this library reads version "
                    << format_version;
  }
  auto headers = readProxies<CompressedV172x::HeaderProxy>(in, "header");
  auto metadata = readProxies<CompressedV172x::MetadataProxy>(in, "metadata");

  CompressedV172x::MetadataPresentVec present(readLength(in, 1, "metadata flag"));
  // Goes by index because vector<bool> has no real bool elements that a reference could bind to.
  for (std::size_t i = 0; i != present.size(); ++i) {
    std::uint8_t const flag = in.get_u8();
    if (flag > 1) {
      throw corrupt() << "metadata flag " << i << " is " << unsigned{flag} << ", not 0 or 1";
    }
    present[i] = flag == 1;
  }

  // Even an empty code vector takes 8 bytes for its own length, so that is the least size per
  // entry: 24 bytes left allow at most 3 vectors.
  CompressedV172x::CompVec codes(readLength(in, sizeof(std::uint64_t), "code vector"));
  for (CompressedV172x::DataVec& words : codes) {
    // Checked again for each vector, against what the vectors before it have left of the record.
    words.resize(readLength(in, sizeof(std::uint64_t), "code word"));
    for (CompressedV172x::reg_type& word : words) {
      word = in.get_u64();
    }
  }

  CompressedV172x::CountVec counts(readLength(in, sizeof(std::uint64_t), "bit count"));
  for (CompressedV172x::reg_type& count : counts) {
    count = in.get_u64();
  }

  int const bias = in.get_i32();
  std::uint64_t const bits = in.get_u64();
  // The enum has a fixed 32-bit underlying type, so a number without a named family is still a
  // valid value and is kept as read.
  auto const algo = static_cast<CompressedV172x::Algo_t>(in.get_u32());
  if (in.remaining() != 0) {
    throw corrupt() << in.remaining() << " bytes follow the end of the product";
  }
  return CompressedV172x::fromParts(std::move(headers),
                                    std::move(metadata),
                                    std::move(present),
                                    std::move(codes),
                                    std::move(counts),
                                    bias,
                                    static_cast<std::size_t>(bits),
                                    algo);
}

}  // namespace kt30

// Stands outside the namespace, hence the qualified names.
ART_REGISTER_STREAMER(kt30::CompressedV172x,
                      "kt30::CompressedV172x",
                      kt30::writeCompressedV172x,
                      kt30::readCompressedV172x)
