/*
 * Keeps its own copy of the module description for description() to return.
 */
#include "art/Framework/Core/Worker.h"

#include "art/Framework/Core/WorkerParams.h"

namespace art {
  Worker::Worker(ModuleDescription const& md, WorkerParams const&) : md_{md} {}
}
