/*
 * Prints ids by nesting: an event prints its subrun first and a subrun its run, giving "run: 4
 * subRun: 5 event: 6".
 */
#include "canvas/Persistency/Provenance/EventID.h"

#include <ostream>

namespace art {
  std::ostream& operator<<(std::ostream& os, RunID const& id)
  {
    return os << "run: " << id.run();
  }

  std::ostream& operator<<(std::ostream& os, SubRunID const& id)
  {
    return os << id.runID() << " subRun: " << id.subRun();
  }

  std::ostream& operator<<(std::ostream& os, EventID const& id)
  {
    return os << id.subRunID() << " event: " << id.event();
  }
}
