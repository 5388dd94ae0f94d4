#ifndef ARTSERVICES_KT30DB_INTERFACE_H
#define ARTSERVICES_KT30DB_INTERFACE_H

// The run-database client: one lazily opened PostgreSQL connection for
// reading and optionally one for writing. Every statement runs in its own
// short read-committed transaction whose statements and commit are
// serialised across the process by one lock; database errors come back as
// cet::exception under the client's categories, and a broken connection is
// retried up to six times with growing pauses.
//
// A client object serves one thread at a time. The lock is not recursive: a
// thread holding a work object must not make another.

#include "ArtServices/kt30db_result.h"

#include <pqxx/connection>
#include <pqxx/transaction>

#include <memory>
#include <mutex>
#include <string>

namespace kt30::db {

class interface {
public:
  // Making one contacts no server; it opens when a transaction needs it.
  using connection = pqxx::lazyconnection;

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
  interface(std::string const& host, std::string const& port, std::string const& db,
            std::string const& user, std::string const& pwd, std::string const& write_host,
            std::string const& write_port, bool verbose);
  interface(interface const&) = delete;
  interface& operator=(interface const&) = delete;

  // Runs q in one transaction. autocommit true commits, on the write
  // connection when there is one; false always reads on the read connection
  // and rolls back whatever q changed.
  result query(std::string const& q, bool autocommit);

  // t as an SQL string literal, escaped through the read connection
  // (instances for int and std::string).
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
    return latest(current_run_, table, version);
  }
  int latest_run(std::string const& table, std::string const& version)
  {
    return latest_run(current_run_, table, version);
  }
  // The rows of the current run itself.
  result current(std::string const& table, std::string const& version)
  {
    return run(current_run_, table, version);
  }
  // Writes every row of r into the table r names; every row's "version"
  // must equal version. The returned result is named "insert_results".
  result insert(result const& r, std::string const& version);

  // A transaction on the read connection. It holds the process-wide lock
  // while it lives, so no query may run on this thread meanwhile.
  std::unique_ptr<work> transaction();

protected:
  void set_current_run(int run) { current_run_ = run; }
  // Closes the read connection and the write connection, if any; the next
  // transaction opens them again.
  void disconnect();

private:
  std::unique_ptr<work> transaction(connection& c);

  std::unique_ptr<connection> c_;
  std::unique_ptr<connection> write_c_;
  bool verbose_;
  int current_run_;
  int timeout_; // retries since the last successful query, 0 to 6
};

} // namespace kt30::db

#endif
