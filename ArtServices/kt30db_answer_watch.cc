#include "ArtServices/kt30db_answer_watch.h"

#include <sys/socket.h>

namespace kt30::db {

answer_watch::answer_watch(int socket, std::chrono::milliseconds limit)
  : limit_{limit}, deadline_{clock::now() + limit}
{
  if (socket < 0) {
    done_ = true;
    return;
  }
  watcher_ = std::thread{[this, socket] {
    std::unique_lock<std::mutex> lock{mutex_};
    for (;;) {
      auto const deadline = deadline_;
      if (changed_.wait_until(lock, deadline, [&] { return done_ || deadline_ != deadline; })) {
        if (done_)
          return;
        continue; // renewed
      }
      // Wakes the waiting libpq call; the descriptor itself stays libpq's.
      ::shutdown(socket, SHUT_RDWR);
      fired_ = true;
      return;
    }
  }};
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
  if (watcher_.joinable())
    watcher_.join();
  return fired_;
}

} // namespace kt30::db
