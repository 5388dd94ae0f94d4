#ifndef canvas_Persistency_Common_TriggerResults_h
#define canvas_Persistency_Common_TriggerResults_h
// The outcome of the job's trigger paths for one event, in path order.

#include <string>
#include <vector>

namespace art {
  class TriggerResults {
  public:
    struct Path {
      std::string name;
      bool accepted;
    };

    TriggerResults() = default;
    explicit TriggerResults(std::vector<Path> paths) : paths_{std::move(paths)} {}

    std::vector<Path> const& paths() const { return paths_; }
    // True when the named path ran and accepted the event.
    bool accepted(std::string const& pathName) const
    {
      for (auto const& p : paths_)
        if (p.name == pathName)
          return p.accepted;
      return false;
    }

  private:
    std::vector<Path> paths_;
  };
}

#endif
