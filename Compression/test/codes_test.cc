// Generated codes: the primitives, subexp<k>, pod and generateTable.
#include "Compression/Codes.h"
#include "Compression/SymTable.h"
#include "cetlib_except/exception.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace kt30;

namespace {
// Checks generated codes at three levels: the bit helpers, single codes from subexp and pod, and
// whole tables from generateTable. Single codes are compared as text, which this helper writes
// with the highest bit first, so that leading zeros and the length count as well as the value. The
// tables are then validated, or written out and read back.
std::string bits(Code c)
{
  std::string s;
  // Positions from 32 up print as 0 without shifting, since value_ holds only the low 32 bits of a
  // longer code.
  for (std::uint64_t i = c.length_; i-- > 0;) s += i < 32 && ((c.value_ >> i) & 1) ? '1' : '0';
  return s;
}
}  // namespace

TEST(Codes, Primitives)
{
  EXPECT_EQ(unary_code(0), 0u);      // "0"
  EXPECT_EQ(unary_code(3), 0b1110u);  // "1110"
  // 63 ones and the closing zero fill all 64 bits, which leaves only the lowest bit clear.
  EXPECT_EQ(unary_code(63), ~std::uint64_t{1});
  EXPECT_EQ(unary_code(-1), 0u);
  EXPECT_EQ(b_mask(0), 0u);
  EXPECT_EQ(b_mask(5), 0b11111u);
  EXPECT_EQ(b_mask(64), ~std::uint64_t{0});
  EXPECT_EQ(b_mask(-3), 0u);
  static_assert(sizeof(Code) == sizeof(std::uint64_t));
}

TEST(Codes, SubexpCases)
{
  struct Case {
    Func f;
    std::uint64_t n;
    char const* code;
  } const cases[] = {
    {subexp<0>, 0, "0"},       {subexp<0>, 1, "10"},       {subexp<0>, 5, "111001"},
    {subexp<0>, 2, "1100"},    {subexp<1>, 0, "00"},       {subexp<1>, 1, "01"},
    {subexp<1>, 2, "100"},     {subexp<1>, 3, "101"},      {subexp<1>, 4, "11000"},
    {subexp<1>, 65535, "1111111111111110111111111111111"},
  };
  for (Case const& c : cases) EXPECT_EQ(bits(c.f(c.n)), c.code) << c.n;
}

TEST(Codes, SubexpLengthsAndRange)
{
  for (std::uint64_t n = 1; n < 65536; ++n) {
    // b is the position of the highest set bit. For n = 5 it is 2, so subexp<0> takes 6 bits, as
    // in "111001" above.
    unsigned const b = 63 - static_cast<unsigned>(__builtin_clzll(n));
    EXPECT_EQ(subexp<0>(n).length_, 2 * b + 2) << n;
    // n = 1 is left out because subexp<1> codes it as "01", two bits, where the formula would give
    // one.
    if (n >= 2) {
      EXPECT_EQ(subexp<1>(n).length_, 2 * b + 1) << n;
    }
    // The largest n here has b = 15, hence 2 * 15 + 2 = 32 bits, just what value_ can hold.
    ASSERT_LE(subexp<0>(n).length_, 32u);
  }
  // Powers of two below 2^48: b is exactly the exponent.
  for (unsigned m = 1; m < 48; ++m) EXPECT_EQ(subexp<1>(std::uint64_t{1} << m).length_, 2 * m + 1);
  // Above 16 bits the code is longer than value_ and keeps its low 32 bits.
  Code const big = subexp<0>(std::uint64_t{1} << 20);
  EXPECT_EQ(big.length_, 42u);
  EXPECT_EQ(big.value_, 0xFFE00000u);  // the low 32 bits: unary ones from bit 21, zero low bits
}

TEST(Codes, PodIsAPrefixCodeOfAtMost32Bits)
{
  EXPECT_EQ(bits(pod(0)), "0");
  EXPECT_EQ(bits(pod(3)), "1110");
  // From this value on the form differs from plain unary: sixteen ones, then 16 as a 16-bit
  // number.
  EXPECT_EQ(bits(pod(16)), "11111111111111110000000000010000");
  SymTable t;
  generateTable(pod, t, 65536);
  EXPECT_NO_THROW(validateTable(t));
}

TEST(Codes, GeneratedTablesReadBack)
{
  struct Case {
    Func f;
    std::size_t count;
    bool made;
  } const cases[] = {
    {pod, 50, true},
    {subexp<0>, 50, true},
    {subexp<1>, 50, true},
    {subexp<0>, 65536, true},   // every 16-bit symbol, the longest codes 32 bits
    {subexp<1>, 65537, false},  // symbol 65536 would be the escape entry
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.count);
    // Starting with an entry in the table shows both outcomes: a refused count must leave it
    // there, and a successful call must replace it rather than append.
    SymTable t{SymCode{1, 1, 1}};
    if (!c.made) {
      try {
        generateTable(c.f, t, c.count);
        ADD_FAILURE() << "accepted";
      } catch (cet::exception const& e) {
        EXPECT_EQ(e.category(), "CodeTable");
      }
      EXPECT_EQ(t, (SymTable{SymCode{1, 1, 1}})) << "a refused count leaves the old table";
      continue;
    }
    generateTable(c.f, t, c.count);
    ASSERT_EQ(t.size(), c.count);
    // Symbols are numbered from 0, so the last one is count - 1.
    EXPECT_EQ(t.back().symbol, c.count - 1);
    std::stringstream text;
    writeTable(text, t);
    SymTable back;
    readTable(text, back, 4096);
    EXPECT_EQ(back, t);
  }
}
