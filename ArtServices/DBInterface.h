#ifndef ARTSERVICES_DBINTERFACE_H
#define ARTSERVICES_DBINTERFACE_H

// The framework service that gives a job one configured run-database client.
// It keeps the client's current run equal to the run begun last (-1 before
// the first) and drops the client's connections before and after each run
// begins and before each run ends, so no connection stays open across run
// boundaries. Modules reach it through art::ServiceHandle<kt30::DBInterface>.

#include "ArtServices/kt30db_interface.h"

#include "art/Framework/Services/Registry/ServiceDeclarationMacros.h"

namespace art {
class ActivityRegistry;
class Run;
class RunID;
class Timestamp;
} // namespace art

namespace fhicl {
class ParameterSet;
}

namespace kt30 {

class DBInterface : public db::interface {
public:
  // Keys: "hostname", "database", "user", "password" (required), "port"
  // (default "5432"), "write_hostname" (default: no write server),
  // "write_port" (default "5432"), "verbose" (default false), and the limits
  // on waiting for a server, in seconds: "connect_timeout" (whole seconds,
  // default 10), "statement_timeout" (default 30), "lock_timeout" (default
  // 10). A run number beyond an int is kept out of the lookups.
  DBInterface(const fhicl::ParameterSet& ps, art::ActivityRegistry& registry);

  void pre_begin_run(const art::Run& run);
  void post_begin_run(const art::Run&);
  void pre_end_run(const art::RunID&, const art::Timestamp&);

private:
  struct settings;
  static settings read_settings(const fhicl::ParameterSet& ps);
  DBInterface(settings const& s, art::ActivityRegistry& registry);
};

} // namespace kt30

DECLARE_ART_SERVICE(kt30::DBInterface, LEGACY)

#endif
