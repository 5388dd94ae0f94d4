#ifndef QUARLEN_DATA_V1495FRAGMENT_H
#define QUARLEN_DATA_V1495FRAGMENT_H

// Read-only view of the trigger record of a CAEN V1495 trigger board: thirteen
// 32-bit words at the start of an artdaq::Fragment's payload (behind its
// metadata, if any). The view keeps only a reference and reads the payload at
// every call. A payload shorter than the record reads as if the missing bytes
// were zero; fastVerify() tells whether the whole record is there.

#include "artdaq-core/Data/Fragment.hh"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kt30 {

class V1495Fragment {
public:
  typedef std::uint16_t run_number_t;
  typedef std::uint16_t trigger_id_t;
  typedef std::uint32_t count_t;
  typedef std::uint32_t register_t;
  typedef std::uint64_t trigger_pattern_t;

  enum trigger_types : std::uint32_t {
    tpc_high = 1,
    laser = 2,
    external = 3,
    pulser = 4,
    random = 5,
    tpc_low = 6,
    tpc = 7,
    veto_ls = 8,
    veto_cw = 9
  };

  // The trigger record (bit 0 = least significant bit of its word).
  struct POD {
    std::uint32_t length : 8;
    std::uint32_t fw_type : 8;
    std::uint32_t run_number : 16;

    std::uint32_t trigger_id : 16;
    std::uint32_t status_register : 16;

    std::uint32_t trigger_mask : 16;
    std::uint32_t majority_setup : 16;

    std::uint32_t gps_coarse_s : 24;
    std::uint32_t board_id : 8;

    std::uint32_t gps_fine_20ns;
    std::uint32_t gps_pps_20ns;

    std::uint32_t tpc_trigger_pattern_low;

    std::uint32_t tpc_trigger_pattern_high : 8;
    std::uint32_t tpc_he_events_prescale : 8;
    std::uint32_t tpc_digital_sum : 16;

    std::uint32_t trigger_counter;

    std::uint32_t unused : 8;
    std::uint32_t zero6 : 24;

    std::uint32_t total_inhibit_time_us;
    std::uint32_t incremental_inhibit_time_100ns;
    std::uint32_t live_time_100ns;
  };
  static_assert(sizeof(POD) == 13 * sizeof(std::uint32_t), "the trigger record is thirteen 32-bit words");

  explicit V1495Fragment(artdaq::Fragment const& f) : data_(f) {}

  static constexpr std::size_t pod_size() { return sizeof(POD); }

  count_t trigger_counter() const { return pod_().trigger_counter; }
  run_number_t run_number() const { return pod_().run_number; }
  trigger_id_t trigger_ordinal() const { return pod_().trigger_id; }
  int board_id() const { return pod_().board_id; }
  count_t gps_coarse_s() const { return pod_().gps_coarse_s; }
  count_t gps_fine_20ns() const { return pod_().gps_fine_20ns; }
  count_t live_time_100ns() const { return pod_().live_time_100ns; }

  // The 40-bit TPC trigger pattern: low word, then the high 8 bits above it.
  trigger_pattern_t trigger_pattern() const
  {
    POD const p = pod_();
    return trigger_pattern_t{p.tpc_trigger_pattern_high} << 32 | p.tpc_trigger_pattern_low;
  }

  // Whether the payload holds the whole record.
  bool fast_verify() const { return data_.dataSizeBytes() >= pod_size(); }

private:
  POD pod_() const
  {
    POD p;
    std::memset(&p, 0, sizeof p);
    std::size_t const avail = data_.dataSizeBytes();
    std::memcpy(&p, data_.dataBegin(), avail < sizeof p ? avail : sizeof p);
    return p;
  }

  artdaq::Fragment const& data_;
};

}  // namespace kt30

#endif
