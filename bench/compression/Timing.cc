/*
 * Times a pass by repeating it within trials and keeping the lowest average, which dampens
 * disturbance from other work on the machine.
 */
#include "Timing.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace quarlen::bench {

double bestSecondsPerPass(std::function<void()> const& pass, TimingPolicy const& policy) {
  using clock = std::chrono::steady_clock;
  auto const seconds_since = [](clock::time_point t) { return std::chrono::duration<double>(clock::now() - t).count(); };

  auto const start = clock::now();
  double best = std::numeric_limits<double>::infinity();
  // At least one trial runs even if trials is zero or negative, so the result is never left at
  // infinity.
  for (int trial = 0; trial < std::max(1, policy.trials); ++trial) {
    if (trial > 0 && seconds_since(start) >= policy.budget_seconds) break;
    auto const trial_start = clock::now();
    long passes = 0;
    double elapsed = 0;
    do {
      pass();
      ++passes;
      elapsed = seconds_since(trial_start);
    } while (elapsed < policy.min_seconds);
    // Three passes in 0.24 s count as 0.08 s each.
    best = std::min(best, elapsed / static_cast<double>(passes));
  }
  return best;
}

}  // namespace quarlen::bench
