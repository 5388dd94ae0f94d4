#ifndef MESSAGEFACILITY_MESSAGELOGGER_MESSAGECAPTURE_H
#define MESSAGEFACILITY_MESSAGELOGGER_MESSAGECAPTURE_H

// For tests: while a ScopedCapture lives, every message that passes the
// lowest destination threshold is recorded in it instead of being written
// out. Captures nest; the newest one receives the messages.

#include "messagefacility/MessageLogger/MessageLogger.h"

#include <mutex>
#include <string>
#include <vector>

namespace mf {

struct CapturedMessage {
  Severity severity;
  std::string category;
  std::string text; // the streamed text, without the header
  bool verbatim;
  // The context the message was issued in (MessageContext.h).
  std::string module;
  std::string transition;
  std::string position;
};

// The message as a destination writes it: header, text and "%MSG" for a
// message, the text alone for a verbatim one; ends with a newline.
std::string formatted(CapturedMessage const& message);

class ScopedCapture {
public:
  ScopedCapture();
  ~ScopedCapture();
  ScopedCapture(ScopedCapture const&) = delete;
  ScopedCapture& operator=(ScopedCapture const&) = delete;

  std::vector<CapturedMessage> messages() const;
  void record(CapturedMessage message);

private:
  mutable std::mutex mutex_;
  std::vector<CapturedMessage> messages_;
};

} // namespace mf

#endif
