/*
 * Turns integers and raw bytes into a little-endian record and back, and keeps the process-wide
 * table that maps a product type or its friendly name to a streamer. The writer appends to a
 * vector owned by the caller; the reader walks a borrowed buffer with one offset, which each read
 * checks and then advances. Registration and lookup share one mutex. Entries are never removed or
 * replaced, so the pointers that lookups return stay usable after the lock is released.
 */
#include "canvas/Persistency/Common/Streamer.h"

#include "canvas/Utilities/Exception.h"
#include "canvas/Utilities/demangle.h"

#include <cstring>
#include <map>
#include <mutex>
#include <typeindex>

namespace art {

  void StreamWriter::put_u8(std::uint8_t v) { record_.push_back(v); }

  void StreamWriter::put_u16(std::uint16_t v)
  {
    // Shifting the value instead of copying its memory makes the byte order independent of the
    // host: 0x0302 is stored as 02, then 03.
    for (int i = 0; i < 2; ++i)
      record_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }

  void StreamWriter::put_u32(std::uint32_t v)
  {
    for (int i = 0; i < 4; ++i)
      record_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }

  void StreamWriter::put_u64(std::uint64_t v)
  {
    for (int i = 0; i < 8; ++i)
      record_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }

  // The cast keeps the two's complement bits, so -2 is stored as fe ff ff ff and get_i32 restores
  // it.
  void StreamWriter::put_i32(std::int32_t v) { put_u32(static_cast<std::uint32_t>(v)); }

  void StreamWriter::put_bytes(void const* data, std::size_t size)
  {
    auto const* bytes = static_cast<std::uint8_t const*>(data);
    record_.insert(record_.end(), bytes, bytes + size);
  }

  StreamReader::StreamReader(void const* data, std::size_t size)
    : data_{static_cast<std::uint8_t const*>(data)}, size_{size}
  {}

  void StreamReader::require(std::size_t bytes) const
  {
    // Comparing with what is left, not adding to position_, cannot overflow for a huge size.
    // position_ never passes size_, so the subtraction in remaining() cannot wrap.
    if (bytes > remaining()) {
      throw Exception{errors::InvalidFile}
        << "reading " << bytes << " bytes at offset " << position_
        << " runs past the end of a record of " << size_ << " bytes\n";
    }
  }

  std::uint64_t StreamReader::get_le(std::size_t bytes)
  {
    // Checked before position_ moves, so a failed read consumes nothing.
    require(bytes);
    std::uint64_t v = 0;
    // Each byte is widened to 64 bits before the shift, because shifting a promoted int by 32 or
    // more is undefined. The callers ask for at most 8 bytes.
    for (std::size_t i = 0; i < bytes; ++i)
      v |= std::uint64_t{data_[position_ + i]} << (8 * i);
    position_ += bytes;
    return v;
  }

  std::uint8_t StreamReader::get_u8() { return static_cast<std::uint8_t>(get_le(1)); }
  std::uint16_t StreamReader::get_u16() { return static_cast<std::uint16_t>(get_le(2)); }
  std::uint32_t StreamReader::get_u32() { return static_cast<std::uint32_t>(get_le(4)); }
  std::uint64_t StreamReader::get_u64() { return get_le(8); }
  std::int32_t StreamReader::get_i32() { return static_cast<std::int32_t>(get_u32()); }

  void StreamReader::get_bytes(void* out, std::size_t size)
  {
    require(size);
    // memcpy may not be given a null pointer even for zero bytes, and an empty record or output
    // buffer can have one.
    if (size != 0)
      std::memcpy(out, data_ + position_, size);
    position_ += size;
  }

  namespace {
    struct StreamerRegistry {
      std::mutex mutex;
      // Map nodes do not move on insertion, which the pointers handed out by findStreamer rely on.
      std::map<std::type_index, StreamerEntry> byType;
      std::map<std::string, std::type_index> byName;
      std::map<std::type_index, std::string> demangled;  // names of types without a streamer
    };

    // Constructed on first use, so that registrations made while other
    // libraries are being initialised always find it.
    StreamerRegistry& registry()
    {
      static StreamerRegistry instance;
      return instance;
    }
  }

  void detail::registerStreamerEntry(StreamerEntry entry)
  {
    auto& reg = registry();
    std::lock_guard lock{reg.mutex};
    std::type_index const type{*entry.type};
    if (auto it = reg.byType.find(type); it != reg.byType.end()) {
      // The entry registered first stays in place, along with its functions.
      if (it->second.friendlyClassName == entry.friendlyClassName)
        return;
      throw Exception{errors::LogicError}
        << "type " << demangle(*entry.type) << " already has a streamer named '"
        << it->second.friendlyClassName << "'; it cannot also be '"
        << entry.friendlyClassName << "'\n";
    }
    if (auto it = reg.byName.find(entry.friendlyClassName); it != reg.byName.end()) {
      throw Exception{errors::LogicError}
        << "the streamer name '" << entry.friendlyClassName << "' of type "
        << demangle(*entry.type) << " is already used by type " << demangle(*reg.byType.at(it->second).type)
        << '\n';
    }
    // The name is copied here before the next line moves the entry; in the other order it would be
    // read from a moved-from string.
    reg.byName.emplace(entry.friendlyClassName, type);
    reg.byType.emplace(type, std::move(entry));
  }

  StreamerEntry const* findStreamer(std::type_info const& type)
  {
    auto& reg = registry();
    std::lock_guard lock{reg.mutex};
    auto it = reg.byType.find(std::type_index{type});
    return it == reg.byType.end() ? nullptr : &it->second;
  }

  StreamerEntry const* findStreamerByName(std::string const& name)
  {
    auto& reg = registry();
    std::lock_guard lock{reg.mutex};
    auto it = reg.byName.find(name);
    return it == reg.byName.end() ? nullptr : &reg.byType.at(it->second);
  }

  std::string friendlyClassName(std::type_info const& type)
  {
    auto& reg = registry();
    std::lock_guard lock{reg.mutex};
    std::type_index const key{type};
    // Registered names come first, so a demangled name cached earlier does not hide a streamer
    // registered since. The map is searched directly because findStreamer would lock the same
    // non-recursive mutex again.
    if (auto it = reg.byType.find(key); it != reg.byType.end())
      return it->second.friendlyClassName;
    auto it = reg.demangled.find(key);
    if (it == reg.demangled.end())
      it = reg.demangled.emplace(key, demangle(type)).first;
    return it->second;
  }
}
