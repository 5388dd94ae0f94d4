#ifndef ARTSERVICES_KT30DB_CONNECTION_H
#define ARTSERVICES_KT30DB_CONNECTION_H

// The client's lazy PostgreSQL connection: libpqxx's lazy connection policy
// (made from a connection string without contacting the server, opened when
// a transaction first needs it, closed by deactivate() and opened again by
// the next transaction), which also keeps hold of libpq's own account of the
// last failure. libpqxx drops that account when a failure also closed the
// connection ("Could not obtain client encoding: not connected."), and with
// it the server's reason.

#include <pqxx/connection>
#include <pqxx/connection_base>
#include <pqxx/connectionpolicy>

#include <string>

namespace kt30::db {

class lazy_connection : public pqxx::connection_base {
public:
  explicit lazy_connection(std::string const& options);
  ~lazy_connection() noexcept;
  lazy_connection(lazy_connection const&) = delete;
  lazy_connection& operator=(lazy_connection const&) = delete;

  // libpq's message about the last failure, without its trailing line
  // break: of the open connection, or of the last one as it was closed.
  std::string last_error() const;

private:
  // connect_lazy, remembering the libpq connection it opened.
  class policy : public pqxx::connect_lazy {
  public:
    using connect_lazy::connect_lazy;
    handle do_completeconnect(handle orig) override;
    handle do_disconnect(handle orig) noexcept override;
    std::string last_error() const;

  private:
    handle current_ = nullptr;
    std::string closed_error_;
  };

  policy policy_;
};

} // namespace kt30::db

#endif
