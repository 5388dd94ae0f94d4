/*
 * Ties the run-database client to the framework's run transitions. The configuration is read into
 * one settings value, from which a private constructor builds the client and then registers three
 * callbacks. The one before a run begins stores the run number that lookups of the current run
 * use; all three drop the connections, which the next transaction reopens.
 */
#include "ArtServices/DBInterface.h"

#include "art/Framework/Principal/Run.h"
#include "art/Framework/Services/Registry/ActivityRegistry.h"
#include "art/Framework/Services/Registry/ServiceDefinitionMacros.h"
#include "fhiclcpp/ParameterSet.h"

#include <limits>
#include <string>

namespace kt30 {

struct DBInterface::settings {
  bool verbose;
  std::string write_port;
  std::string write_hostname;
  std::string password;
  std::string user;
  std::string database;
  std::string port;
  std::string hostname;
  db::interface::timeouts limits;
};

// Reading the settings first means that a missing required key throws before the client is built
// or any callback is registered.
DBInterface::DBInterface(const fhicl::ParameterSet& ps, art::ActivityRegistry& registry)
  : DBInterface{read_settings(ps), registry}
{}

DBInterface::DBInterface(settings const& s, art::ActivityRegistry& registry)
  : db::interface{s.hostname, s.port,           s.database,   s.user,
                  s.password, s.write_hostname, s.write_port, s.verbose, s.limits}
{
  registry.sPreBeginRun.watch(this, &DBInterface::pre_begin_run);
  registry.sPostBeginRun.watch(this, &DBInterface::post_begin_run);
  registry.sPreEndRun.watch(this, &DBInterface::pre_end_run);
}

void DBInterface::pre_begin_run(const art::Run& run)
{
  disconnect();
  auto const number = run.run();
  // The comparison is made in the run number's own type, before the cast: with a 32-bit int,
  // 2147483647 is stored as it is, while 2147483648 is set aside and current_run() reads -1.
  if (number > static_cast<art::RunNumber_t>(std::numeric_limits<int>::max()))
    set_unrepresentable_run(number);
  else
    set_current_run(static_cast<int>(number));
}

void DBInterface::post_begin_run(const art::Run&)
{
  disconnect();
}

void DBInterface::pre_end_run(const art::RunID&, const art::Timestamp&)
{
  disconnect();
}

// The keys are read in this order, the reverse of the client's arguments, so
// of several missing keys "password" is reported first.
DBInterface::settings DBInterface::read_settings(const fhicl::ParameterSet& ps)
{
  settings s;
  s.verbose = ps.get<bool>("verbose", false);
  s.write_port = ps.get<std::string>("write_port", "5432");
  s.write_hostname = ps.get<std::string>("write_hostname", "");
  s.password = ps.get<std::string>("password");
  s.user = ps.get<std::string>("user");
  s.database = ps.get<std::string>("database");
  s.port = ps.get<std::string>("port", "5432");
  s.hostname = ps.get<std::string>("hostname");
  // The client's own defaults serve as fallbacks, so the numbers are kept in one place; the
  // client's constructor checks the ranges.
  db::interface::timeouts const defaults;
  s.limits.connect = ps.get<int>("connect_timeout", defaults.connect);
  s.limits.statement = ps.get<double>("statement_timeout", defaults.statement);
  s.limits.lock = ps.get<double>("lock_timeout", defaults.lock);
  return s;
}

} // namespace kt30

DEFINE_ART_SERVICE(kt30::DBInterface)
