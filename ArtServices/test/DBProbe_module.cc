// A test analyzer that reports, on standard output, what the DBInterface
// service shows it at each transition: the current run and how many server
// connections the configured role holds. It queries through the service at
// the beginning of each run and at each event, as the table-code modules do.

#include "ArtServices/DBInterface.h"
#include "ArtServices/test/pg_test_server.h"

#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "fhiclcpp/ParameterSet.h"

#include <iostream>
#include <string>

namespace kt30test {

class DBProbe : public art::EDAnalyzer {
public:
  explicit DBProbe(fhicl::ParameterSet const& p)
    : art::EDAnalyzer{p}, role_{p.get<std::string>("role")}
  {}

  void beginJob() override { report("beginJob", 0); }
  void beginRun(art::Run const& r) override
  {
    report("beginRun " + std::to_string(r.run()), 0);
    use_database();
    first_event_of_run_ = true;
  }
  void analyze(art::Event const&) override
  {
    // Both connections were opened by the last beginRun or event; only the
    // post-begin-run watch lies between the beginRun and the first event.
    report("event", first_event_of_run_ ? 0 : 2);
    use_database();
    first_event_of_run_ = false;
  }
  void endRun(art::Run const& r) override { report("endRun " + std::to_string(r.run()), 0); }

private:
  // `expected` only spares the wait for closing backends to leave the
  // server's list; the count printed is the one found.
  void report(std::string const& where, int expected) const
  {
    std::cout << "DBProbe " << where << " run=" << db()->current_run()
              << " connections=" << quarlen::pgtest::connections_of(role_, expected) << std::endl;
  }
  void use_database() const
  {
    db()->query("SELECT 1", false);
    db()->query("SELECT 1", true);
  }
  static art::ServiceHandle<kt30::DBInterface> db() { return {}; }

  std::string role_;
  bool first_event_of_run_{false};
};

} // namespace kt30test

DEFINE_ART_MODULE(kt30test::DBProbe)
