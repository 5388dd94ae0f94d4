/*
 * Pairs a run with a subrun number, since the number alone does not tell subruns of different runs
 * apart. EventID builds on its comparisons, so a change of order here also reorders events.
 */
#ifndef canvas_Persistency_Provenance_SubRunID_h
#define canvas_Persistency_Provenance_SubRunID_h

#include "canvas/Persistency/Provenance/RunID.h"

namespace art {
  class SubRunID {
  public:
    constexpr SubRunID() = default;
    constexpr SubRunID(RunNumber_t run, SubRunNumber_t subRun) : run_{run}, subRun_{subRun} {}
    constexpr RunID runID() const { return run_; }
    constexpr RunNumber_t run() const { return run_.run(); }
    constexpr SubRunNumber_t subRun() const { return subRun_; }

    friend constexpr bool operator==(SubRunID const& a, SubRunID const& b)
    {
      return a.run_ == b.run_ && a.subRun_ == b.subRun_;
    }
    friend constexpr bool operator!=(SubRunID const& a, SubRunID const& b) { return !(a == b); }
    friend constexpr bool operator<(SubRunID const& a, SubRunID const& b)
    {
      /* The run decides first, and subrun numbers matter only when the runs are equal: (1, 9)
         sorts before (2, 0). */
      return a.run_ < b.run_ || (a.run_ == b.run_ && a.subRun_ < b.subRun_);
    }

  private:
    RunID run_{};
    SubRunNumber_t subRun_{};
  };
  std::ostream& operator<<(std::ostream&, SubRunID const&);
}

#endif
