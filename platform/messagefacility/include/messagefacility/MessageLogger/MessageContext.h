#ifndef MESSAGEFACILITY_MESSAGELOGGER_MESSAGECONTEXT_H
#define MESSAGEFACILITY_MESSAGELOGGER_MESSAGECONTEXT_H

// What the framework is running when a message is issued, shown in the
// message's header. The framework sets it around every call into a module:
//
//   mf::ScopedContext context{{"KT30ExpCompress:pod1720", "endRun", "run: 1"}};
//
// The context belongs to the calling thread and is restored to the one
// before when the guard ends. The texts are not copied: they must outlive
// the guard.

#include <string_view>

namespace mf {

struct MessageContext {
  std::string_view module;     // "<module type>:<module label>"; empty outside a module
  std::string_view transition; // "beginRun", "event", ...
  std::string_view position;   // "run: 1 subRun: 0 event: 5"; empty for job transitions
};

class ScopedContext {
public:
  explicit ScopedContext(MessageContext const& context);
  ~ScopedContext();
  ScopedContext(ScopedContext const&) = delete;
  ScopedContext& operator=(ScopedContext const&) = delete;

private:
  MessageContext previous_;
};

// This thread's context now.
MessageContext const& currentContext();

} // namespace mf

#endif
