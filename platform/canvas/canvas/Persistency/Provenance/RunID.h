/*
 * Wraps a run number as a comparable value type, ordered by number and zero by default.
 */
#ifndef canvas_Persistency_Provenance_RunID_h
#define canvas_Persistency_Provenance_RunID_h

#include "canvas/Persistency/Provenance/IDNumber.h"

#include <iosfwd>

namespace art {
  class RunID {
  public:
    constexpr RunID() = default;
    /* Explicit, so that a bare integer, such as a subrun or event number, does not silently become
       a run. */
    constexpr explicit RunID(RunNumber_t run) : run_{run} {}
    constexpr RunNumber_t run() const { return run_; }

    friend constexpr bool operator==(RunID a, RunID b) { return a.run_ == b.run_; }
    friend constexpr bool operator!=(RunID a, RunID b) { return !(a == b); }
    friend constexpr bool operator<(RunID a, RunID b) { return a.run_ < b.run_; }

  private:
    RunNumber_t run_{};
  };
  std::ostream& operator<<(std::ostream&, RunID const&);
}

#endif
