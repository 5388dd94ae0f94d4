#ifndef ART_PERSISTENCY_PRODUCTSELECTOR_H
#define ART_PERSISTENCY_PRODUCTSELECTOR_H
// Decides which products an output module keeps, from commands such as
//
//   outputCommands: [ "keep *", "drop *_rawdata_*_*", "keep artdaq::Fragments_daq_TPC_*" ]
//
// A pattern is "*" (every product) or four '_'-separated fields matched
// against FriendlyClassName, moduleLabel, instanceName and processName, each
// with the wildcards '*' (any run of characters) and '?' (one character).
// The last command that matches a product decides; a product matched by none
// is dropped. With no commands at all, everything is kept.

#include <string>
#include <vector>

namespace art::eventfile {

  class ProductSelector {
  public:
    // Throws art::Exception(Configuration) naming a malformed command.
    explicit ProductSelector(std::vector<std::string> const& commands);

    bool keeps(std::string const& friendlyClassName,
               std::string const& moduleLabel,
               std::string const& instanceName,
               std::string const& processName) const;

  private:
    struct Rule {
      bool keep;
      std::vector<std::string> fields; // one "*" or four field patterns
    };
    std::vector<Rule> rules_;
  };

  // Whether text matches pattern, with '*' and '?' as wildcards.
  bool wildcardMatch(std::string const& pattern, std::string const& text);

}

#endif
