#ifndef ARTSERVICES_TEST_PRIVATE_SERVER_H
#define ARTSERVICES_TEST_PRIVATE_SERVER_H

// A PostgreSQL server of one test program's own, made like the fixture's
// (pg_test_server.sh) in a directory of its own, for tests that stop,
// freeze or reconfigure a server: the fixture's server is shared by tests
// running in parallel and must stay as it is.

#include "ArtServices/test/pg_test_server.h"

#include <string>
#include <vector>

namespace quarlen::pgtest {

class private_server {
public:
  // Starts the server; `name` picks its directory in the build tree.
  explicit private_server(std::string const& name);
  ~private_server();
  private_server(private_server const&) = delete;
  private_server& operator=(private_server const&) = delete;

  settings const& config() const { return settings_; }
  rows admin(std::string const& sql, std::string const& database = {}) const;

  // A clean shutdown (every connection ends) and a start on the same port
  // with the same data; resume() does nothing unless halted.
  void halt();
  void resume();
  // SIGSTOP and SIGCONT to the server and every backend: connections stay
  // established, and new ones are accepted by the kernel, but nothing
  // answers.
  void freeze();
  void thaw();

private:
  void script(char const* action) const;
  std::vector<int> processes() const;

  std::string dir_;
  std::string settings_file_;
  settings settings_;
  std::vector<int> frozen_;
  bool halted_ = false;
};

} // namespace quarlen::pgtest

#endif
