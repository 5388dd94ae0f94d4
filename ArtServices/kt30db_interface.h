#ifndef ARTSERVICES_KT30DB_INTERFACE_H
#define ARTSERVICES_KT30DB_INTERFACE_H

// The run-database client: one lazily opened PostgreSQL connection for
// reading and optionally one for writing. Every statement runs in its own
// short read-committed transaction whose statements and commit are
// serialised across the process by one lock; database errors come back as
// cet::exception under the client's categories, and a broken connection is
// retried up to six times with growing pauses, as is a connection that
// cannot be opened for a lookup or an insert. Waits are bounded: a connect
// timeout for opening a connection, and a statement and a lock timeout for
// every statement; a timeout fails the call at once, naming it and the
// server.
//
// A client object serves one thread at a time. The lock is not recursive: a
// thread holding a work object must not make another.

#include "ArtServices/kt30db_connection.h"
#include "ArtServices/kt30db_result.h"

#include <pqxx/transaction>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace kt30::db {

// The limits on waiting for a server, in seconds. libpq counts the connect
// timeout in whole seconds and waits at least 2.
struct timeouts {
  int connect = 10;
  double statement = 30;
  double lock = 10;
};

class interface {
public:
  // Making one contacts no server; it opens when a transaction needs it.
  using connection = lazy_connection;

  using timeouts = db::timeouts;

  // One transaction together with the process-wide lock: begun, then locked;
  // on destruction unlocked, then ended (rolled back unless committed).
  class work {
  public:
    explicit work(connection& c);
    result exec(std::string const& q);
    void commit();

  private:
    pqxx::work w_;
    std::lock_guard<std::mutex> lk_;
    static std::mutex mutex_;
  };

  // Ports are text; an empty write_host means no write server. An empty
  // password sets none, leaving it to libpq's password file or environment.
  // Timeouts out of range fail with "dbi::dbi".
  interface(std::string const& host, std::string const& port, std::string const& db,
            std::string const& user, std::string const& pwd, std::string const& write_host,
            std::string const& write_port, bool verbose, timeouts const& limits = timeouts{});
  interface(interface const&) = delete;
  interface& operator=(interface const&) = delete;

  // Runs q in one transaction. autocommit true commits, on the write
  // connection when there is one; false always reads on the read connection
  // and rolls back whatever q changed.
  result query(std::string const& q, bool autocommit);

  // t as an SQL string literal, escaped through the read connection
  // (instances for int and std::string). The lookups and the insert escape
  // their values for the connection that runs the statement instead.
  template <class T>
  std::string quote(T const& t) const;

  int current_run() const { return current_run_; }

  // The highest run of table_ strictly below run (of that version when one
  // is given); 0 when there is none.
  int latest_run(int run, std::string const& table_, std::string const& version);
  // Every row of table whose run equals run_, named after the table.
  result run(int run_, std::string const& table, std::string const& version);
  // The rows of the newest run of table below run_.
  result latest(int run_, std::string const& table, std::string const& version);
  result latest(std::string const& table, std::string const& version)
  {
    return latest(lookup_run(), table, version);
  }
  int latest_run(std::string const& table, std::string const& version)
  {
    return latest_run(lookup_run(), table, version);
  }
  // The rows of the current run itself.
  result current(std::string const& table, std::string const& version)
  {
    return run(lookup_run(), table, version);
  }
  // Writes every row of r into the table r names; every row's "version"
  // must equal version. The returned result is named "insert_results".
  result insert(result const& r, std::string const& version);

  // A transaction on the read connection. It holds the process-wide lock
  // while it lives, so no query may run on this thread meanwhile.
  std::unique_ptr<work> transaction();

protected:
  void set_current_run(int run)
  {
    current_run_ = run;
    unrepresentable_run_ = 0;
  }
  // A run number that an int cannot hold: current_run() reads -1 and the
  // lookups of the current run refuse it ("dbi::query") rather than ask
  // for a wrapped-around number.
  void set_unrepresentable_run(unsigned long long run)
  {
    current_run_ = -1;
    unrepresentable_run_ = run;
  }
  // Closes the read connection and the write connection, if any; the next
  // transaction opens them again.
  void disconnect();

private:
  // Makes the SQL text for the connection that will run it, so that its
  // values are escaped under that connection's string settings.
  using statement = std::function<std::string(connection&)>;

  std::unique_ptr<work> transaction(connection& c);
  // query() with the text made once the connection is open, in each
  // attempt: opening, quoting and running share the retries.
  result execute(statement const& text, bool autocommit);
  // Opens c unless it is open; a connect timeout fails at once.
  void open(connection& c, std::string const& server);
  // current_run_, unless the current run could not be stored in it.
  int lookup_run() const;

  std::unique_ptr<connection> c_;
  std::unique_ptr<connection> write_c_;
  bool verbose_;
  int current_run_;
  int timeout_; // retries since the last successful query, 0 to 6
  unsigned long long unrepresentable_run_ = 0; // 0: current_run_ holds the run
  std::string read_server_; // "host H port P", for messages
  std::string write_server_;
  timeouts limits_;
};

} // namespace kt30::db

#endif
