/*
 * Wraps a schedule's index in a type of its own, so a plain integer becomes one only through a
 * named constructor call; a default-made value equals first(), and schedules compare only for
 * equality.
 */
#ifndef art_Utilities_ScheduleID_h
#define art_Utilities_ScheduleID_h
// Identifies one of the job's schedules; ours runs the first only.

#include <cstddef>

namespace art {
  class ScheduleID {
  public:
    using size_type = std::size_t;
    constexpr ScheduleID() = default;
    constexpr explicit ScheduleID(size_type id) : id_{id} {}
    static constexpr ScheduleID first() { return ScheduleID{0}; }
    constexpr size_type id() const { return id_; }
    friend constexpr bool operator==(ScheduleID a, ScheduleID b) { return a.id_ == b.id_; }
    friend constexpr bool operator!=(ScheduleID a, ScheduleID b) { return a.id_ != b.id_; }

  private:
    size_type id_{0};
  };
}

#endif
