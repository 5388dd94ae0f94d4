// Single-thread wall-clock timing of one pass over the coded records.
#pragma once

#include <functional>

namespace quarlen::bench {

struct TimingPolicy {
  double min_seconds = 0.2;    // one trial repeats the pass until this much time has gone
  int trials = 3;              // the best trial counts
  double budget_seconds = 1.0; // no further trial starts once this much time has gone
};

// Seconds of the fastest pass: each trial runs `pass` until min_seconds have
// elapsed and divides by the passes run; trials stop at `trials` or when the
// budget is spent, whichever comes first (a slow codec gets one trial).
double bestSecondsPerPass(std::function<void()> const& pass, TimingPolicy const& policy);

}  // namespace quarlen::bench
