#ifndef MESSAGEFACILITY_SRC_EMIT_H
#define MESSAGEFACILITY_SRC_EMIT_H

// Inside the library: hands a finished message to the capture or the
// destinations (Destinations.cc).

#include "messagefacility/MessageLogger/MessageCapture.h"

namespace mf::detail {

void emit(CapturedMessage const& message);

// Captures are registered with the destinations' lock.
void pushCapture(ScopedCapture* capture);
void popCapture(ScopedCapture* capture);

} // namespace mf::detail

#endif
