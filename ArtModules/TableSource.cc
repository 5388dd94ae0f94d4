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

namespace {

// Where a table file was looked for: its path, and when the search did not
// find it, which directories were searched and what set them.
struct TableLookup {
  std::string path;
  std::string missed;  // empty when found
};

TableLookup lookUpTableFile(std::string const& fname, std::string const& fpath)
{
  using ArgType = artdaq::SimpleLookupPolicy::ArgType;
  ArgType argType = ArgType::ENV_VAR;
  std::string origin = "the environment variable " + fpath + " named by \"table_file_path\"";
  if (std::getenv(fpath.c_str()) == nullptr) {
    if (fpath.find_first_of("/.") != std::string::npos) {
      argType = ArgType::PATH_STRING;
      origin = "\"table_file_path\"";
    }
    else {
      // A plain name of a variable that is not set: search the working
      // directory, and leave the variable set for modules made later.
      (void)::setenv(fpath.c_str(), ".", 0);
      origin += ", which was unset and is now \".\"";
    }
  }
  artdaq::SimpleLookupPolicy const lookup_policy(fpath, argType);
  TableLookup found{fname, {}};
  try {
    found.path = lookup_policy(fname);
  }
  catch (...) {
    // Not found along the path: the reader gets the plain name, relative to
    // the working directory, and reports what it cannot open.
    char const* const value = argType == ArgType::ENV_VAR ? std::getenv(fpath.c_str()) : fpath.c_str();
    std::string const searchPath = value != nullptr ? value : "";
    found.missed = "searched for along " +
                   (searchPath.empty() ? std::string{"an empty search path"} : "\"" + searchPath + "\"") +
                   " (set by " + origin + "), then as a plain name in the working directory";
  }
  return found;
}

}  // namespace

std::string tableFilePath(std::string const& fname, std::string const& fpath)
{
  return lookUpTableFile(fname, fpath).path;
}

SymTable readTableFile(std::string const& fname, std::string const& fpath, std::size_t size)
{
  SymTable table;
  auto const lookup = lookUpTableFile(fname, fpath);
  try {
    readTable(lookup.path, table, size);
  }
  catch (cet::exception& e) {
    // A file the search missed: say where it was looked for.
    if (!lookup.missed.empty())
      e << "; " << lookup.missed;
    throw;
  }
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
    // A NULL cell reads as empty text, which the reader would take for a
    // table without entries: it is no table, as a missing row is.
    if (!r.check_cell(column, 0) || r.get<std::string>(column, 0).empty()) {
      throw cet::exception("DBError") << "no data for " << column << "@compression_symtables";
    }
    // Rows that disagree leave the table to the order the server returns
    // them in.
    for (std::size_t row = 1; row < r.rows(); ++row) {
      if (r.get<std::string>(column, row) != r.get<std::string>(column, 0)) {
        throw cet::exception("DBError")
          << r.rows() << " rows of run " << (r.check_cell("run", 0) ? r.get<std::string>("run", 0) : "?")
          << " in compression_symtables hold different tables in " << column;
      }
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
