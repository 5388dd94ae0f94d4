/*
 * Wraps an unsigned 64-bit time value that compares as a plain integer, so an unset time sorts
 * before every set one.
 */
#ifndef canvas_Persistency_Provenance_Timestamp_h
#define canvas_Persistency_Provenance_Timestamp_h
// A point in time as one 64-bit value; 0 is "not set".

#include <cstdint>

namespace art {
  class Timestamp {
  public:
    using value_type = std::uint64_t;
    constexpr Timestamp() = default;
    // Not explicit: a bare integer converts implicitly, also as one operand of a comparison.
    // Passing 0 gives the same value as invalidTimestamp().
    constexpr Timestamp(value_type value) : value_{value} {}
    constexpr value_type value() const { return value_; }
    static constexpr Timestamp invalidTimestamp() { return Timestamp{}; }

    friend constexpr bool operator==(Timestamp a, Timestamp b) { return a.value_ == b.value_; }
    friend constexpr bool operator!=(Timestamp a, Timestamp b) { return !(a == b); }
    friend constexpr bool operator<(Timestamp a, Timestamp b) { return a.value_ < b.value_; }

  private:
    value_type value_{};
  };
}

#endif
