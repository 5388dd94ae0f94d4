// Reads back, in order, the events of the event files that EventFileOutput
// wrote, with their products.
//
//   source: { module_type: EventFileInput
//             fileNames: [ "a.evt", "b.evt" ]   # -s sets them
//             maxEvents: -1 }                   # -n sets it; the framework applies it
//
// The framework begins and ends runs and subruns where the numbers of
// consecutive events change, so the transitions of the files come back.

#include "art/Framework/Core/InputSource.h"
#include "art_persistency/EventFileReader.h"
#include "canvas/Persistency/Common/EDProduct.h"
#include "canvas/Utilities/Exception.h"
#include "fhiclcpp/ParameterSet.h"

#include <memory>
#include <string>
#include <vector>

namespace art {

  class EventFileInput final : public InputSource {
  public:
    EventFileInput(fhicl::ParameterSet const& pset, InputSourceDescription&)
      : fileNames_{pset.get<std::vector<std::string>>("fileNames")}
    {
      pset.get<long long>("maxEvents", -1); // checked here; the framework applies it
      if (fileNames_.empty())
        throw Exception{errors::Configuration} << "EventFileInput needs at least one file in fileNames\n";
    }

    std::unique_ptr<EventPrincipal> readNext() override
    {
      for (;;) {
        if (!reader_) {
          if (nextFile_ == fileNames_.size())
            return nullptr;
          reader_ = std::make_unique<eventfile::EventFileReader>(fileNames_[nextFile_++]);
        }
        auto const* entry = reader_->next();
        if (entry == nullptr)
          reader_.reset();
        else if (entry->type == eventfile::FileEntry::Type::Event)
          return makeEvent(*entry);
      }
    }

  private:
    std::unique_ptr<EventPrincipal> makeEvent(eventfile::FileEntry const& entry) const
    {
      auto event = std::make_unique<EventPrincipal>(entry.id, entry.time);
      for (auto const& stored : entry.products) {
        auto product = reader_->readProduct(stored);
        BranchDescription const description{
          product->typeInfo(), stored.moduleLabel, stored.instanceName, stored.processName};
        event->put(description, std::move(product));
      }
      return event;
    }

    std::vector<std::string> const fileNames_;
    std::size_t nextFile_{0};
    std::unique_ptr<eventfile::EventFileReader> reader_;
  };

}

DEFINE_ART_INPUT_SOURCE(art::EventFileInput)
