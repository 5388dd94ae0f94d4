#ifndef art_Framework_Art_MessageConfig_h
#define art_Framework_Art_MessageConfig_h
// The job's message destinations, from services.message:
//
//   message: {
//     threshold: "WARNING"          # one destination, standard error ...
//     file: "job.log"               # ... or this file
//   }
//   message: {
//     destinations: {
//       console: { type: "cerr"  threshold: "INFO" }
//       log: { type: "file"  filename: "job.log"  append: false  threshold: "DEBUG"
//              categories: { default: { limit: -1 }  STATS: { limit: 0 } } }
//     }
//   }
//
// A destination's "type" is "cout", "cerr" or "file"; its threshold defaults
// to the message-level "threshold", else INFO. A category's "limit" is the
// number of its messages the destination writes (0: none, negative: all).
// Anything else is refused with a Configuration error naming the key, so
// that no setting is silently ignored. Without services.message messages go
// to standard error from INFO up.

#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

#include <vector>

namespace art {
  // Reads services.message of the whole job's configuration.
  std::vector<mf::DestinationConfig> readMessageDestinations(fhicl::ParameterSet const& job);
}

#endif
