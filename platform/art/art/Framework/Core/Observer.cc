/*
 * Reads the event selection once, at construction, then tests each event's trigger results against
 * it.
 */
#include "art/Framework/Core/Observer.h"

#include "fhiclcpp/ParameterSet.h"

namespace art {
  Observer::Observer(fhicl::ParameterSet const& pset)
  {
    auto const* value = pset.find_value("SelectEvents");
    if (value == nullptr)
      return;
    // In the table form, { SelectEvents: [a, b] }, the dotted key reaches the inner sequence;
    // without that key the list stays empty.
    if (value->kind == fhicl::detail::Value::Kind::Table)
      selectEvents_ = pset.get<std::vector<std::string>>("SelectEvents.SelectEvents", {});
    else
      selectEvents_ = pset.get<std::vector<std::string>>("SelectEvents");
  }

  bool Observer::wantEvent(TriggerResults const& results) const
  {
    if (selectEvents_.empty())
      return true;
    for (auto const& path : selectEvents_)
      if (results.accepted(path))
        return true;
    return false;
  }
}
