/*
 * Copies a pqxx result into a map from column name to text cells and answers questions about its
 * shape. The constructor fills the map row by row, so the columns end up equally long, and the row
 * count relies on that. Positions by index follow the map's order. Lookups outside the table end
 * in exceptions that carry the table name if one was set.
 */
#include "ArtServices/kt30db_result.h"

#include <boost/tokenizer.hpp>
#include <pqxx/result>

#include <iterator>

namespace kt30::db {

namespace {

bool is_brace_text(std::string const& text)
{
  // The size test must come first, since front and back are undefined for an empty text.
  return text.size() >= 2 && text.front() == '{' && text.back() == '}';
}

// Splits the inside of a brace text at the commas outside double quotes;
// nested braces stay inside the elements.
void append_elements(std::string const& brace_text, std::vector<std::string>& elements)
{
  // For {1,"a,b"} the inside is 1,"a,b", which gives the two elements 1 and a,b.
  std::string const inner = brace_text.substr(1, brace_text.size() - 2);
  boost::tokenizer<boost::escaped_list_separator<char>> tokens{inner};
  for (auto const& token : tokens)
    elements.push_back(token);
}

} // namespace

result::result(pqxx::result const& r) : query_{r.query()}
{
  auto const ncolumns = r.columns();
  // Columns are entered before any row is looked at, so an empty result still knows its column
  // names.
  for (pqxx::row::size_type i = 0; i < ncolumns; ++i)
    cells_.try_emplace(r.column_name(i));
  if (r.empty())
    return;

  std::size_t n = 0;
  for (auto const& row : r) {
    for (auto const& field : row) {
      auto& column = cells_[field.name()];
      if (column.size() <= n)
        column.resize(n + 1);
      auto& target = column[n];
      // An SQL NULL arrives here as empty text and can no longer be told from an empty string.
      target.first = field.c_str();
      if (is_brace_text(target.first))
        append_elements(target.first, target.second);
    }
    ++n;
  }
}

result& result::set_table_name(std::string const& name)
{
  table_name_ = name;
  return *this;
}

std::string const& result::column_name(std::size_t column) const
{
  if (column >= columns())
    throw cet::exception("dbi::set") << "column " << column << " does not exist" << table_suffix();
  return std::next(cells_.begin(), static_cast<std::ptrdiff_t>(column))->first;
}

std::vector<std::string> result::column_names() const
{
  std::vector<std::string> names;
  names.reserve(cells_.size());
  for (auto const& entry : cells_)
    names.push_back(entry.first);
  return names;
}

std::size_t result::rows() const
{
  // Any column would do, because all of them have the same number of cells.
  return cells_.empty() ? 0 : cells_.begin()->second.size();
}

bool result::check_cell(std::string const& column, std::size_t row) const
{
  auto const found = cells_.find(column);
  return found != cells_.end() && row < found->second.size();
}

bool result::check_cell(std::size_t column, std::size_t row) const
{
  // The column test guards the std::next after it, which must not step past the end of the map.
  return column < columns() &&
         row < std::next(cells_.begin(), static_cast<std::ptrdiff_t>(column))->second.size();
}

void result::wipe()
{
  // The columns stay in the map, so columns() is unchanged while rows() becomes 0.
  for (auto& entry : cells_)
    entry.second.clear();
}

cet::exception result::no_cell(std::string const& column_label, std::size_t row) const
{
  return cet::exception("dbi::get") << "no cell (" << column_label << "," << row << ")"
                                    << table_suffix();
}

cet::exception result::bad_cast(std::string const& column_label, std::size_t row,
                                char const* reason) const
{
  return cet::exception("dbi::get") << "bad cast in (" << column_label << "," << row << ")"
                                    << table_suffix() << ": " << reason;
}

std::string result::table_suffix() const
{
  return table_name_.empty() ? std::string{} : " in table " + table_name_;
}

} // namespace kt30::db
