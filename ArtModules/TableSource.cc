#include "ArtModules/TableSource.h"

#include "ArtServices/DBInterface.h"

#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "artdaq-core/Utilities/SimpleLookupPolicy.hh"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace kt30 {

char const* const kNotApplicable = "not_applicable";

std::string tableSourceSetting(fhicl::ParameterSet const& p, char const* key, bool needed)
{
  return needed ? p.get<std::string>(key) : std::string{kNotApplicable};
}

std::string tableFilePath(std::string const& fname, std::string const& fpath)
{
  using ArgType = artdaq::SimpleLookupPolicy::ArgType;
  ArgType argType = ArgType::ENV_VAR;
  if (std::getenv(fpath.c_str()) == nullptr) {
    if (fpath.find_first_of("/.") != std::string::npos) {
      argType = ArgType::PATH_STRING;
    }
    else {
      // A plain name of a variable that is not set: search the working
      // directory, and leave the variable set for modules made later.
      (void)::setenv(fpath.c_str(), ".", 0);
    }
  }
  artdaq::SimpleLookupPolicy const lookup_policy(fpath, argType);
  std::string fullPath = fname;
  try {
    fullPath = lookup_policy(fname);
  }
  catch (...) {
    // Not found along the path: the reader gets the plain name, relative to
    // the working directory, and reports what it cannot open.
  }
  return fullPath;
}

SymTable readTableFile(std::string const& fname, std::string const& fpath, std::size_t size)
{
  SymTable table;
  readTable(tableFilePath(fname, fpath), table, size);
  return table;
}

bool startRun(art::RunNumber_t run, art::RunNumber_t& current_run, bool use_db_for_table)
{
  if (run == current_run) {
    return false;
  }
  // Recorded before any loading, so a run whose load fails counts as
  // prepared and keeps the coder it had.
  current_run = run;
  return use_db_for_table;
}

SymTable readTableFromRows(std::function<db::result()> const& fetch, std::string const& column)
{
  SymTable table;
  try {
    db::result const r = fetch();
    if (!r.check_cell(column, 0)) {
      throw cet::exception("DBError") << "no data for " << column << "@compression_symtables";
    }
    std::istringstream text{r.get<std::string>(column, 0)};
    readTable(text, table, 4096);
  }
  catch (std::runtime_error const&) {
    mf::LogError("DBError") << "cannot read db";
    throw;
  }
  return table;
}

SymTable readTableFromDatabase(std::string const& column)
{
  return readTableFromRows(
    [] {
      art::ServiceHandle<DBInterface> const dbi;
      return dbi->latest("calib.compression_symtables", "");
    },
    column);
}

}  // namespace kt30
