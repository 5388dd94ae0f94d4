/*
 * Maps each Transition to a string literal, so the returned pointer stays valid for the whole
 * program and is not to be freed.
 */
#include "art/Framework/Services/Registry/ActivityRegistry.h"

char const* art::to_string(Transition t)
{
  switch (t) {
  case Transition::Construction: return "construction";
  case Transition::BeginJob: return "beginJob";
  case Transition::EndJob: return "endJob";
  case Transition::BeginRun: return "beginRun";
  case Transition::EndRun: return "endRun";
  case Transition::BeginSubRun: return "beginSubRun";
  case Transition::EndSubRun: return "endSubRun";
  case Transition::Event: return "event";
  }
  // Reached only by a value outside the enumerators.
  return "unknown transition";
}
