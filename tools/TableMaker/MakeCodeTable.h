// The make-code-table command: a code table for the table-code compressor
// from the digitizer fragments of event files.
#ifndef TOOLS_TABLEMAKER_MAKECODETABLE_H
#define TOOLS_TABLEMAKER_MAKECODETABLE_H

#include <iosfwd>
#include <string>
#include <vector>

namespace kt30 {

// Runs the command on its arguments (without the program name): the summary
// goes to out, errors to err. Returns the exit status: 0 when the table was
// written, 1 when it could not be made (the output file is then untouched),
// 2 for a bad command line.
int makeCodeTable(std::vector<std::string> const& args, std::ostream& out, std::ostream& err);

}  // namespace kt30

#endif
