#ifndef ARTSERVICES_TEST_PAUSE_RECORDER_H
#define ARTSERVICES_TEST_PAUSE_RECORDER_H

// Records the client's retry pauses. A test program that compiles
// pause_recorder.cc gets its own usleep in place of the C library's: every
// call is recorded, then handed to the hook (with the pause's number,
// counting from 1), then slept through the real function. A hook may change
// the server's state between attempts, or throw to end a retry loop early.

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <vector>

namespace quarlen::pgtest {

struct pause_recorder {
  static std::vector<useconds_t> pauses;
  static std::function<void(std::size_t)> on_pause;

  static void reset()
  {
    pauses.clear();
    on_pause = nullptr;
  }
  // 100000, 200000, ... n tenths of a second in microseconds.
  static std::vector<useconds_t> tenths(int n)
  {
    std::vector<useconds_t> out;
    for (int i = 1; i <= n; ++i)
      out.push_back(static_cast<useconds_t>(i) * 100000u);
    return out;
  }
};

} // namespace quarlen::pgtest

#endif
