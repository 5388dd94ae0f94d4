#ifndef ART_ROOT_IO_TFILESERVICE_H
#define ART_ROOT_IO_TFILESERVICE_H
// The job's histogram file. A module makes its histograms through it,
//
//   art::ServiceHandle<art::TFileService> tfs;
//   TH1F* h = tfs->make<TH1F>("counts", "ADC counts", 100, 0., 4096.);
//
// and finds them in the file in a directory named after its label. The
// service owns them. The file (services.TFileService.fileName, or -T) is
// written when the job ends normally; see HistogramFile.h for its layout.

#include "art/Framework/Services/Registry/ServiceDeclarationMacros.h"
#include "art_root_io/HistogramFile.h"

#include <string>
#include <utility>

namespace fhicl {
  class ParameterSet;
}

namespace art {
  class ActivityRegistry;
  class ModuleDescription;
  enum class Transition;

  class TFileService {
  public:
    TFileService(fhicl::ParameterSet const& pset, ActivityRegistry& registry);

    // A new T(args...) in the directory of the module being called. Throws
    // art::Exception(LogicError) outside a module or for a name the module
    // already used.
    template <class T, class... Args>
    T* make(Args&&... args)
    {
      return file_.make<T>(currentDirectory(), std::forward<Args>(args)...);
    }

    std::string const& fileName() const { return fileName_; }

  private:
    std::string const& currentDirectory() const;
    void enterModule(ModuleDescription const& module, Transition);
    void leaveModule(ModuleDescription const&, Transition);
    void writeFile();

    std::string fileName_;
    std::string currentModule_;
    bool inModule_{false};
    HistogramFile file_;
  };
}

DECLARE_ART_SERVICE(art::TFileService, LEGACY)

#endif
