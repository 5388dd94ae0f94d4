#ifndef art_test_plugins_FwTestRecorder_service_h
#define art_test_plugins_FwTestRecorder_service_h
// A service that reports the run and subrun signals it watches and keeps
// the run begun last, as a service that follows runs would.

#include "art/Framework/Services/Registry/ActivityRegistry.h"
#include "art/Framework/Services/Registry/ServiceDeclarationMacros.h"
#include "canvas/Persistency/Provenance/EventID.h"
#include "canvas/Persistency/Provenance/Timestamp.h"

namespace fhicl {
  class ParameterSet;
}

namespace fwtest {
  class FwTestRecorder {
  public:
    FwTestRecorder(fhicl::ParameterSet const& pset, art::ActivityRegistry& registry);
    ~FwTestRecorder();

    void preBeginRun(art::Run const& run);
    void postBeginRun(art::Run const& run);
    void preEndRun(art::RunID const& id, art::Timestamp const& time);
    int currentRun() const { return currentRun_; }

  private:
    int currentRun_{-1};
    bool failInPreBeginRun_;
  };
}

DECLARE_ART_SERVICE(fwtest::FwTestRecorder, LEGACY)

#endif
