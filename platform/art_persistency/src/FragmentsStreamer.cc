// The streamer of artdaq::Fragments, the fragment collection of an event.
//
// Stream: u64 fragment count, then per fragment its u64 word count and its
// words (header, metadata and payload as held by the fragment), each a
// little-endian u64. The fragment rebuilds itself from the words and checks
// that its header agrees with their number.

#include "artdaq-core/Data/Fragment.hh"
#include "canvas/Persistency/Common/Streamer.h"
#include "canvas/Utilities/Exception.h"

namespace {

  constexpr bool hostIsLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
  constexpr std::size_t wordBytes = sizeof(artdaq::RawDataType);

  void writeFragments(artdaq::Fragments const& fragments, art::StreamWriter& out)
  {
    out.put_u64(fragments.size());
    for (auto const& fragment : fragments) {
      auto const& words = fragment.raw();
      out.put_u64(words.size());
      if constexpr (hostIsLittleEndian) {
        out.put_bytes(words.data(), words.size() * wordBytes);
      }
      else {
        for (auto word : words)
          out.put_u64(word);
      }
    }
  }

  // Fails unless `count` items of at least `itemBytes` each fit in what is left.
  void requireRoom(art::StreamReader const& in, std::uint64_t count, std::size_t itemBytes, char const* what)
  {
    if (count > in.remaining() / itemBytes) {
      throw art::Exception{art::errors::InvalidFile}
        << what << " " << count << " cannot fit in the " << in.remaining() << " bytes left of the product";
    }
  }

  artdaq::Fragments readFragments(art::StreamReader& in)
  {
    auto const count = in.get_u64();
    // Each fragment takes at least its word count and a header.
    requireRoom(in, count, wordBytes * (1 + artdaq::Fragment::HeaderWords), "fragment count");
    artdaq::Fragments fragments;
    fragments.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
      auto const size = in.get_u64();
      requireRoom(in, size, wordBytes, "fragment word count");
      // Made unwritten: every word is read into right after.
      artdaq::Fragment::RawWords words(static_cast<std::size_t>(size));
      if constexpr (hostIsLittleEndian) {
        in.get_bytes(words.data(), words.size() * wordBytes);
      }
      else {
        for (auto& word : words)
          word = in.get_u64();
      }
      fragments.push_back(artdaq::Fragment::fromRaw(std::move(words)));
    }
    return fragments;
  }

}

ART_REGISTER_STREAMER(artdaq::Fragments, "artdaq::Fragments", writeFragments, readFragments)
