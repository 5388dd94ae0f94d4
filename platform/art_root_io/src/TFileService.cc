/*
 * Files the histograms a module makes under that module's label and has them written after the end
 * of the job. The constructor checks the file name and then subscribes to the registry's signals:
 * entering a module records its label, leaving it clears the flag, and the end of the job triggers
 * the write. make reads that state through currentDirectory, so it works only between the two
 * module signals.
 */
#include "art_root_io/TFileService.h"

#include "art/Framework/Services/Registry/ActivityRegistry.h"
#include "canvas/Utilities/Exception.h"
#include "fhiclcpp/ParameterSet.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

  [[noreturn]] void refuseFile(std::string const& fileName, char const* reason)
  {
    throw art::Exception{art::errors::Configuration}
      << "TFileService cannot write its file '" << fileName << "': " << reason << '\n';
  }

  // Refuses at the start of the job a file that could not be written at its end.
  void checkWritableDirectory(std::string const& fileName)
  {
    if (fileName.empty() || fileName.back() == '/')
      refuseFile(fileName, "no file name");
    auto const slash = fileName.rfind('/');
    // Keeping the slash makes /h.json give the root directory instead of an empty name; a plain
    // h.json is checked against the current directory.
    std::string const directory = slash == std::string::npos ? "." : fileName.substr(0, slash + 1);
    if (::access(directory.c_str(), W_OK) != 0)
      refuseFile(fileName, std::strerror(errno));
  }

}

art::TFileService::TFileService(fhicl::ParameterSet const& pset, ActivityRegistry& registry)
  : fileName_{pset.get<std::string>("fileName")}
{
  // This comes before the subscriptions, so a refused file leaves no callbacks to an object whose
  // construction failed.
  checkWritableDirectory(fileName_);
  registry.sPreModuleTransition.watch(this, &TFileService::enterModule);
  registry.sPostModuleTransition.watch(this, &TFileService::leaveModule);
  registry.sPostEndJob.watch(this, &TFileService::writeFile);
}

std::string const& art::TFileService::currentDirectory() const
{
  if (!inModule_)
    throw Exception{errors::LogicError} << "TFileService::make is called outside a module, so there is "
                                        << "no module label to name the histogram's directory\n";
  return currentModule_;
}

void art::TFileService::enterModule(ModuleDescription const& module, Transition)
{
  currentModule_ = module.moduleLabel();
  inModule_ = true;
}

// The old label stays in currentModule_; inModule_ alone tells whether it may be used.
void art::TFileService::leaveModule(ModuleDescription const&, Transition) { inModule_ = false; }

void art::TFileService::writeFile() { file_.write(fileName_); }
