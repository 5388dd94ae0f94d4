/*
 * Keeps the pointer to the fed events, which the caller still owns, and the mismatch count as
 * globals of this library.
 */
#include "ModuleFeed.h"

#include <stdexcept>

namespace quarlen::bench {
namespace {
std::vector<FeedEvent> const* feed = nullptr;
std::size_t mismatch_count = 0;
}  // namespace

void setFeed(std::vector<FeedEvent> const* events) { feed = events; }

FeedEvent const& feedEvent(unsigned long long event_number) {
  if (!feed || feed->empty()) throw std::logic_error("no events to feed");
  // Event numbers start at 1: with 3 events, numbers 1, 3 and 4 take indices 0, 2 and 0.
  return (*feed)[static_cast<std::size_t>((event_number - 1) % feed->size())];
}

void resetMismatches() { mismatch_count = 0; }
void countMismatch() { ++mismatch_count; }
std::size_t mismatches() { return mismatch_count; }

}  // namespace quarlen::bench
