#ifndef art_Framework_Services_Registry_ServiceScope_h
#define art_Framework_Services_Registry_ServiceScope_h

namespace art {
  // LEGACY services are called from one thread at a time; SHARED ones must
  // be safe to call from several.
  enum class ServiceScope { LEGACY = 0, SHARED = 1 };
}

#endif
