/*
 * Builds, changes and checks records that live in one vector of 64-bit words, with the header
 * fields packed by shift and mask. The public constructors and withRoom() end in one private
 * constructor, which sizes the vector and then fills the header through the setters. Whatever
 * changes the vector's length later must also refresh the word count in word 0, and inserted
 * metadata must be counted there too, because dataBegin() and dataSize() depend on it. Limits are
 * checked before the vector is touched, so a refused change leaves the fragment as it was.
 */
#include "artdaq-core/Data/Fragment.hh"

#include <algorithm>
#include <limits>

namespace artdaq {

namespace {

// n must stay below 64, since shifting a 64-bit word by its full width is undefined; low_bits(8)
// is 0xFF.
constexpr RawDataType low_bits(unsigned n) { return (RawDataType{1} << n) - 1; }

// Field positions in header word 0.
constexpr unsigned kVersionShift = 32;
constexpr unsigned kTypeShift = 48;
// Field positions in header word 1.
constexpr unsigned kFragmentIDShift = 48;

// The header keeps the record's length in 32 bits, so no record may have more words than this.
constexpr std::size_t kMaxWordCount = std::numeric_limits<std::uint32_t>::max();

void check_sequence_id(Fragment::sequence_id_t seq)
{
  if (seq > Fragment::MaxSequenceID)
    throw cet::exception("Fragment") << "sequence ID " << seq << " does not fit in 48 bits";
}

// Clears the field, then puts the value in and leaves the other bits alone. With shift 48 and
// width 8 the mask is 0x00FF000000000000. Bits of the value beyond the width are dropped silently,
// so ranges have to be checked beforehand.
RawDataType replace_bits(RawDataType word, unsigned shift, unsigned width, RawDataType value)
{
  RawDataType const mask = low_bits(width) << shift;
  return (word & ~mask) | ((value << shift) & mask);
}

} // namespace

Fragment::Fragment() : Fragment(0) {}

Fragment::Fragment(std::size_t payload_words)
  : Fragment(payload_words, InvalidSequenceID, InvalidFragmentID, InvalidFragmentType, InvalidTimestamp)
{}

Fragment::Fragment(std::size_t payload_words,
                   sequence_id_t seq,
                   fragment_id_t id,
                   type_t type,
                   timestamp_t timestamp)
  : Fragment(RoomTag{}, payload_words, payload_words, seq, id, type, timestamp)
{}

Fragment Fragment::withRoom(std::size_t room_words,
                            std::size_t payload_words,
                            sequence_id_t seq,
                            fragment_id_t id,
                            type_t type,
                            timestamp_t timestamp)
{
  return Fragment(RoomTag{}, room_words, payload_words, seq, id, type, timestamp);
}

Fragment::Fragment(RoomTag,
                   std::size_t room_words,
                   std::size_t payload_words,
                   sequence_id_t seq,
                   fragment_id_t id,
                   type_t type,
                   timestamp_t timestamp)
{
  check_sequence_id(seq);
  // Subtracting from the limit avoids the wraparound that payload_words + HeaderWords could have
  // for a huge request.
  if (payload_words > kMaxWordCount - HeaderWords)
    throw cet::exception("Fragment") << "payload of " << payload_words << " words is too large";
  if (room_words > kMaxWordCount - HeaderWords)
    throw cet::exception("Fragment") << "room of " << room_words << " words is too large";
  // Reserving first makes this the only allocation, as assign() keeps a larger capacity. The zeros
  // matter: word 0 then says there is no metadata, and the setters below need the three header
  // words to exist.
  vals_.reserve(HeaderWords + std::max(room_words, payload_words));
  vals_.assign(HeaderWords + payload_words, 0);
  vals_[0] = replace_bits(vals_[0], kVersionShift, 16, HeaderVersion);
  set_word_count();
  setSequenceID(seq);
  setFragmentID(id);
  setUserType(type);
  setTimestamp(timestamp);
}

std::unique_ptr<Fragment> Fragment::dataFrag(sequence_id_t seq,
                                             fragment_id_t id,
                                             RawDataType const* data,
                                             std::size_t words,
                                             timestamp_t timestamp)
{
  auto frag = std::make_unique<Fragment>(words, seq, id, InvalidFragmentType, timestamp);
  // With no words to copy, data may be null and is not looked at.
  if (words != 0)
    std::copy(data, data + words, frag->dataBegin());
  return frag;
}

Fragment::sequence_id_t Fragment::sequenceID() const { return vals_[1] & low_bits(48); }

Fragment::fragment_id_t Fragment::fragmentID() const
{
  return static_cast<fragment_id_t>(vals_[1] >> kFragmentIDShift);
}

// The cast to 8 bits cuts off the metadata count that sits above the type.
Fragment::type_t Fragment::type() const { return static_cast<type_t>(vals_[0] >> kTypeShift); }

Fragment::timestamp_t Fragment::timestamp() const { return vals_[2]; }

void Fragment::setSequenceID(sequence_id_t seq)
{
  check_sequence_id(seq);
  vals_[1] = replace_bits(vals_[1], 0, 48, seq);
}

void Fragment::setFragmentID(fragment_id_t id) { vals_[1] = replace_bits(vals_[1], kFragmentIDShift, 16, id); }

void Fragment::setUserType(type_t type) { vals_[0] = replace_bits(vals_[0], kTypeShift, 8, type); }

void Fragment::setTimestamp(timestamp_t timestamp) { vals_[2] = timestamp; }

void Fragment::resize(std::size_t payload_words)
{
  std::size_t const before = vals_.size();
  resizeForOverwrite(payload_words);
  // Only words past the old end are cleared. Going from 2 to 5 payload words without metadata
  // takes the vector from 5 to 8 words and zeroes indices 5 to 7; shrinking skips the fill.
  if (vals_.size() > before)
    std::fill(vals_.begin() + static_cast<std::ptrdiff_t>(before), vals_.end(), RawDataType{0});
}

void Fragment::resizeForOverwrite(std::size_t payload_words)
{
  std::size_t const fixed = HeaderWords + metadataWords();
  if (payload_words > kMaxWordCount - fixed)
    throw cet::exception("Fragment") << "payload of " << payload_words << " words is too large";
  vals_.resize(fixed + payload_words);
  set_word_count();
}

RawDataType const* Fragment::metadata_address(std::size_t bytes) const
{
  if (!hasMetadata())
    throw cet::exception("Fragment") << "the fragment has no metadata";
  // The metadata length is known only in whole words, so a 2-byte record counts as 8 bytes here.
  if (bytes > metadataWords() * sizeof(RawDataType))
    throw cet::exception("Fragment") << "metadata of " << metadataWords()
                                     << " words is smaller than the requested " << bytes << " bytes";
  return vals_.data() + HeaderWords;
}

RawDataType* Fragment::insert_metadata_words(std::size_t words)
{
  if (hasMetadata())
    throw cet::exception("Fragment") << "the fragment already has metadata; a second record is refused";
  if (words > MaxMetadataWords)
    throw cet::exception("Fragment") << "metadata of " << words << " words exceeds the limit of "
                                     << MaxMetadataWords;
  if (size() > kMaxWordCount - words)
    throw cet::exception("Fragment") << "fragment too large for " << words << " metadata words";
  // The insertion may reallocate, so earlier pointers into the fragment can dangle and the
  // returned address is taken afterwards. The zeros also fill the part of the last word that the
  // record does not cover.
  vals_.insert(vals_.begin() + HeaderWords, words, 0);
  vals_[0] = replace_bits(vals_[0], kMetadataShift, 8, words);
  set_word_count();
  return vals_.data() + HeaderWords;
}

// Callers keep the length within kMaxWordCount; otherwise the mask would drop its upper bits.
void Fragment::set_word_count() { vals_[0] = replace_bits(vals_[0], 0, 32, vals_.size()); }

Fragment Fragment::fromRaw(RawWords words)
{
  // This has to come first, because the checks below read word 0.
  if (words.size() < HeaderWords)
    throw cet::exception("Fragment") << "record of " << words.size() << " words is shorter than the "
                                     << HeaderWords << "-word header";
  RawDataType const head = words[0];
  auto const version = (head >> kVersionShift) & low_bits(16);
  if (version != HeaderVersion)
    throw cet::exception("Fragment") << "unknown header version " << version;
  auto const count = head & low_bits(32);
  if (count != words.size())
    throw cet::exception("Fragment") << "header word count " << count << " does not match the record's "
                                     << words.size() << " words";
  auto const metadata_words = (head >> kMetadataShift) & low_bits(8);
  if (HeaderWords + metadata_words > words.size())
    throw cet::exception("Fragment") << "metadata word count " << metadata_words
                                     << " exceeds the record's " << words.size() << " words";
  // The checked words replace the default header as a whole, so every field comes from the record.
  Fragment frag;
  frag.vals_ = std::move(words);
  return frag;
}

} // namespace artdaq
