#ifndef FHICLCPP_TYPES_CONFIGURATIONTABLE_H
#define FHICLCPP_TYPES_CONFIGURATIONTABLE_H

namespace fhicl {

// Base of validated configuration descriptions. Modules here read their
// settings from a ParameterSet, so this carries nothing.
class ConfigurationTable {
public:
  virtual ~ConfigurationTable() = default;
};

} // namespace fhicl

#endif
