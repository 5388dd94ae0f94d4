/*
 * Keeps a deadline on a second thread and shuts the socket down if it passes. renew() moves the
 * deadline and stop() ends the thread; both change state under the mutex, then wake the thread to
 * look again.
 */
#include "ArtServices/kt30db_answer_watch.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace kt30::db {

answer_watch::answer_watch(int socket, std::chrono::milliseconds limit)
  : limit_{limit}, deadline_{clock::now() + limit}
{
  if (socket < 0) {
    done_ = true;
    return;
  }
  // Shutting down a duplicate shuts down the socket itself, and the
  // duplicate's number stays the watch's whatever libpq closes meanwhile.
  socket_ = ::fcntl(socket, F_DUPFD_CLOEXEC, 0);
  if (socket_ < 0)
    throw std::system_error{errno, std::generic_category(),
                            "cannot watch the connection's socket"};
  auto const watch = [this, socket = socket_] {
    std::unique_lock<std::mutex> lock{mutex_};
    for (;;) {
      auto const deadline = deadline_;
      // A renewal makes the copied deadline differ, so the wait ends and the loop restarts with
      // the new one; false means it passed unchanged.
      if (changed_.wait_until(lock, deadline, [&] { return done_ || deadline_ != deadline; })) {
        if (done_)
          return;
        continue; // renewed
      }
      // Wakes the waiting libpq call.
      ::shutdown(socket, SHUT_RDWR);
      fired_ = true;
      return;
    }
  };
  // No destructor runs when the constructor throws, so a failed thread start closes the duplicate
  // here.
  try {
    watcher_ = std::thread{watch};
  }
  catch (std::system_error const&) {
    ::close(socket_);
    throw;
  }
}

answer_watch::~answer_watch()
{
  stop();
}

void answer_watch::renew()
{
  {
    std::lock_guard<std::mutex> const lock{mutex_};
    deadline_ = clock::now() + limit_;
  }
  changed_.notify_all();
}

bool answer_watch::stop()
{
  {
    std::lock_guard<std::mutex> const lock{mutex_};
    done_ = true;
  }
  changed_.notify_all();
  // After the join, fired_ cannot change and the thread no longer needs the descriptor; a second
  // call skips both steps and returns the same answer.
  if (watcher_.joinable())
    watcher_.join();
  if (socket_ >= 0) {
    ::close(socket_);
    socket_ = -1;
  }
  return fired_;
}

} // namespace kt30::db
