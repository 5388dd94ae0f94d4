// The answer watch against real sockets, where the descriptor it was given
// is closed by its owner and the number given to another socket while the
// watch runs, as libpq closes the descriptor of a connection that failed.

#include "ArtServices/kt30db_answer_watch.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace {

struct socket_pair {
  int ends[2] = {-1, -1};
  socket_pair()
  {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
      throw std::runtime_error("socketpair failed");
  }
  ~socket_pair()
  {
    for (int const end : ends)
      if (end >= 0)
        ::close(end);
  }
  socket_pair(socket_pair const&) = delete;
  socket_pair& operator=(socket_pair const&) = delete;
};

// Waits until the end has data or the end of its stream; the minute is a
// guard against a hang, not a measure.
bool readable(int end)
{
  pollfd p{end, POLLIN, 0};
  return ::poll(&p, 1, 60000) == 1;
}

// One byte sent at `from` arrives at `to`.
bool carries(int from, int to)
{
  char const out = 'x';
  char in = 0;
  return ::send(from, &out, 1, MSG_NOSIGNAL) == 1 && ::recv(to, &in, 1, 0) == 1 && in == out;
}

TEST(AnswerWatch, ShutsDownTheSocketItWasGivenNotTheNumbersNextOwner)
{
  socket_pair watched;
  int const number = watched.ends[0];
  kt30::db::answer_watch watch{number, std::chrono::milliseconds{50}};

  // The owner closes its descriptor, and the number comes to name another
  // socket.
  ::close(number);
  watched.ends[0] = -1;
  socket_pair other;
  ASSERT_EQ(::dup2(other.ends[0], number), number);

  // The watched socket's peer sees its end once the limit has passed: the
  // watch shut down the socket it was given, which it still holds ...
  ASSERT_TRUE(readable(watched.ends[1]));
  char byte = 0;
  EXPECT_EQ(::recv(watched.ends[1], &byte, 1, 0), 0);
  EXPECT_TRUE(watch.stop());
  // ... and the socket that has the number now works both ways.
  EXPECT_TRUE(carries(other.ends[1], number));
  EXPECT_TRUE(carries(number, other.ends[1]));
  ::close(number);
}

} // namespace
