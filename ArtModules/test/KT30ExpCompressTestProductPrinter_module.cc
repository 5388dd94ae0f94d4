// KT30ExpCompressTestProductPrinter: a test analyzer that prints what the
// CompressedV172x products it is given hold, one line per product and one
// per compressed fragment, on standard output:
//
//   product <label>:<instance> event <n> width <bits> algo <algo> bias <bias> fragments <count>
//   fragment <i> bits <bit count> words <code words> metadata <0|1>
//
//   print: { module_type: KT30ExpCompressTestProductPrinter products: [ "pod:V1720" ] }

#include "Data/CompressedV172x.h"

#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "canvas/Utilities/InputTag.h"
#include "fhiclcpp/ParameterSet.h"

#include <cstddef>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace kt30::test {

class KT30ExpCompressTestProductPrinter : public art::EDAnalyzer {
public:
  explicit KT30ExpCompressTestProductPrinter(fhicl::ParameterSet const& p)
    : art::EDAnalyzer{p}, products_{p.get<std::vector<std::string>>("products")}
  {
  }

  void analyze(art::Event const& e) override
  {
    for (std::string const& tag : products_) {
      CompressedV172x const& prod = *e.getValidHandle<CompressedV172x>(art::InputTag{tag});
      std::ostringstream text;
      text << "product " << tag << " event " << e.event() << " width " << prod.getAdcBits() << " algo "
           << static_cast<unsigned>(prod.getAlgo()) << " bias " << prod.getBias() << " fragments "
           << prod.size() << '\n';
      for (std::size_t i = 0; i != prod.size(); ++i) {
        text << "fragment " << i << " bits " << prod.fragmentBitCount(i) << " words " << prod.fragment(i).size()
             << " metadata " << (prod.metadataPresent().at(i) ? 1 : 0) << '\n';
      }
      std::cout << text.str();
    }
  }

private:
  std::vector<std::string> const products_;
};

}  // namespace kt30::test

DEFINE_ART_MODULE(kt30::test::KT30ExpCompressTestProductPrinter)
