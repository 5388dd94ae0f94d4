#ifndef art_Framework_Services_Registry_ServiceDeclarationMacros_h
#define art_Framework_Services_Registry_ServiceDeclarationMacros_h
// DECLARE_ART_SERVICE(klass, LEGACY), at global scope after the service
// class in its header, gives the service its scope.

#include "art/Framework/Services/Registry/ServiceHelper.h"
#include "art/Framework/Services/Registry/ServiceScope.h"

#define DECLARE_ART_SERVICE(klass, scope_name)                                  \
  namespace art::detail {                                                       \
    template <>                                                                 \
    struct ServiceScopeOf<klass> {                                              \
      static constexpr ::art::ServiceScope value = ::art::ServiceScope::scope_name; \
    };                                                                          \
  }

#endif
