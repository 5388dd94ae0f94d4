// Writes the events its SelectEvents paths accept to one event file, with
// the products its outputCommands keep.
//
//   outputs.out: { module_type: EventFileOutput
//                  fileName: "raw.evt"                       # -o sets it
//                  outputCommands: [ "keep *", "drop *_scratch_*_*" ]
//                  SelectEvents: [ triggerPath ] }
//
// The file gets its final name at the end of a job that ends normally; a job
// that fails leaves nothing under that name.

#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Core/OutputModule.h"
#include "art_persistency/EventFileWriter.h"
#include "art_persistency/ProductSelector.h"
#include "canvas/Persistency/Common/Streamer.h"
#include "fhiclcpp/ParameterSet.h"

#include <memory>
#include <optional>

namespace art {

  class EventFileOutput final : public OutputModule {
  public:
    explicit EventFileOutput(fhicl::ParameterSet const& pset)
      : OutputModule{pset}
      , selector_{pset.get<std::vector<std::string>>("outputCommands", {})}
      , writer_{std::make_unique<eventfile::EventFileWriter>(pset.get<std::string>("fileName"))}
    {
    }

    void beginRun(RunPrincipal const& run) override { writer_->beginRun(run.id()); }
    void beginSubRun(SubRunPrincipal const& subRun) override { writer_->beginSubRun(subRun.id()); }

    void write(EventPrincipal const& event) override
    {
      kept_.clear();
      for (auto const& p : event.products()) {
        auto const& d = p.description;
        // Looked up now rather than taken from the description, which may
        // have been made before the type's streamer was registered.
        auto const type = friendlyClassName(d.typeInfo());
        if (selector_.keeps(type, d.moduleLabel(), d.productInstanceName(), d.processName()))
          kept_.push_back(eventfile::OutputProduct{&d, p.product.get()});
      }
      writer_->writeEvent(event.id(), event.time(), kept_);
    }

    void endJob() override { writer_->close(); }

  private:
    eventfile::ProductSelector selector_;
    std::unique_ptr<eventfile::EventFileWriter> writer_;
    std::vector<eventfile::OutputProduct> kept_; // reused from event to event
  };

}

DEFINE_ART_MODULE(art::EventFileOutput)
