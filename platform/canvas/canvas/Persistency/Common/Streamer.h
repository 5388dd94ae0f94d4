#ifndef canvas_Persistency_Common_Streamer_h
#define canvas_Persistency_Common_Streamer_h
// How a product type is written to and read from an event file.
//
// A library that defines a persistent product type registers one streamer
// for it, at namespace scope in a .cc file:
//
//   void write(Thing const&, art::StreamWriter&);
//   Thing read(art::StreamReader&);
//   ART_REGISTER_STREAMER(Thing, "ns::Thing", write, read)
//
// The registration runs when the library is loaded. The friendly name is the
// type's name in product names and in files. A reader must check every
// count it reads against remaining() before allocating for it.

#include "canvas/Persistency/Common/EDProduct.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace art {

  // Appends little-endian data to the record being written.
  class StreamWriter {
  public:
    explicit StreamWriter(std::vector<std::uint8_t>& record) : record_{record} {}
    void put_u8(std::uint8_t);
    void put_u16(std::uint16_t);
    void put_u32(std::uint32_t);
    void put_u64(std::uint64_t);
    void put_i32(std::int32_t);
    void put_bytes(void const* data, std::size_t size);

  private:
    std::vector<std::uint8_t>& record_;
  };

  // Reads one record of little-endian data held elsewhere. Reading past its
  // end throws art::Exception(errors::InvalidFile) naming the offset.
  class StreamReader {
  public:
    StreamReader(void const* data, std::size_t size);
    std::uint8_t get_u8();
    std::uint16_t get_u16();
    std::uint32_t get_u32();
    std::uint64_t get_u64();
    std::int32_t get_i32();
    void get_bytes(void* out, std::size_t size);
    std::size_t remaining() const { return size_ - position_; }
    // Bytes read so far from the start of the record.
    std::size_t position() const { return position_; }

  private:
    std::uint64_t get_le(std::size_t bytes);
    void require(std::size_t bytes) const;

    std::uint8_t const* data_;
    std::size_t size_;
    std::size_t position_{0};
  };

  // The type-erased streamer of one product type.
  struct StreamerEntry {
    std::type_info const* type;
    std::string friendlyClassName;
    std::function<void(EDProduct const&, StreamWriter&)> write;
    std::function<std::unique_ptr<EDProduct>(StreamReader&)> read;
  };

  // The streamer registered for a type or a friendly name; null when none.
  StreamerEntry const* findStreamer(std::type_info const& type);
  StreamerEntry const* findStreamerByName(std::string const& friendlyClassName);

  // The registered friendly name of a type, or its demangled C++ name.
  std::string friendlyClassName(std::type_info const& type);

  namespace detail {
    // Registering the same type under the same name again does nothing;
    // a second name for a type, or a name taken by another type, throws
    // art::Exception(errors::LogicError).
    void registerStreamerEntry(StreamerEntry entry);
  }

  template <class T>
  void registerStreamer(std::string const& friendly_class_name,
                        void (*write)(T const&, StreamWriter&),
                        T (*read)(StreamReader&))
  {
    detail::registerStreamerEntry(StreamerEntry{
      &typeid(T),
      friendly_class_name,
      [write](EDProduct const& product, StreamWriter& out) {
        write(*productAs<T>(product), out);
      },
      [read](StreamReader& in) -> std::unique_ptr<EDProduct> {
        return std::make_unique<Wrapper<T>>(std::make_unique<T>(read(in)));
      }});
  }
}

#define ART_STREAMER_CONCAT2(a, b) a##b
#define ART_STREAMER_CONCAT(a, b) ART_STREAMER_CONCAT2(a, b)
#define ART_REGISTER_STREAMER(T, NAME, WRITE, READ)                                    \
  namespace {                                                                          \
    [[maybe_unused]] bool const ART_STREAMER_CONCAT(art_streamer_registered_,          \
                                                    __COUNTER__) =                     \
      (::art::registerStreamer<T>(NAME, WRITE, READ), true);                          \
  }

#endif
