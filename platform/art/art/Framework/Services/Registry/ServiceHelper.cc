/*
 * Keeps the job's requested thread count and refuses legacy services when it exceeds one; the
 * count must be set first, since ServiceHelper::make checks it just before constructing such a
 * service.
 */
#include "art/Framework/Services/Registry/ServiceHelper.h"

#include "canvas/Utilities/Exception.h"
#include "fhiclcpp/ParameterSet.h"

#include <atomic>

namespace art::detail {
  namespace {
    std::atomic<unsigned> requestedThreads{1};
  }

  void setRequestedThreads(unsigned threads) { requestedThreads = threads; }

  void ensure_only_one_thread(fhicl::ParameterSet const& service_pset)
  {
    auto const threads = requestedThreads.load();
    // Zero passes as well as one; 2 throws.
    if (threads <= 1)
      return;
    throw Exception{errors::Configuration}
      << "service '" << service_pset.get<std::string>("service_type", "<unnamed>")
      << "' is a legacy service and can only be used in a job with one thread, but "
      << threads << " threads were requested\n";
  }
}
