#include "ArtServices/kt30db_interface.h"
#include "ArtServices/kt30db_answer_watch.h"

#include "messagefacility/MessageLogger/MessageLogger.h"

#include <pqxx/except>
#include <pqxx/result>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <type_traits>

namespace kt30::db {

std::mutex interface::work::mutex_;

namespace {

long long milliseconds(double seconds)
{
  return std::llround(seconds * 1000);
}

// The connect timeout libpq keeps: it waits at least 2 s, so 1 is 2.
int connect_seconds(interface::timeouts const& limits)
{
  return std::max(limits.connect, 2);
}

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

std::string connection_string(std::string const& host, std::string const& port,
                              std::string const& user, std::string const& pwd,
                              std::string const& db, interface::timeouts const& limits)
{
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
  append_setting(text, "connect_timeout", std::to_string(connect_seconds(limits)));
  // Server settings of the session, so that every statement is bounded
  // without a statement of its own: a lookup waiting on another client's
  // lock, or running too long, is cancelled by the server.
  append_setting(text, "options",
                 "-c statement_timeout=" + std::to_string(milliseconds(limits.statement)) +
                   " -c lock_timeout=" + std::to_string(milliseconds(limits.lock)));
  return text;
}

std::string server_name(std::string const& host, std::string const& port)
{
  return "host " + host + " port " + port;
}

// "2 s", "0.5 s": a limit as the messages give it.
std::string seconds_text(double seconds)
{
  std::ostringstream text;
  text << seconds << " s";
  return text.str();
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
                     std::string const& write_host, std::string const& write_port, bool verbose,
                     timeouts const& limits)
  : verbose_{verbose}
  , current_run_{-1}
  , timeout_{0}
  , read_server_{server_name(host, port)}
  , write_server_{server_name(write_host, write_port)}
  , limits_{limits}
{
  // libpq takes the connect timeout in whole seconds; the server settings
  // are milliseconds, where 0 would mean no limit at all.
  if (limits.connect < 1)
    throw cet::exception("dbi::dbi") << "the connect timeout must be at least 1 s, not "
                                     << limits.connect;
  for (auto const& [name, value] : {std::pair{"statement", limits.statement},
                                    std::pair{"lock", limits.lock}})
    if (!(value >= 0.001 && value <= 86400))
      throw cet::exception("dbi::dbi") << "the " << name
                                       << " timeout must be between 0.001 s and 86400 s, not "
                                       << value;
  try {
    c_ = std::make_unique<connection>(connection_string(host, port, user, pwd, db, limits));
    if (!write_host.empty())
      write_c_ = std::make_unique<connection>(
        connection_string(write_host, write_port, user, pwd, db, limits));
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

namespace {

template <class T>
std::string quote_for(interface::connection& c, T const& t)
{
  // libpq's escaping stops at a NUL byte, so such a text would silently
  // arrive cut short: "a\0b" would match or store "a".
  if constexpr (std::is_same_v<T, std::string>) {
    if (t.find('\0') != std::string::npos)
      throw cet::exception("dbi::quote") << "a value contains a NUL character";
  }
  try {
    return c.quote(t);
  }
  catch (std::runtime_error const& e) {
    throw cet::exception("dbi::quote") << e.what();
  }
}

// The server's words for a connection that failed. libpqxx reports some
// failures that closed the connection by what it tried next ("Could not
// obtain client encoding: not connected."); libpq still has the reason.
std::string cause(std::exception const& e, interface::connection const& c)
{
  std::string text = e.what();
  while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
    text.pop_back();
  auto const reason = c.last_error();
  if (!reason.empty() && text.find(reason) == std::string::npos)
    text = reason + " (" + text + ")";
  return text;
}

// A failure that is not a broken connection, under the client's category
// with the prefix of its kind.
cet::exception translated(std::exception const& e, std::string const& server,
                          interface::timeouts const& limits)
{
  cet::exception out{"dbi::query"};
  if (auto const* const sql = dynamic_cast<pqxx::sql_error const*>(&e)) {
    // The server's own limits, set for every session.
    if (sql->sqlstate() == "57014")
      out << "statement timeout of " << seconds_text(limits.statement) << " on " << server
          << ": ";
    else if (sql->sqlstate() == "55P03")
      out << "lock timeout of " << seconds_text(limits.lock) << " on " << server << ": ";
    else if (dynamic_cast<pqxx::undefined_table const*>(&e))
      out << "undefined table: ";
    else if (dynamic_cast<pqxx::syntax_error const*>(&e))
      out << "syntax error: ";
    else if (dynamic_cast<pqxx::insufficient_privilege const*>(&e))
      out << "insufficient privilege: ";
    else
      out << "sql error: ";
  }
  else if (dynamic_cast<pqxx::in_doubt_error const*>(&e)) {
    out << "the connection to " << server
        << " was lost during commit; whether the transaction was committed is unknown: ";
  }
  else {
    out << "unknown exception: ";
  }
  out << e.what();
  return out;
}

} // namespace

void interface::open(connection& c, std::string const& server)
{
  if (c.is_open())
    return;
  auto const start = std::chrono::steady_clock::now();
  try {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    c.activate();
#pragma GCC diagnostic pop
  }
  catch (pqxx::broken_connection const& e) {
    // libpq counts its connect timeout in whole seconds from a clock of
    // whole seconds, so it ends up to a second early.
    auto const waited = std::chrono::steady_clock::now() - start;
    auto const limit = connect_seconds(limits_);
    if (waited >= std::chrono::seconds(limit) - std::chrono::seconds(1))
      throw cet::exception("dbi::query")
        << "connect timeout of " << seconds_text(limit) << " passed with no answer from "
        << server << ": " << cause(e, c);
    throw;
  }
}

result interface::query(std::string const& q, bool autocommit)
{
  return execute([&q](connection&) { return q; }, autocommit);
}

result interface::execute(statement const& text, bool autocommit)
{
  bool const on_write = write_c_ && autocommit;
  connection& c = on_write ? *write_c_ : *c_;
  std::string const& server = on_write ? write_server_ : read_server_;
  // A server that has stopped answering is noticed a second after its own
  // statement timeout would have ended the wait.
  auto const answer_limit =
    std::chrono::milliseconds(milliseconds(limits_.statement)) + std::chrono::seconds(1);
  std::optional<answer_watch> watch;
  bool committing = false;
  try {
    open(c, server);
    watch.emplace(c.sock(), answer_limit);
    std::string const q = text(c);
    auto w = transaction(c);
    if (verbose_)
      mf::LogInfo("dbi::query") << q;
    watch->renew();
    result r = w->exec(q);
    if (autocommit) {
      watch->renew();
      committing = true;
      w->commit();
      committing = false;
    }
    timeout_ = 0;
    watch->renew();
    w.reset(); // the rollback, under the lock's release
    watch->stop();
    return r;
  }
  catch (cet::exception const&) {
    throw; // already the client's own: quoting, a connect timeout
  }
  catch (std::exception const& e) {
    bool const unanswered = watch && watch->stop();
    watch.reset();
    if (unanswered) {
      close(c); // its socket is shut down; the next use opens it afresh
      cet::exception out{"dbi::query"};
      out << "no answer from " << server << " within the statement timeout of "
          << seconds_text(limits_.statement) << " and a second";
      if (committing)
        out << "; whether the transaction was committed is unknown";
      throw out << ": " << cause(e, c);
    }
    if (!dynamic_cast<pqxx::broken_connection const*>(&e))
      throw translated(e, server, limits_);
    auto const why = cause(e, c);
    if (timeout_ > 5)
      throw cet::exception("dbi::query") << "broken connection: " << why;
    mf::LogError("dbi::query") << "trying to fix broken connection: " << why;
    close(c);
    ++timeout_;
    ::usleep(static_cast<useconds_t>(timeout_) * 100000u);
  }
  // Outside the handler, so that a later attempt's failure is not handled
  // again here.
  return execute(text, autocommit);
}

template <class T>
std::string interface::quote(T const& t) const
{
  return quote_for(*c_, t);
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

int interface::lookup_run() const
{
  if (unrepresentable_run_ != 0)
    throw cet::exception("dbi::query")
      << "run " << unrepresentable_run_ << " is beyond the largest run number the lookups hold, "
      << std::numeric_limits<int>::max();
  return current_run_;
}

int interface::latest_run(int run, std::string const& table_, std::string const& version)
{
  require_sql_name(table_, "dbi::query", "table name");
  auto const r = execute(
    [&](connection& c) {
      std::string text = "SELECT run FROM " + table_ + " WHERE run < " + quote_for(c, run);
      if (!version.empty())
        text += " AND version = " + quote_for(c, version);
      return text + " ORDER BY run DESC LIMIT 1";
    },
    false);
  return r.empty() ? 0 : r.get<int>(0, 0);
}

result interface::run(int run_, std::string const& table, std::string const& version)
{
  require_sql_name(table, "dbi::query", "table name");
  auto r = execute(
    [&](connection& c) {
      std::string const clause =
        version.empty() ? std::string{} : " AND version = " + quote_for(c, version);
      return "SELECT * FROM " + table + " WHERE run = " + quote_for(c, run_) + clause;
    },
    false);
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
  auto const names = r.column_names();
  for (auto const& name : names)
    require_sql_name(name, "dbi::insert", "column name");

  // The values are escaped for the connection that runs the statement: the
  // write server may read backslashes in string literals otherwise than the
  // read server does.
  auto out = execute(
    [&](connection& c) {
      std::string text = "INSERT INTO " + r.table_name() + " (";
      for (auto const& name : names)
        text += name + ",";
      text.back() = ')';
      text += " VALUES ";
      for (std::size_t i = 0; i < r.rows(); ++i) {
        text += "(";
        for (auto const& name : names)
          text += quote_for(c, r.get<std::string>(name, i)) + ",";
        text.back() = ')';
        text += ",";
      }
      text.back() = ';';
      return text;
    },
    true);
  out.set_table_name("insert_results");
  return out;
}

} // namespace kt30::db
