#ifndef ARTSERVICES_KT30DB_RESULT_H
#define ARTSERVICES_KT30DB_RESULT_H

// The outcome of one SQL statement as a table of text cells, detached from
// the database library: columns ordered by name, one cell per row, and for a
// cell written in the brace form of a database array ("{1,2,3}") also its
// elements.

#include "cetlib_except/exception.h"

#include <boost/lexical_cast.hpp>

#include <cstddef>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace pqxx {
class result;
}

namespace kt30::db {

class result {
public:
  // The cell text and, for a brace text, its array elements.
  using cell = std::pair<std::string, std::vector<std::string>>;

  explicit result(pqxx::result const& r);
  result() = delete;

  std::string const& query() const { return query_; }
  std::string const& table_name() const { return table_name_; }
  result& set_table_name(std::string const& name);

  // Column indices count positions in ascending name order, not in the
  // statement.
  std::size_t columns() const { return cells_.size(); }
  std::string const& column_name(std::size_t column) const;
  std::vector<std::string> column_names() const;

  // The number of cells of the first column by name; 0 without columns.
  std::size_t rows() const;
  bool empty() const { return rows() == 0; }

  bool check_cell(std::string const& column, std::size_t row) const;
  bool check_cell(std::size_t column, std::size_t row) const;

  // Removes every cell; names, query text and table name stay.
  void wipe();

  // The cell text converted with boost::lexical_cast; "dbi::get" when the
  // cell does not exist or the text does not convert.
  template <class T>
  T get(std::string const& column, std::size_t row) const;
  template <class T>
  T get(std::size_t column, std::size_t row) const;

private:
  // Lets the tests read the array elements, which no operation exposes.
  friend struct result_test_access;

  template <class T>
  T convert(std::string const& text, std::string const& column_label, std::size_t row) const;
  cet::exception no_cell(std::string const& column_label, std::size_t row) const;
  cet::exception bad_cast(std::string const& column_label, std::size_t row,
                          char const* reason) const;
  // " in table <name>" for a named result, nothing otherwise.
  std::string table_suffix() const;

  std::map<std::string, std::vector<cell>> cells_;
  std::string query_;
  std::string table_name_;
};

template <class T>
T result::convert(std::string const& text, std::string const& column_label, std::size_t row) const
{
  try {
    return boost::lexical_cast<T>(text);
  }
  catch (boost::bad_lexical_cast const& e) {
    throw bad_cast(column_label, row, e.what());
  }
}

template <class T>
T result::get(std::string const& column, std::size_t row) const
{
  if (!check_cell(column, row))
    throw no_cell(column, row);
  return convert<T>(cells_.find(column)->second[row].first, column, row);
}

template <class T>
T result::get(std::size_t column, std::size_t row) const
{
  if (!check_cell(column, row))
    throw no_cell(std::to_string(column), row);
  auto const& entry = *std::next(cells_.begin(), static_cast<std::ptrdiff_t>(column));
  return convert<T>(entry.second[row].first, std::to_string(column), row);
}

} // namespace kt30::db

#endif
