#ifndef art_Framework_Services_Registry_ServiceDefinitionMacros_h
#define art_Framework_Services_Registry_ServiceDefinitionMacros_h
// DEFINE_ART_SERVICE(klass), at global scope in the service's source file,
// gives the service library its C entry functions:
//
//   std::unique_ptr<art::detail::ServiceHelperBase> create_service_helper();
//   std::unique_ptr<fhicl::ConfigurationTable> allowed_configuration(std::string const&);  // null
//   std::string get_source_location();   // absolute path of the source file
//
// The service class has the constructor
//   klass(fhicl::ParameterSet const&, art::ActivityRegistry&).

#include "art/Framework/Services/Registry/ActivityRegistry.h"
#include "art/Framework/Services/Registry/ServiceHelper.h"
#include "art/Utilities/SourceLocation.h"
#include "fhiclcpp/ParameterSet.h"

#include <memory>
#include <string>

#define DEFINE_ART_SERVICE(klass)                                                         \
  extern "C" {                                                                            \
  std::unique_ptr<art::detail::ServiceHelperBase> create_service_helper()                 \
  {                                                                                       \
    return std::make_unique<art::detail::ServiceHelper<klass>>();                         \
  }                                                                                       \
  ART_DETAIL_DESCRIPTION_ENTRY_POINTS()                                                   \
  }

#endif
