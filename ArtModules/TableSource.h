#ifndef QUARLEN_ARTMODULES_TABLESOURCE_H
#define QUARLEN_ARTMODULES_TABLESOURCE_H

// Where the table-code modules (KT30Compression, KT30Decompression) get their
// code table: a table file found along a search path, read once when the
// module is made, or the run database's "calib.compression_symtables",
// read again at every new run. The modules keep their own settings and
// coder; these are the steps they share.

#include "ArtServices/kt30db_result.h"
#include "Compression/SymTable.h"

#include "canvas/Persistency/Provenance/RunID.h"

#include <cstddef>
#include <functional>
#include <string>

namespace fhicl {
class ParameterSet;
}

namespace kt30 {

// What a setting of the table source not in use holds.
extern char const* const kNotApplicable;

// The value of `key`, required, when the table source in use needs it;
// otherwise the key is not looked at and the result is kNotApplicable.
std::string tableSourceSetting(fhicl::ParameterSet const& p, char const* key, bool needed);

// The path under which the table file `fname` is read. `fpath` names an
// environment variable holding the search path if such a variable exists
// (even empty); else, holding a '/' or a '.', it is the search path itself;
// else the variable it names is set to "." (the working directory). A file
// that the search does not find is read under its plain name.
std::string tableFilePath(std::string const& fname, std::string const& fpath);

// The table of the file `fname` found along `fpath` (tableFilePath);
// `size` is the number of entries to expect.
SymTable readTableFile(std::string const& fname, std::string const& fpath, std::size_t size);

// Records `run` as the one prepared and tells whether a table must be read
// for it: only for a run other than the one prepared last, and only when the
// table comes from the database.
bool startRun(art::RunNumber_t run, art::RunNumber_t& current_run, bool use_db_for_table);

// The table in column `column` of the rows that `fetch` returns, which must
// all hold the same one. No such cell, an empty (or NULL) one, or rows with
// different tables: cet::exception "DBError". A std::runtime_error from
// `fetch` or from reading the table is logged ("DBError", "cannot read db")
// and rethrown; every other exception passes through unlogged.
SymTable readTableFromRows(std::function<db::result()> const& fetch, std::string const& column);

// The table in column `column` of "calib.compression_symtables" for the run
// that the DBInterface service holds: the newest run before it.
SymTable readTableFromDatabase(std::string const& column);

}  // namespace kt30

#endif
