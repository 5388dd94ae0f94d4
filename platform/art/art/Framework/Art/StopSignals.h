#ifndef art_Framework_Art_StopSignals_h
#define art_Framework_Art_StopSignals_h
// How a job stops on SIGINT and SIGTERM.
//
// The first signal asks the job to stop: the event in hand is finished, the
// open subrun and run are ended and the job ends normally, so every output
// is closed and complete; the job then says so and exits with 128 plus the
// signal number. A second signal ends the job at once: the files still
// being written (art/Utilities/UnfinishedFiles.h) are removed and the
// process ends by that signal. The handler itself only sets a flag,
// writes a line with write() and unlinks files.

#include <cstdint>

namespace art {
  // Installs the handlers of SIGINT and SIGTERM.
  void installStopSignalHandlers();

  // The signal that asked the job to stop, or 0.
  int stopSignal() noexcept;

  // Says on standard error that the job was stopped by `signal` after
  // `events` events, and returns the exit status, 128 + signal.
  int reportStoppedJob(int signal, std::uint64_t events);
}

#endif
