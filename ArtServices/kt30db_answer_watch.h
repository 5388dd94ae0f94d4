#ifndef ARTSERVICES_KT30DB_ANSWER_WATCH_H
#define ARTSERVICES_KT30DB_ANSWER_WATCH_H

// Bounds the wait for a server's answer. libpq waits for an answer without
// any limit, and the server's own statement timeout cannot help when the
// server process has stopped: a watch shuts the connection's socket down
// once its limit has passed with no renewal, so that the blocked libpq call
// returns with a broken connection instead of hanging the job. The watch
// runs on a thread of its own that only waits and, at most once, shuts the
// socket down; it never touches libpq. It holds a descriptor of its own for
// the socket: libpq closes its descriptor when a connection fails, and the
// number may name another file of the process before the watch ends.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace kt30::db {

class answer_watch {
public:
  // Watches `socket` (nothing to watch when it is negative) for `limit`.
  // Fails with std::system_error when the process has no descriptor left.
  answer_watch(int socket, std::chrono::milliseconds limit);
  ~answer_watch();
  answer_watch(answer_watch const&) = delete;
  answer_watch& operator=(answer_watch const&) = delete;

  // Gives the next wait the whole limit again: each exchange with the
  // server (begin, statement, commit, rollback) has its own.
  void renew();
  // Ends the watch; true when the limit passed and the socket was shut down.
  bool stop();

private:
  using clock = std::chrono::steady_clock;

  std::chrono::milliseconds const limit_;
  std::mutex mutex_;
  std::condition_variable changed_;
  clock::time_point deadline_;
  bool done_ = false;
  bool fired_ = false;
  int socket_ = -1; // the watch's own descriptor, closed once it has ended
  std::thread watcher_;
};

} // namespace kt30::db

#endif
