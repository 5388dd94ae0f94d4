/*
 * Replaces usleep for the test program, recording each pause before the hook runs, so a throwing
 * hook skips the sleep but not the record.
 */
#include "ArtServices/test/pause_recorder.h"

#include <dlfcn.h>
#include <unistd.h>

namespace quarlen::pgtest {
std::vector<useconds_t> pause_recorder::pauses;
std::function<void(std::size_t)> pause_recorder::on_pause;
} // namespace quarlen::pgtest

extern "C" int usleep(useconds_t us)
{
  using quarlen::pgtest::pause_recorder;
  pause_recorder::pauses.push_back(us);
  if (pause_recorder::on_pause)
    pause_recorder::on_pause(pause_recorder::pauses.size());
  using usleep_fn = int (*)(useconds_t);
  // RTLD_NEXT looks past this definition, which would otherwise call itself.
  static auto const real = reinterpret_cast<usleep_fn>(dlsym(RTLD_NEXT, "usleep"));
  return real(us);
}
