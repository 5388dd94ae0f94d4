#ifndef ARTSERVICES_TEST_PG_TEST_SERVER_H
#define ARTSERVICES_TEST_PG_TEST_SERVER_H

// Access to the private PostgreSQL server of the CTest fixture "postgres"
// for tests (see README.md beside this file). Every function throws
// std::runtime_error when the fixture's settings file is missing or
// incomplete, so a test run without the server fails instead of skipping.

#include <string>
#include <vector>

namespace quarlen::pgtest {

struct settings {
  std::string host;
  std::string port;
  std::string database;
  std::string user;
  std::string password;
  std::string admin_user;
  std::string admin_password;
  std::string admin_database;
  std::string scratch_group; // role whose members may use the test database
};

using rows = std::vector<std::vector<std::string>>;

// The settings the fixture wrote for this build tree, read once.
settings const& server();

// The settings in a file that pg_test_server.sh wrote.
settings read_settings(std::string const& path);

// A libpq connection string in key='value' form.
std::string connection_string(std::string const& host, std::string const& port,
                              std::string const& user, std::string const& password,
                              std::string const& database);

// Runs sql outside a transaction block and returns its rows as text (NULL as
// the empty text): as the administrator, or as the test role. An empty
// database means the test database.
rows admin_exec(std::string const& sql, std::string const& database = {});
rows test_exec(std::string const& sql, std::string const& database = {});
// admin_exec on the server that `s` names.
rows admin_exec_on(settings const& s, std::string const& sql, std::string const& database = {});

// Creates the database `name` afresh (dropping an old one and its
// connections), owned by the test role, with an empty schema "calib" owned by
// that role. Returns the server's settings with `database` set to it. Tests
// that write calib.compression_symtables use one of their own so that they
// can run in parallel.
settings scratch_database(std::string const& name);

// Creates (or re-creates) a login role with the test role's password that
// may use the test database and its schema "calib" as a member of
// `scratch_group`, so that tests in parallel make roles without touching
// shared privileges; connection_limit -1 means unlimited. Returns the settings with `user` set to it.
settings scratch_role(std::string const& name, int connection_limit = -1);

// The number of server connections that `user` holds, once it equals
// `expected` or after five seconds: a backend leaves pg_stat_activity a
// moment after its client has closed the connection.
int connections_of(std::string const& user, int expected);

// A FHiCL table body for the DBInterface service with these settings, e.g.
// "services: { DBInterface: { " + dbinterface_config(s) + " } }".
std::string dbinterface_config(settings const& s, bool verbose = false);

} // namespace quarlen::pgtest

#endif
