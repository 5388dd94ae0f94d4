#include "LibraryCodecs.h"

namespace quarlen::bench {

std::vector<std::unique_ptr<Codec>> makeLibraryCodecs(DataSet const&) { return {}; }

}  // namespace quarlen::bench
