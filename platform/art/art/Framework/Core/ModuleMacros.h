/*
 * Exports a module class from its library through C functions with fixed names. make_module
 * constructs the module and hands it out as a ModuleBase; make_worker_from_module later takes it
 * back, casts it to the framework base it derives from and wraps it in a WorkerT for that base.
 * The worker type and the reported module type both follow from ModuleBaseOf, so they agree for a
 * given class.
 */
#ifndef art_Framework_Core_ModuleMacros_h
#define art_Framework_Core_ModuleMacros_h
// DEFINE_ART_MODULE(klass), at global scope in the module's source file,
// gives the module library the six C entry functions through which the
// framework reaches the module:
//
//   art::ModuleBase* make_module(fhicl::ParameterSet const&, art::ProcessingFrame const&);
//   art::Worker* make_worker_from_module(std::shared_ptr<art::ModuleBase>,
//                                        art::ModuleDescription const&,
//                                        art::WorkerParams const&);
//   art::ModuleType moduleType();                    // producer 1, filter 2, analyzer 3
//   art::ModuleThreadingType moduleThreadingType();  // legacy 1
//   std::unique_ptr<fhicl::ConfigurationTable> allowed_configuration(std::string const&);  // null
//   std::string get_source_location();               // absolute path of the source file

#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/EDFilter.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleType.h"
#include "art/Framework/Core/OutputModule.h"
#include "art/Framework/Core/ProcessingFrame.h"
#include "art/Framework/Core/SharedResourcesRegistry.h"
#include "art/Framework/Core/WorkerParams.h"
#include "art/Framework/Core/WorkerT.h"
#include "art/Utilities/SourceLocation.h"
#include "canvas/Persistency/Provenance/ModuleDescription.h"
#include "canvas/Utilities/Exception.h"
#include "fhiclcpp/ParameterSet.h"

#include <memory>
#include <string>
#include <type_traits>

namespace art::detail {
  // The framework base a module class derives from.
  template <class Module>
  using ModuleBaseOf = std::conditional_t<
    std::is_base_of_v<EDProducer, Module>,
    EDProducer,
    std::conditional_t<
      std::is_base_of_v<EDFilter, Module>,
      EDFilter,
      std::conditional_t<std::is_base_of_v<EDAnalyzer, Module>,
                         EDAnalyzer,
                         std::conditional_t<std::is_base_of_v<OutputModule, Module>, OutputModule, void>>>>;

  // Builds the worker for a module already made and, depending on the schedule, records its
  // products and resources. A class that derived from several of the framework bases would be
  // treated as the first match in ModuleBaseOf, with producer tested first.
  template <class Module>
  Worker* makeWorkerFromModule(std::shared_ptr<ModuleBase> mod,
                               ModuleDescription const& md,
                               WorkerParams const& wp)
  {
    using Base = ModuleBaseOf<Module>;
    // ModuleBaseOf yields void when no base matches; stopping here gives a readable message in
    // place of errors from the templates below.
    static_assert(!std::is_void_v<Base>,
                  "DEFINE_ART_MODULE needs a class derived from EDProducer, EDFilter, "
                  "EDAnalyzer or OutputModule");
    // The module arrives as a plain ModuleBase, so its kind is tested at run time. An empty
    // pointer or a module of another kind casts to null and throws. The result shares ownership
    // with mod.
    std::shared_ptr<Base> base = std::dynamic_pointer_cast<Base>(mod);
    if (!base) {
      throw Exception{errors::LogicError}
        << "make_worker_from_module for '" << md.moduleLabel()
        << "' was given a module that this library did not make\n";
    }
    // Held by a unique_ptr until the end, so the worker is freed if one of the registration calls
    // below throws.
    auto worker = std::make_unique<WorkerT<Base>>(base, md, wp);
    // Products and resources are recorded for the first schedule only. If two schedules each made
    // a worker using the same registry, the legacy resource would gain one user from this module,
    // not two. Workers of later schedules call fillDescriptions and leave both collections in wp
    // alone.
    if (wp.scheduleID_ == ScheduleID::first()) {
      base->registerProducts(wp.producedProducts_, md);
      wp.resources_.registerSharedResources(base->sharedResources());
    }
    else {
      base->fillDescriptions(md);
    }
    // Ownership passes to the caller, which has to delete the worker or put it in a smart pointer.
    return worker.release();
  }
}

// Because extern "C" names carry no namespace or class, a library can use this macro for one class
// only; a second use would define the same functions again. klass needs a constructor taking a
// ParameterSet, and the ProcessingFrame is ignored. make_module returns an owning raw pointer. The
// threading type is legacy whatever klass derives from.
#define DEFINE_ART_MODULE(klass)                                                            \
  extern "C" {                                                                              \
  art::ModuleBase* make_module(fhicl::ParameterSet const& pset, art::ProcessingFrame const&) \
  {                                                                                         \
    return new klass(pset);                                                                 \
  }                                                                                         \
  art::Worker* make_worker_from_module(std::shared_ptr<art::ModuleBase> mod,                \
                                       art::ModuleDescription const& md,                    \
                                       art::WorkerParams const& wp)                         \
  {                                                                                         \
    return art::detail::makeWorkerFromModule<klass>(std::move(mod), md, wp);                \
  }                                                                                         \
  art::ModuleType moduleType() { return art::detail::ModuleBaseOf<klass>::moduleType; }     \
  art::ModuleThreadingType moduleThreadingType() { return art::ModuleThreadingType::legacy; } \
  ART_DETAIL_DESCRIPTION_ENTRY_POINTS()                                                     \
  }

#endif
