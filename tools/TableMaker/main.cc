// make-code-table: see MakeCodeTable.h, or run it with --help.
#include "tools/TableMaker/MakeCodeTable.h"

#include <iostream>

int main(int argc, char** argv) {
  return kt30::makeCodeTable(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
