#ifndef ARTDAQ_CORE_DATA_FRAGMENT_HH
#define ARTDAQ_CORE_DATA_FRAGMENT_HH

// One data record of a board: a header, optional metadata and a payload,
// all held in one vector of 64-bit words.
//
// Header (three words; bit 0 is the least significant):
//   word 0: bits 0-31 word count of the whole record, bits 32-47 header
//           version, bits 48-55 type, bits 56-63 metadata word count
//   word 1: bits 0-47 sequence ID, bits 48-63 fragment ID
//   word 2: timestamp
// The metadata words follow the header, the payload follows the metadata.

#include "cetlib_except/exception.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace artdaq {

typedef std::uint64_t RawDataType;

// The allocator of a fragment's words: a word made without a value is left
// unwritten, so that growing a fragment for a payload that is written right
// after does not write it twice. Words made with a value get it.
//
// The words start 8 bytes past the 16-byte boundary that operator new gives,
// so that behind the three header words the payload starts on a 16-byte
// boundary: the coders' 16-byte loads and stores of samples then never
// straddle two cache lines (with the payload 8 bytes off, every fourth one
// did, and the modules coded a few per cent slower than the same coder on a
// plain buffer).
template <class T>
struct UnwrittenAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UnwrittenAllocator<U>;
  };
  UnwrittenAllocator() = default;
  template <class U>
  UnwrittenAllocator(UnwrittenAllocator<U> const&) noexcept
  {
  }
  template <class U>
  void construct(U* p) noexcept
  {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args)
  {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  static constexpr std::size_t lead_bytes = 8;
  static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ % 16 == 0, "operator new gives 16-byte boundaries");

  T* allocate(std::size_t n)
  {
    static_assert(alignof(T) <= lead_bytes, "the words would lose their alignment");
    if (n > (static_cast<std::size_t>(-1) - lead_bytes) / sizeof(T)) throw std::bad_array_new_length();
    auto* raw = static_cast<unsigned char*>(::operator new(n * sizeof(T) + lead_bytes));
    return reinterpret_cast<T*>(raw + lead_bytes);
  }
  void deallocate(T* p, std::size_t) noexcept
  {
    ::operator delete(reinterpret_cast<unsigned char*>(p) - lead_bytes);
  }
};

class Fragment {
public:
  typedef std::uint64_t sequence_id_t; // 48 bits are kept
  typedef std::uint16_t fragment_id_t;
  typedef std::uint64_t timestamp_t;
  typedef std::uint8_t type_t;

  static constexpr sequence_id_t InvalidSequenceID = (sequence_id_t{1} << 48) - 1;
  static constexpr sequence_id_t MaxSequenceID = InvalidSequenceID;
  static constexpr fragment_id_t InvalidFragmentID = 0xFFFF;
  static constexpr timestamp_t InvalidTimestamp = ~timestamp_t{0};
  static constexpr type_t InvalidFragmentType = 0;
  static constexpr std::size_t HeaderWords = 3;
  static constexpr std::size_t MaxMetadataWords = 0xFF;
  static constexpr std::uint16_t HeaderVersion = 1;

  // Header only, every field invalid.
  Fragment();
  // A payload of `payload_words` zero words, every header field invalid.
  explicit Fragment(std::size_t payload_words);
  // Throws cet::exception when `seq` does not fit in 48 bits.
  Fragment(std::size_t payload_words,
           sequence_id_t seq,
           fragment_id_t id,
           type_t type = InvalidFragmentType,
           timestamp_t timestamp = 0);

  // Fragment(payload_words, seq, id, type, timestamp), made in one allocation
  // with room for `room_words` words behind the header (metadata and payload
  // together), so that metadata inserted and the payload grown within that
  // later move no word. Throws as that constructor, and when the room is too
  // large.
  static Fragment withRoom(std::size_t room_words,
                           std::size_t payload_words,
                           sequence_id_t seq,
                           fragment_id_t id,
                           type_t type = InvalidFragmentType,
                           timestamp_t timestamp = InvalidTimestamp);

  // A fragment whose payload is a copy of `words` words at `data`.
  static std::unique_ptr<Fragment> dataFrag(sequence_id_t seq,
                                            fragment_id_t id,
                                            RawDataType const* data,
                                            std::size_t words,
                                            timestamp_t timestamp = InvalidTimestamp);

  // Sizes: size() counts every word (header, metadata, payload).
  std::size_t size() const { return vals_.size(); }
  std::size_t sizeBytes() const { return size() * sizeof(RawDataType); }
  std::size_t dataSize() const { return size() - HeaderWords - metadataWords(); }
  std::size_t dataSizeBytes() const { return dataSize() * sizeof(RawDataType); }

  sequence_id_t sequenceID() const;
  fragment_id_t fragmentID() const;
  type_t type() const;
  timestamp_t timestamp() const;
  void setSequenceID(sequence_id_t seq); // throws cet::exception above 48 bits
  void setFragmentID(fragment_id_t id);
  void setUserType(type_t type);
  void setTimestamp(timestamp_t timestamp);

  bool hasMetadata() const { return metadataWords() != 0; }
  // Inline: every look at the payload (dataBegin, dataSize) asks it.
  std::size_t metadataWords() const { return static_cast<std::size_t>(vals_[0] >> kMetadataShift); }

  // The metadata record as a T; throws cet::exception when there is none or
  // it is smaller than a T.
  template <class T>
  T const* metadata() const
  {
    check_metadata_type<T>();
    return reinterpret_cast<T const*>(metadata_address(sizeof(T)));
  }
  template <class T>
  T* metadata()
  {
    check_metadata_type<T>();
    return reinterpret_cast<T*>(const_cast<RawDataType*>(metadata_address(sizeof(T))));
  }

  // Inserts the record as metadata words in front of the payload, which moves
  // up unchanged. Throws cet::exception when the fragment already has
  // metadata.
  template <class T>
  void setMetadata(T const& md)
  {
    check_metadata_type<T>();
    RawDataType* dest = insert_metadata_words((sizeof(T) + sizeof(RawDataType) - 1) / sizeof(RawDataType));
    std::memcpy(dest, &md, sizeof(T));
  }

  // Sets the payload to `payload_words` words; existing words are kept, new
  // ones are zero.
  void resize(std::size_t payload_words);
  // The same, but new words are left unwritten: for a caller that writes all
  // of them right after.
  void resizeForOverwrite(std::size_t payload_words);

  RawDataType* headerBegin() { return vals_.data(); }
  RawDataType const* headerBegin() const { return vals_.data(); }
  RawDataType* dataBegin() { return vals_.data() + HeaderWords + metadataWords(); }
  RawDataType const* dataBegin() const { return vals_.data() + HeaderWords + metadataWords(); }
  RawDataType* dataEnd() { return vals_.data() + vals_.size(); }
  RawDataType const* dataEnd() const { return vals_.data() + vals_.size(); }

  // The whole record, for streaming.
  using RawWords = std::vector<RawDataType, UnwrittenAllocator<RawDataType>>;
  RawWords const& raw() const { return vals_; }
  // Rebuilds a fragment from raw(); throws cet::exception when the header
  // does not describe exactly these words.
  static Fragment fromRaw(RawWords words);

private:
  // The metadata's word count is the top byte of header word 0.
  static constexpr unsigned kMetadataShift = 56;

  struct RoomTag {};
  Fragment(RoomTag, std::size_t room_words, std::size_t payload_words, sequence_id_t seq, fragment_id_t id,
           type_t type, timestamp_t timestamp);

  template <class T>
  static void check_metadata_type()
  {
    static_assert(std::is_trivially_copyable_v<T>, "fragment metadata must be trivially copyable");
    static_assert(alignof(T) <= alignof(RawDataType), "fragment metadata must not need more than 8-byte alignment");
  }
  RawDataType const* metadata_address(std::size_t bytes) const;
  RawDataType* insert_metadata_words(std::size_t words);
  void set_word_count();

  RawWords vals_;
};

typedef std::vector<Fragment> Fragments;
typedef std::unique_ptr<Fragment> FragmentPtr;

} // namespace artdaq

#endif
