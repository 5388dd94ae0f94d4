#ifndef QUARLEN_DATA_V172XFRAGMENT_H
#define QUARLEN_DATA_V172XFRAGMENT_H

// Read-only view of the event record of one CAEN V1720 (12-bit) or V1724
// (14-bit) waveform digitizer, carried in the payload of an artdaq::Fragment:
// a board header of four 32-bit words followed by the 16-bit ADC samples, two
// to a 32-bit word, channel after channel.
//
// The view holds only a reference to the fragment and reads the header afresh
// on every call, so it sees a payload that was resized or rewritten after the
// view was made. Its accessors never throw, never read outside the payload
// and never point past its end; whether the record fits its payload is what
// fastVerify()/defect() tell.

#include "artdaq-core/Data/Fragment.hh"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace kt30 {

class V172xFragment {
public:
  typedef std::uint16_t adc_type;
  typedef std::vector<adc_type> ADCCountVec;

  // The board header as it stands in the payload (bit 0 = least significant
  // bit of its word; the platform ABI allocates bit-fields from bit 0 up).
  struct Header {
    typedef std::uint32_t data_t;
    typedef std::uint8_t channel_mask_t;
    typedef std::uint16_t pattern_t;
    typedef std::uint8_t board_id_t;
    typedef std::uint32_t event_counter_t;
    typedef std::uint32_t trigger_time_tag_t;

    data_t event_size : 28;  // record length in 32-bit words, header included
    data_t unused_1 : 4;

    data_t channel_mask : 8;
    data_t pattern : 16;
    data_t unused_2 : 3;
    data_t board_id : 5;

    data_t event_counter : 24;
    data_t reserved : 8;

    data_t trigger_time_tag : 32;

    static constexpr std::size_t size_words = 4;
  };
  static_assert(sizeof(Header) == Header::size_words * sizeof(Header::data_t),
                "the digitizer header is four 32-bit words");

  // The 32-byte board description that the readout stores as the fragment's
  // metadata (four 64-bit metadata words).
  struct metadata {
    typedef std::uint32_t data_t;

    data_t serial_number;
    char roc_firmware[6];
    char amc_firmware[6];
    std::uint8_t v17xx_model;  // the last two digits of the model: 20 or 24
    std::uint8_t sample_bits;
    std::uint16_t sample_rate_MHz;
    std::uint32_t record_length;  // samples per channel
    std::uint16_t post_trigger;
    std::uint16_t unused[3];

    static constexpr std::size_t size_words = 8;
  };
  static_assert(sizeof(metadata) == metadata::size_words * sizeof(metadata::data_t),
                "the digitizer metadata record is 32 bytes");

  typedef Header::board_id_t board_id_t;
  typedef Header::event_counter_t event_counter_t;

  explicit V172xFragment(artdaq::Fragment const& f) : data_(f) {}

  std::size_t event_size() const { return header_().event_size; }
  board_id_t board_id() const { return header_().board_id; }
  event_counter_t event_counter() const { return header_().event_counter; }
  Header::channel_mask_t channel_mask() const { return header_().channel_mask; }
  Header::trigger_time_tag_t trigger_time_tag() const { return header_().trigger_time_tag; }

  // (event_size - 4) * 2 in unsigned 64-bit arithmetic: an event_size below
  // the header length wraps to a huge count, which fastVerify() rejects.
  std::size_t total_adc_values() const
  {
    return (event_size() - header_size_words()) * adcs_per_word_();
  }

  // The sample range: payload start + 16 bytes to payload start + 4 *
  // event_size bytes. For a record that does not fit its payload (see
  // defect()) both ends are held at the payload's end, so walking the range
  // never reads past it; total_adc_values() still tells what the header claims.
  adc_type const* dataBegin() const { return at_(sizeof(Header)); }
  adc_type const* dataEnd() const
  {
    std::size_t const words = event_size();
    return words < header_size_words() ? dataBegin() : at_(words * sizeof(Header::data_t));
  }

  static constexpr std::size_t header_size_words() { return Header::size_words; }

  // The most samples one record can hold: eight channels, each full of the
  // larger of the sample memories that either board is built with (V1720:
  // 1.25 or 10 MS per channel; V1724: 512 kS or 4 MS; 1 MS = 2^20 samples).
  static constexpr std::uint64_t max_record_samples() { return std::uint64_t{8} * 10 * (1u << 20); }

  // Why the record does not fit its fragment, or nullptr when it is well
  // formed: the payload holds the header, event_size is at least the header
  // length and the 4 * event_size bytes it claims lie inside the payload.
  char const* defect() const
  {
    if (data_.dataSizeBytes() < sizeof(Header)) {
      return "the payload is shorter than the four-word digitizer header";
    }
    std::size_t const words = event_size();
    if (words < header_size_words()) {
      return "event_size is smaller than the four-word digitizer header";
    }
    if (words * sizeof(Header::data_t) > data_.dataSizeBytes()) {
      return "event_size reaches past the end of the payload";
    }
    return nullptr;
  }
  bool fastVerify() const { return defect() == nullptr; }

private:
  static constexpr std::size_t adcs_per_word_()
  {
    return sizeof(Header::data_t) / sizeof(adc_type);
  }

  unsigned char const* payload_() const
  {
    return reinterpret_cast<unsigned char const*>(data_.dataBegin());
  }

  // The sample at byte `offset` of the payload, or the payload's end when the
  // offset lies beyond it.
  adc_type const* at_(std::size_t offset) const
  {
    std::size_t const avail = data_.dataSizeBytes();
    return reinterpret_cast<adc_type const*>(payload_() + (offset < avail ? offset : avail));
  }

  // A copy of the header words; a payload too short to hold them reads as if
  // the missing bytes were zero rather than reading past its end.
  Header header_() const
  {
    Header h;
    std::memset(&h, 0, sizeof h);
    std::size_t const avail = data_.dataSizeBytes();
    std::memcpy(&h, payload_(), avail < sizeof h ? avail : sizeof h);
    return h;
  }

  artdaq::Fragment const& data_;
};

// The samples a decoder fills in a fragment rebuilt from a stored digitizer
// header: enlarges the payload to the whole record the header describes,
// (event_size + 1) / 2 64-bit words with the words already there kept, and
// returns the range from behind the header to 4 * event_size bytes. The
// header must give at least its own four words.
struct RecordSamples {
  V172xFragment::adc_type* begin;
  V172xFragment::adc_type* end;
};

inline RecordSamples enlargeToRecord(artdaq::Fragment& f)
{
  std::size_t const event_size = V172xFragment(f).event_size();
  // The samples are written by the caller: only the header's words are kept
  // and the four bytes after an odd record cleared, so that the payload is
  // written once and the same whatever the memory held.
  f.resizeForOverwrite((event_size + 1) / 2);
  auto* const payload = reinterpret_cast<unsigned char*>(f.dataBegin());
  if (event_size % 2 != 0) std::memset(payload + event_size * sizeof(V172xFragment::Header::data_t), 0, 4);
  return {reinterpret_cast<V172xFragment::adc_type*>(payload + sizeof(V172xFragment::Header)),
          reinterpret_cast<V172xFragment::adc_type*>(payload + event_size * sizeof(V172xFragment::Header::data_t))};
}

// Why the record of `event_size` 32-bit words (at least four) that a stored
// digitizer header claims cannot be filled from a code of bit_count bits that
// holds at most `capacity` samples (nullopt: a code that spends no bits on a
// sample, so that only the board's sample memory bounds the record); empty
// when it can. A decompressor asks this of the stored header before it
// rebuilds the fragment, so that a product of a few hundred bytes cannot make
// it allocate the gigabyte that an event_size near 2^28 claims, and so that
// the fragment is then made at once with the room its record takes.
inline std::string recordClaimFault(std::size_t event_size, std::uint64_t bit_count,
                                    std::optional<std::uint64_t> capacity)
{
  std::uint64_t const claimed = (std::uint64_t{event_size} - V172xFragment::header_size_words()) *
                                (sizeof(V172xFragment::Header::data_t) / sizeof(V172xFragment::adc_type));
  std::uint64_t const bound = capacity ? *capacity : V172xFragment::max_record_samples();
  if (claimed <= bound) {
    return {};
  }
  std::string const claim = "its stored header claims event_size " + std::to_string(event_size) + " words, " +
                            std::to_string(claimed) + " samples, more than ";
  if (capacity) {
    return claim + "the " + std::to_string(bound) + " samples that its " + std::to_string(bit_count) +
           " code bits can hold";
  }
  return claim + "the " + std::to_string(bound) + " samples that a digitizer record can hold (its code of " +
         std::to_string(bit_count) + " bits spends no bits on a sample)";
}

}  // namespace kt30

#endif
