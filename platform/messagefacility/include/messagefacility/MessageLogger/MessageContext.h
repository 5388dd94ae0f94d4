#ifndef MESSAGEFACILITY_MESSAGELOGGER_MESSAGECONTEXT_H
#define MESSAGEFACILITY_MESSAGELOGGER_MESSAGECONTEXT_H

// What the framework is running when a message is issued, shown in the
// message's header. The framework sets it around every call into a module:
//
//   mf::ScopedContext context{{"KT30ExpCompress:pod1720", "endRun", {MessagePosition::Depth::Run, 1}}};
//
// The context belongs to the calling thread and is restored to the one
// before when the guard ends. The texts are not copied: they must outlive
// the guard.

#include <string>
#include <string_view>

namespace mf {

// Where in the data a transition is, kept as numbers: the text is made only
// for a message that is written.
struct MessagePosition {
  enum class Depth { None, Run, SubRun, Event };
  Depth depth{Depth::None};
  unsigned long long run{0};
  unsigned long long subRun{0};
  unsigned long long event{0};
};

// "run: 1", "run: 1 subRun: 0", "run: 1 subRun: 0 event: 5"; empty for None.
std::string to_string(MessagePosition const& position);

struct MessageContext {
  std::string_view module;     // "<module type>:<module label>"; empty outside a module
  std::string_view transition; // "beginRun", "event", ...
  MessagePosition position;    // None for job transitions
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
