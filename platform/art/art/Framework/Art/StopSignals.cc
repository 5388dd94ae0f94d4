#include "art/Framework/Art/StopSignals.h"

#include "art/Utilities/UnfinishedFiles.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>

namespace art {
  namespace {
    volatile std::sig_atomic_t requested = 0;

    char const* nameOf(int signal) noexcept
    {
      switch (signal) {
      case SIGINT: return "SIGINT";
      case SIGTERM: return "SIGTERM";
      }
      return "a signal";
    }

    // write() of a few constant texts: all a signal handler may do to speak.
    void say(char const* a, char const* b = "", char const* c = "") noexcept
    {
      for (char const* text : {a, b, c}) {
        std::size_t left = std::strlen(text);
        while (left > 0) {
          ssize_t const n = ::write(STDERR_FILENO, text, left);
          if (n <= 0)
            break;
          text += n;
          left -= static_cast<std::size_t>(n);
        }
      }
    }

    extern "C" void onStopSignal(int signal)
    {
      if (requested == 0) {
        // The job goes on: the errno of whatever call the signal came
        // between stays what that call left, whatever write() does here.
        int const savedErrno = errno;
        requested = signal;
        say("art: ", nameOf(signal),
            " received: the job ends after the event in hand (a second signal ends it at once)\n");
        errno = savedErrno;
        return;
      }
      unfinished_files::removeAll();
      say("art: ", nameOf(signal), " received again: the job ends at once, its unfinished outputs removed\n");
      // End by the signal itself, so the parent sees what stopped the job.
      ::signal(signal, SIG_DFL);
      sigset_t set;
      sigemptyset(&set);
      sigaddset(&set, signal);
      sigprocmask(SIG_UNBLOCK, &set, nullptr);
      ::raise(signal);
      ::_exit(128 + signal);
    }
  }

  void installStopSignalHandlers()
  {
    struct sigaction action{};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // Both stop signals wait while the handler runs, so they count in turn.
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
  }

  int stopSignal() noexcept { return requested; }

  int reportStoppedJob(int signal, std::uint64_t events)
  {
    std::cout.flush();
    std::cerr << "art: job stopped by " << nameOf(signal) << " (signal " << signal << ") after " << events
              << " events; every output holds the events processed and is complete\n";
    return 128 + signal;
  }
}
