// The events a module measurement runs through its job, shared between the
// benchmark and the job's feeding and comparing modules (which the framework
// loads into the same process): a library of its own, so that all of them
// see one copy.
#pragma once

#include "artdaq-core/Data/Fragment.hh"

#include <cstddef>
#include <vector>

namespace quarlen::bench {

using FeedEvent = std::vector<artdaq::Fragment>;

// The events to feed, in order; the job's event n takes event (n - 1) modulo
// their number. Set before a job starts, kept until it ends.
void setFeed(std::vector<FeedEvent> const* events);
FeedEvent const& feedEvent(unsigned long long event_number);

// Fragments that came back different from the ones fed, since the last reset.
void resetMismatches();
void countMismatch();
std::size_t mismatches();

}  // namespace quarlen::bench
