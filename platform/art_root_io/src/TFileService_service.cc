/*
 * Registers art::TFileService with the framework, so that modules can reach it through
 * art::ServiceHandle.
 */
#include "art/Framework/Services/Registry/ServiceDefinitionMacros.h"
#include "art_root_io/TFileService.h"

DEFINE_ART_SERVICE(art::TFileService)
