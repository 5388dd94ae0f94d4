#ifndef art_Framework_Art_OutputsOverInputs_h
#define art_Framework_Art_OutputsOverInputs_h
// A job never writes over its own input: an output file that is the same
// file as an input (device and inode, whatever path or link reaches it)
// would replace the input when the output gets its final name, and a
// filtering job would lose every event it drops. Nor do two of its outputs
// write one file: the one closed last would replace the other's.

#include "fhiclcpp/ParameterSet.h"

namespace art {
  // Throws art::Exception(Configuration) naming the output, its module and
  // the input when the fileName of an output module, the TFileService file
  // or a message file (services.message.file, a destination's filename) is
  // the same file as one of source.fileNames, or naming both outputs when
  // two of these name one file. Runs before anything is opened for writing;
  // paths that don't exist yet are fine.
  void refuseOutputsOverInputs(fhicl::ParameterSet const& job);
}

#endif
