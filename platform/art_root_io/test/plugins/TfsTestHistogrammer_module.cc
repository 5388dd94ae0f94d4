// Makes two histograms through TFileService in beginJob and fills them in
// each event: "adc" (TH1F, 4 bins over [0, 8)) with the event number plus
// "offset", and "width" (TH1D, 2 bins over [0, 1)) with -1, its underflow.
// With "failAtEvent: N" it throws at event N.

#include "TH1D.h"
#include "TH1F.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "art_root_io/TFileService.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace tfstest {

  class TfsTestHistogrammer : public art::EDAnalyzer {
  public:
    explicit TfsTestHistogrammer(fhicl::ParameterSet const& p)
      : art::EDAnalyzer{p}, offset_{p.get<double>("offset", 0.0)}, failAtEvent_{p.get<unsigned>("failAtEvent", 0)}
    {
    }

    void beginJob() override
    {
      art::ServiceHandle<art::TFileService> tfs;
      adc_ = tfs->make<TH1F>("adc", "ADC counts;counts;events", 4, 0.0, 8.0);
      width_ = tfs->make<TH1D>("width", "pulse width", 2, 0.0, 1.0);
    }

    void analyze(art::Event const& e) override
    {
      if (e.event() == failAtEvent_)
        throw cet::exception("TfsTest") << "failing on purpose at event " << e.event();
      adc_->Fill(e.event() + offset_);
      width_->Fill(-1.0);
    }

  private:
    double offset_;
    unsigned failAtEvent_;
    TH1F* adc_{nullptr};
    TH1D* width_{nullptr};
  };

}

DEFINE_ART_MODULE(tfstest::TfsTestHistogrammer)
