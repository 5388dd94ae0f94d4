/*
 * Drives a PostgreSQL server of its own through the shell script, one action per call, and pauses
 * it by signalling its processes directly. Construction starts the server before reading the
 * settings file, as the script writes that file. Halting is tracked by a flag and freezing by the
 * list of stopped processes, so the destructor can undo a freeze before it stops the server.
 */
#include "ArtServices/test/private_server.h"

#include <signal.h>
#include <sys/types.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quarlen::pgtest {

private_server::private_server(std::string const& name)
  : dir_{std::string{QUARLEN_PG_PRIVATE_DIR} + "/" + name}, settings_file_{dir_ + "/settings"}
{
  script("start");
  settings_ = read_settings(settings_file_);
}

private_server::~private_server()
{
  try {
    // A process under SIGSTOP does not act on a shutdown request until it is continued, so thawing
    // comes first.
    thaw();
    script("stop");
  }
  catch (std::exception const&) {
    // Already reported by the script; the directory is removed by the next start.
  }
}

rows private_server::admin(std::string const& sql, std::string const& database) const
{
  return admin_exec_on(settings_, sql, database);
}

void private_server::script(char const* action) const
{
  // Only standard output is discarded; the script's error messages still reach the test log.
  std::string const command = std::string{"bash '"} + QUARLEN_PG_SCRIPT + "' " + action + " '" +
                              dir_ + "' '" + settings_file_ + "' >/dev/null";
  if (std::system(command.c_str()) != 0)
    throw std::runtime_error("pg_test_server.sh " + std::string{action} + " failed for " + dir_);
}

void private_server::halt()
{
  script("halt");
  halted_ = true;
}

void private_server::resume()
{
  if (!halted_)
    return;
  script("resume");
  halted_ = false;
}

// The server's process id, from its pid file, and its children's.
std::vector<int> private_server::processes() const
{
  std::string const command =
    std::string{"bash '"} + QUARLEN_PG_SCRIPT + "' pid '" + dir_ + "' '" + settings_file_ + "'";
  FILE* const out = ::popen(command.c_str(), "r");
  if (out == nullptr)
    throw std::runtime_error("cannot run " + command);
  int server = 0;
  int const got = std::fscanf(out, "%d", &server);
  ::pclose(out);
  if (got != 1 || server <= 0)
    throw std::runtime_error("no server process id in " + dir_);
  std::vector<int> pids{server};
  // Linux lists the main thread's children here, separated by blanks. If the file cannot be read,
  // the result holds the server alone.
  std::ifstream children{"/proc/" + std::to_string(server) + "/task/" + std::to_string(server) +
                         "/children"};
  for (int pid; children >> pid;)
    pids.push_back(pid);
  return pids;
}

void private_server::freeze()
{
  frozen_ = processes();
  // The server is first in the list, so it cannot start further backends while the others are
  // being stopped.
  for (int const pid : frozen_)
    ::kill(pid, SIGSTOP);
}

void private_server::thaw()
{
  // Continues exactly the processes that freeze() recorded; with the list cleared, a second call
  // does nothing.
  for (int const pid : frozen_)
    ::kill(pid, SIGCONT);
  frozen_.clear();
}

} // namespace quarlen::pgtest
