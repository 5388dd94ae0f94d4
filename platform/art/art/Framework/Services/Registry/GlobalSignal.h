#ifndef art_Framework_Services_Registry_GlobalSignal_h
#define art_Framework_Services_Registry_GlobalSignal_h
// A list of watchers called, in the order they registered, when the
// framework reaches one point of the job.
//
//   registry.sPreBeginRun.watch(this, &MyService::preBeginRun);
//   registry.sPostEndJob.watch([] { ... });

#include <functional>
#include <utility>
#include <vector>

namespace art {
  template <class... Args>
  class GlobalSignal {
  public:
    using slot_type = std::function<void(Args...)>;

    void watch(slot_type slot) { slots_.push_back(std::move(slot)); }

    template <class T>
    void watch(T* object, void (T::*member)(Args...))
    {
      slots_.push_back([object, member](Args... args) { (object->*member)(args...); });
    }

    template <class T>
    void watch(T const* object, void (T::*member)(Args...) const)
    {
      slots_.push_back([object, member](Args... args) { (object->*member)(args...); });
    }

    void invoke(Args... args) const
    {
      for (auto const& slot : slots_)
        slot(args...);
    }

    void clear() { slots_.clear(); }
    bool empty() const { return slots_.empty(); }

  private:
    std::vector<slot_type> slots_;
  };
}

#endif
