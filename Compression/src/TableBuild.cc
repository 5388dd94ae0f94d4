// Optimal length-limited prefix codes by package-merge.
#include "Compression/SymTable.h"

#include "cetlib_except/exception.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace kt30 {

namespace {

// Turns symbol counts into a canonical prefix code whose longest code stays within a limit.
// buildTable collects the non-zero counts plus an escape entry, sorts them by weight and hands the
// weights to limitedLengths, which knows items only by their position in that order. Its nodes
// live in one vector and refer to each other by index, with the first n being the leaves, so a
// leaf's index is also its item's position. The lengths come back in the same order, and codes are
// then assigned by counting upwards through the items sorted by length and symbol.
struct Node {
  std::uint64_t weight;
  std::int32_t left;   // child nodes of a package, -1 for a leaf
  std::int32_t right;
};

// Clamps on wrap-around so that a very heavy package still sorts last; a wrapped sum would look
// light and break the order std::merge relies on.
std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b)
{
  std::uint64_t const s = a + b;
  return s < a ? std::numeric_limits<std::uint64_t>::max() : s;
}

// Code lengths (at most max_length) minimising the weighted length of n >= 2
// items whose weights are given in increasing order: package-merge. Each
// item's length is the number of times it is among the first 2n - 2 entries
// of the last list, counted through the packages.
std::vector<unsigned> limitedLengths(std::vector<std::uint64_t> const& weights, unsigned max_length)
{
  std::size_t const n = weights.size();
  std::vector<Node> nodes;
  nodes.reserve(n * max_length);
  std::vector<std::int32_t> leaves(n), list;
  for (std::size_t i = 0; i < n; ++i) {
    nodes.push_back(Node{weights[i], -1, -1});
    leaves[i] = static_cast<std::int32_t>(i);
  }
  list = leaves;
  for (unsigned level = 1; level < max_length; ++level) {
    std::vector<std::int32_t> packages;
    packages.reserve(list.size() / 2);
    // An odd last entry, the heaviest, is dropped. For weights 1, 1, 5 and a limit of 2, the only
    // package is 1+1=2, the merged list is 1, 1, 2, 5, and its first four entries give lengths 2,
    // 2, 1.
    for (std::size_t i = 0; i + 1 < list.size(); i += 2) {
      nodes.push_back(Node{saturatingAdd(nodes[list[i]].weight, nodes[list[i + 1]].weight),
                           list[i], list[i + 1]});
      packages.push_back(static_cast<std::int32_t>(nodes.size() - 1));
    }
    std::vector<std::int32_t> merged;
    merged.reserve(n + packages.size());
    // Both ranges are sorted by weight, and on a tie std::merge takes the leaf before the package.
    std::merge(leaves.begin(), leaves.end(), packages.begin(), packages.end(),
               std::back_inserter(merged), [&](std::int32_t a, std::int32_t b) {
                 return nodes[a].weight < nodes[b].weight;
               });
    list.swap(merged);
  }
  std::vector<unsigned> lengths(n, 0);
  // The list is long enough only because the caller has checked that n is at most 2^max_length.
  std::vector<std::int32_t> stack(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(2 * n - 2));
  while (!stack.empty()) {
    std::int32_t const k = stack.back();
    stack.pop_back();
    if (nodes[k].left < 0) {
      ++lengths[static_cast<std::size_t>(k)];
    } else {
      stack.push_back(nodes[k].left);
      stack.push_back(nodes[k].right);
    }
  }
  return lengths;
}

}  // namespace

SymTable buildTable(Histogram const& histogram, unsigned max_length)
{
  if (max_length == 0 || max_length > kMaxCodeLength)
    throw cet::exception("CodeTable") << "buildTable: the longest code must be 1 to "
                                      << kMaxCodeLength << " bits, not " << max_length;
  struct Item {
    std::uint64_t symbol;
    std::uint64_t weight;
  };
  std::vector<Item> items;
  for (std::size_t s = 0; s < std::min<std::size_t>(histogram.size(), 0x10000); ++s)
    if (histogram[s] != 0) items.push_back(Item{s, histogram[s]});
  // The escape is added even for an empty histogram, so items is never empty and order[0] below
  // exists.
  items.push_back(Item{kEscapeSymbol, 1});
  // The first test keeps the shift below the width of the 64-bit type.
  if (max_length < 64 && items.size() > (std::uint64_t{1} << max_length))
    throw cet::exception("CodeTable") << "buildTable: " << items.size()
                                      << " codes cannot be told apart in " << max_length << " bits";
  // A stable sort keeps equal weights in symbol order, so the same histogram gives the same
  // lengths with any standard library.
  std::stable_sort(items.begin(), items.end(),
                   [](Item const& a, Item const& b) { return a.weight < b.weight; });
  // A lone item keeps length 1; limitedLengths would take 2n - 2 = 0 entries and give it no bits.
  std::vector<unsigned> lengths(items.size(), 1);
  if (items.size() >= 2) {
    std::vector<std::uint64_t> weights;
    for (Item const& it : items) weights.push_back(it.weight);
    lengths = limitedLengths(weights, max_length);
  }
  // Canonical codes: by length, then by symbol (the escape last of its length).
  std::vector<std::size_t> order(items.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (lengths[a] != lengths[b]) return lengths[a] < lengths[b];
    return items[a].symbol < items[b].symbol;
  });
  SymTable table;
  table.reserve(items.size());
  std::uint64_t code = 0;
  unsigned previous = lengths[order[0]];
  for (std::size_t i : order) {
    // Lengths never decrease in this order, so the unsigned difference cannot wrap. Lengths 1, 2,
    // 2 give the codes 0, 10, 11.
    code <<= (lengths[i] - previous);
    previous = lengths[i];
    table.push_back(SymCode{items[i].symbol, code, lengths[i]});
    ++code;
  }
  return table;
}

}  // namespace kt30
