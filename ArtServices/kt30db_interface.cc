/*
 * Builds SQL text for run-based lookups and inserts, runs it, and turns database errors into the
 * client's own exceptions. The lookups and the insert check names, quote values through the read
 * connection, and then hand the finished text to query. That method picks a connection, holds one
 * work object per attempt, and retries after a broken connection. Lookups pass autocommit false,
 * and only the insert commits. The retry count lives in the client, so it carries over from one
 * call to the next until a query succeeds.
 */
#include "ArtServices/kt30db_interface.h"

#include "messagefacility/MessageLogger/MessageLogger.h"

#include <pqxx/except>
#include <pqxx/result>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <type_traits>

namespace kt30::db {

std::mutex interface::work::mutex_;

namespace {

// libpq's key='value' form: backslash and single quote escaped, so that a
// value can hold blanks and quotes and cannot add settings of its own.
void append_setting(std::string& text, char const* key, std::string const& value)
{
  if (!text.empty())
    text += ' ';
  text += key;
  text += " = '";
  for (char const ch : value) {
    if (ch == '\\' || ch == '\'')
      text += '\\';
    text += ch;
  }
  text += '\'';
}

// For host db, port 5432, user u, an empty password and database d this gives host = 'db' port =
// '5432' user = 'u' dbname = 'd'.
std::string connection_string(std::string const& host, std::string const& port,
                              std::string const& user, std::string const& pwd,
                              std::string const& db)
{
  // libpq takes the settings as a C string, so a NUL would cut off everything after it. The
  // std::runtime_error thrown here reaches the interface constructor, which rethrows it as
  // cet::exception.
  for (auto const* value : {&host, &port, &user, &pwd, &db})
    if (value->find('\0') != std::string::npos)
      throw std::runtime_error("a connection setting contains a NUL character");
  std::string text;
  append_setting(text, "host", host);
  append_setting(text, "port", port);
  append_setting(text, "user", user);
  if (!pwd.empty())
    append_setting(text, "password", pwd);
  append_setting(text, "dbname", db);
  return text;
}

void close(interface::connection& c)
{
  // Deactivation is what keeps the lazy connection reusable: the next
  // transaction opens it again.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  c.deactivate();
#pragma GCC diagnostic pop
}

bool is_identifier_start(char ch)
{
  // The cast matters: std::isalpha is undefined for negative values, which a plain char holding a
  // non-ASCII byte can have.
  return std::isalpha(static_cast<unsigned char>(ch)) || ch == '_';
}

bool is_identifier_char(char ch)
{
  return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '$';
}

// An unquoted SQL name, optionally qualified by a schema: "t", "calib.t".
bool is_sql_name(std::string const& name)
{
  // Only the first dot splits the name. "a.b.c" becomes "a" and "b.c", and the second part fails
  // because a dot is no identifier character; ".t" fails on its empty first part.
  auto const dot = name.find('.');
  auto const is_part = [](std::string const& part) {
    return !part.empty() && is_identifier_start(part.front()) &&
           std::all_of(part.begin(), part.end(), is_identifier_char);
  };
  if (dot == std::string::npos)
    return is_part(name);
  return is_part(name.substr(0, dot)) && is_part(name.substr(dot + 1));
}

// Table and column names cannot be sent as quoted literals the way values are, so they must pass
// this check before they are joined into a statement.
void require_sql_name(std::string const& name, char const* category, char const* what)
{
  if (!is_sql_name(name))
    throw cet::exception(category) << what << " \"" << name
                                   << "\" is not a plain or schema-qualified SQL name";
}

} // namespace

interface::work::work(connection& c) : w_{c}, lk_{mutex_} {}

result interface::work::exec(std::string const& q)
{
  // The result copies the rows out as text, so it stays valid after the transaction has ended.
  return result{w_.exec(q, std::string{})};
}

void interface::work::commit()
{
  w_.commit();
}

interface::interface(std::string const& host, std::string const& port, std::string const& db,
                     std::string const& user, std::string const& pwd,
                     std::string const& write_host, std::string const& write_port, bool verbose)
  : verbose_{verbose}, current_run_{-1}, timeout_{0}
{
  // Both connections are lazy, so an unreachable server shows up at first use and not here. What
  // this handler does meet is, for instance, a setting refused by connection_string.
  try {
    c_ = std::make_unique<connection>(connection_string(host, port, user, pwd, db));
    if (!write_host.empty())
      write_c_ =
        std::make_unique<connection>(connection_string(write_host, write_port, user, pwd, db));
  }
  catch (std::runtime_error const& e) {
    throw cet::exception("dbi::dbi") << "can not connect: " << e.what();
  }
}

std::unique_ptr<interface::work> interface::transaction(connection& c)
{
  return std::make_unique<work>(c);
}

std::unique_ptr<interface::work> interface::transaction()
{
  return transaction(*c_);
}

// Each attempt lives entirely inside the try block. When it fails, the work object is destroyed
// before a handler runs, so the lock is free and the transaction is over by the time the
// connection is closed and the thread sleeps.
result interface::query(std::string const& q, bool autocommit)
{
  connection& c = (write_c_ && autocommit) ? *write_c_ : *c_;
  try {
    auto const w = transaction(c);
    if (verbose_)
      mf::LogInfo("dbi::query") << q;
    result r = w->exec(q);
    if (autocommit)
      w->commit();
    // Success restores the full number of retries for the next break.
    timeout_ = 0;
    return r;
  }
  catch (pqxx::broken_connection const& e) {
    // The count goes from 0 to 6, with pauses of 0.1 to 0.6 seconds, 2.1 seconds in all. The
    // seventh failure in a row finds 6 and throws; the count then stays at 6, so the next call
    // gets a single attempt until one succeeds.
    if (timeout_ > 5)
      throw cet::exception("dbi::query") << "broken connection: " << e.what();
    mf::LogError("dbi::query") << "trying to fix broken connection: " << e.what();
    close(c);
    ++timeout_;
    ::usleep(static_cast<useconds_t>(timeout_) * 100000u);
  }
  catch (pqxx::undefined_table const& e) {
    // The order of the handlers matters: pqxx derives undefined_table from syntax_error, and that
    // from sql_error, so the narrower types must be caught first.
    throw cet::exception("dbi::query") << "undefined table: " << e.what();
  }
  catch (pqxx::syntax_error const& e) {
    throw cet::exception("dbi::query") << "syntax error: " << e.what();
  }
  catch (pqxx::insufficient_privilege const& e) {
    throw cet::exception("dbi::query") << "insufficient privilege: " << e.what();
  }
  catch (pqxx::sql_error const& e) {
    throw cet::exception("dbi::query") << "sql error: " << e.what();
  }
  catch (...) {
    throw cet::exception("dbi::query") << "unknown exception";
  }
  // Outside the handler, so that a later attempt's failure is not handled
  // again here.
  return query(q, autocommit);
}

template <class T>
std::string interface::quote(T const& t) const
{
  // libpq's escaping stops at a NUL byte, so such a text would silently
  // arrive cut short: "a\0b" would match or store "a".
  if constexpr (std::is_same_v<T, std::string>) {
    if (t.find('\0') != std::string::npos)
      throw cet::exception("dbi::quote") << "a value contains a NUL character";
  }
  try {
    // This may open the read connection. Unlike query it does not retry, so a failed connection
    // ends the call at once.
    return c_->quote(t);
  }
  catch (std::runtime_error const& e) {
    throw cet::exception("dbi::quote") << e.what();
  }
}

// The template's body is visible only in this source file, so a caller elsewhere that needs
// another type needs another instantiation here.
template std::string interface::quote<int>(int const&) const;
template std::string interface::quote<std::string>(std::string const&) const;

void interface::disconnect()
{
  close(*c_);
  if (write_c_)
    close(*write_c_);
}

int interface::latest_run(int run, std::string const& table_, std::string const& version)
{
  require_sql_name(table_, "dbi::query", "table name");
  std::string text = "SELECT run FROM " + table_ + " WHERE run < " + quote(run);
  if (!version.empty())
    text += " AND version = " + quote(version);
  text += " ORDER BY run DESC LIMIT 1";
  auto const r = query(text, false);
  // With runs 3, 5 and 9 stored, asking below 9 gives 5, and asking below 3 gives 0.
  return r.empty() ? 0 : r.get<int>(0, 0);
}

result interface::run(int run_, std::string const& table, std::string const& version)
{
  require_sql_name(table, "dbi::query", "table name");
  std::string const clause = version.empty() ? std::string{} : " AND version = " + quote(version);
  std::string const text = "SELECT * FROM " + table + " WHERE run = " + quote(run_) + clause;
  auto r = query(text, false);
  // Insert takes its target table from this name, so a result obtained here can be passed to it
  // directly.
  r.set_table_name(table);
  return r;
}

result interface::latest(int run_, std::string const& table, std::string const& version)
{
  // When no earlier run exists, latest_run returns 0 and the rows of run 0 are asked for.
  return run(latest_run(run_, table, version), table, version);
}

result interface::insert(result const& r, std::string const& version)
{
  if (version.empty())
    throw cet::exception("dbi::insert") << "version argument is required";
  if (r.table_name().empty())
    throw cet::exception("dbi::insert")
      << "table name unset (probably not the output of a simple query)";
  if (r.columns() > 0) {
    for (std::size_t i = 0; i < r.rows(); ++i) {
      // A result that has rows but no "version" column fails here with the "dbi::get" error of
      // get.
      auto const cell_version = r.get<std::string>("version", i);
      if (cell_version != version)
        throw cet::exception("dbi::insert") << "version in table " << cell_version
                                            << ") does not agree with the specified " << version;
    }
  }
  // Only known-good names enter the text, and only a statement that has
  // something to insert is sent.
  require_sql_name(r.table_name(), "dbi::insert", "table name");
  if (r.columns() == 0)
    throw cet::exception("dbi::insert") << "nothing to insert: the result has no columns";
  if (r.rows() == 0)
    throw cet::exception("dbi::insert") << "nothing to insert: the result has no rows";
  // The same list drives the column names and the values of each row, which keeps the two in step.
  auto const names = r.column_names();
  for (auto const& name : names)
    require_sql_name(name, "dbi::insert", "column name");

  std::string text = "INSERT INTO " + r.table_name() + " (";
  for (auto const& name : names)
    text += name + ",";
  // Each list is built with a trailing comma that is then overwritten. Columns run and version
  // with one row 7, v1 give (run,version) VALUES ('7','v1'); for a table t.
  text.back() = ')';
  text += " VALUES ";
  for (std::size_t i = 0; i < r.rows(); ++i) {
    text += "(";
    // Every value is sent as a quoted string, numbers included, and the server converts it to the
    // column's type.
    for (auto const& name : names)
      text += quote(r.get<std::string>(name, i)) + ",";
    text.back() = ')';
    text += ",";
  }
  text.back() = ';';
  auto out = query(text, true);
  out.set_table_name("insert_results");
  return out;
}

} // namespace kt30::db
