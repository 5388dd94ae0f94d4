#include "ArtServices/kt30db_connection.h"

#include <libpq-fe.h>

namespace kt30::db {

// The base keeps a reference to the policy and uses it only from init() on,
// once the policy is made: the order libpqxx's own connection types use.
lazy_connection::lazy_connection(std::string const& options)
  : connection_base{policy_}, policy_{options}
{
  init();
}

lazy_connection::~lazy_connection() noexcept
{
  close();
}

namespace {

std::string error_of(pqxx::connectionpolicy::handle conn)
{
  std::string text = conn == nullptr ? "" : PQerrorMessage(conn);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
    text.pop_back();
  return text;
}

} // namespace

std::string lazy_connection::last_error() const
{
  return policy_.last_error();
}

std::string lazy_connection::policy::last_error() const
{
  return current_ != nullptr ? error_of(current_) : closed_error_;
}

lazy_connection::policy::handle lazy_connection::policy::do_completeconnect(handle orig)
{
  closed_error_.clear();
  current_ = orig;
  try {
    current_ = connect_lazy::do_completeconnect(orig);
  }
  catch (...) {
    current_ = nullptr;
    throw;
  }
  return current_;
}

lazy_connection::policy::handle lazy_connection::policy::do_disconnect(handle orig) noexcept
{
  // libpqxx closes a connection that failed before it reports the failure.
  closed_error_ = error_of(orig);
  current_ = connect_lazy::do_disconnect(orig);
  return current_;
}

} // namespace kt30::db
