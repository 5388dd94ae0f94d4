/*
 * Reads the fixture's settings file and runs SQL on the server it describes. The parsed settings
 * are kept once for the whole program, and the SQL helpers turn them into a connection string and
 * open a fresh connection per call, so no session state passes from one call to the next. The
 * scratch helpers prepare a database or role as the administrator and return a copy of the
 * settings with one field changed. Names are pasted into SQL unquoted, so they must be plain
 * lower-case identifiers.
 */
#include "ArtServices/test/pg_test_server.h"

#include <pqxx/connection>
#include <pqxx/nontransaction>
#include <pqxx/result>

#include <chrono>
#include <fstream>
#include <map>
#include <stdexcept>
#include <thread>

namespace quarlen::pgtest {

settings read_settings(std::string const& path)
{
  std::ifstream in{path};
  if (!in)
    throw std::runtime_error("the test PostgreSQL server is not running: no settings file " +
                             path + " (the CTest fixture \"postgres\" writes it)");
  std::map<std::string, std::string> values;
  std::string line;
  while (std::getline(in, line)) {
    // Splits at the first '=' only, so a value may itself contain one: "a=b=c" gives key "a" and
    // value "b=c". Lines without '=' are skipped, and a repeated key keeps its last value.
    auto const eq = line.find('=');
    if (eq != std::string::npos)
      values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  auto const value = [&](char const* key) {
    auto const found = values.find(key);
    if (found == values.end() || found->second.empty())
      throw std::runtime_error("the settings file " + path + " has no \"" + key + "\"");
    return found->second;
  };
  // The values follow the order of the fields in settings. All of them are strings, so the
  // compiler would not notice two that were swapped.
  return settings{value("host"),           value("port"),
                  value("database"),       value("user"),
                  value("password"),       value("admin_user"),
                  value("admin_password"), value("admin_database"),
                  value("scratch_group")};
}

namespace {

std::string quoted(std::string const& value)
{
  // Quotes are added even around an empty value, because libpq would otherwise take the next word
  // as the value. Backslash and quote get a backslash in front: a'b becomes 'a\'b'.
  std::string text = "'";
  for (char const ch : value) {
    if (ch == '\\' || ch == '\'')
      text += '\\';
    text += ch;
  }
  return text + "'";
}

rows run(std::string const& conninfo, std::string const& sql)
{
  pqxx::connection c{conninfo};
  // PostgreSQL refuses CREATE DATABASE and DROP DATABASE inside a transaction block, so no block
  // is opened here.
  pqxx::nontransaction n{c};
  rows out;
  for (auto const& row : n.exec(sql)) {
    out.emplace_back();
    for (auto const& field : row)
      out.back().emplace_back(field.c_str());
  }
  return out;
}

} // namespace

settings const& server()
{
  // If reading throws, the static stays uninitialised and the next call tries again.
  static settings const s = read_settings(QUARLEN_PG_SETTINGS_FILE);
  return s;
}

std::string connection_string(std::string const& host, std::string const& port,
                              std::string const& user, std::string const& password,
                              std::string const& database)
{
  return "host=" + quoted(host) + " port=" + quoted(port) + " user=" + quoted(user) +
         " password=" + quoted(password) + " dbname=" + quoted(database);
}

rows admin_exec(std::string const& sql, std::string const& database)
{
  return admin_exec_on(server(), sql, database);
}

rows admin_exec_on(settings const& s, std::string const& sql, std::string const& database)
{
  return run(connection_string(s.host, s.port, s.admin_user, s.admin_password,
                               database.empty() ? s.database : database),
             sql);
}

rows test_exec(std::string const& sql, std::string const& database)
{
  auto const& s = server();
  return run(connection_string(s.host, s.port, s.user, s.password,
                               database.empty() ? s.database : database),
             sql);
}

settings scratch_database(std::string const& name)
{
  auto const& s = server();
  // Runs from the administrator's database, since a session cannot drop the database it is
  // connected to. Dropping and creating are separate calls because several statements sent as one
  // string share an implicit transaction.
  admin_exec("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)", s.admin_database);
  admin_exec("CREATE DATABASE " + name + " OWNER " + s.user, s.admin_database);
  // A schema belongs to the database of the session that creates it, hence the connection to the
  // new one.
  admin_exec("CREATE SCHEMA calib AUTHORIZATION " + s.user, name);
  settings copy = s;
  copy.database = name;
  return copy;
}

settings scratch_role(std::string const& name, int connection_limit)
{
  auto const& s = server();
  // DROP ROLE fails while the role still owns objects or holds privileges, so DROP OWNED clears
  // those first, in the test database. DROP OWNED has no IF EXISTS form, which is why the block
  // looks the role up.
  admin_exec("DO $$ BEGIN IF EXISTS (SELECT FROM pg_roles WHERE rolname = '" + name +
             "') THEN EXECUTE 'DROP OWNED BY " + name + " CASCADE'; EXECUTE 'DROP ROLE " +
             name + "'; END IF; END $$");
  // Membership of the group gives the privileges; a GRANT here would update
  // the database's and the schema's shared rows while other tests do the same.
  admin_exec("CREATE ROLE " + name + " LOGIN CONNECTION LIMIT " +
             std::to_string(connection_limit) + " PASSWORD '" + s.password + "' IN ROLE " +
             s.scratch_group);
  settings copy = s;
  copy.user = name;
  return copy;
}

int connections_of(std::string const& user, int expected)
{
  auto const& s = server();
  pqxx::connection c{connection_string(s.host, s.port, s.admin_user, s.admin_password,
                                       s.admin_database)};
  auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    // Each poll uses a new nontransaction, because inside one transaction block PostgreSQL may
    // keep answering from the same activity snapshot.
    pqxx::nontransaction n{c};
    int const count =
      n.exec("SELECT count(*) FROM pg_stat_activity WHERE usename = " + n.quote(user))[0][0]
        .as<int>();
    // On timeout the last count is returned instead of an exception, so the caller's comparison
    // fails and shows the real number.
    if (count == expected || std::chrono::steady_clock::now() > deadline)
      return count;
    n.abort();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string dbinterface_config(settings const& s, bool verbose)
{
  return "hostname: \"" + s.host + "\" port: \"" + s.port + "\" database: \"" + s.database +
         "\" user: \"" + s.user + "\" password: \"" + s.password + "\" verbose: " +
         (verbose ? "true" : "false");
}

} // namespace quarlen::pgtest
