/*
 * Checks typed reading and writing of parameter sets through the public interface. The reading
 * tests share one set parsed from text, with many entries at the edges of the types they are read
 * as: one list of reads must succeed, a table of cases must throw with a given category and key,
 * and defaults are tried on present and missing names. The writing tests build sets with put, send
 * one through to_string and the parser and back, and compare the whole set after refused puts.
 */
#include "fhiclcpp/ParameterSet.h"
#include "fhiclcpp/make_ParameterSet.h"

#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

fhicl::ParameterSet const& settings()
{
  // Parsed once, on the first call, and const from then on, so the tests can share it in whatever
  // order they run. The fcl delimiter is needed because quoted_complex contains a closing
  // parenthesis followed by a quote, which would end a plain raw string.
  static fhicl::ParameterSet const p = fhicl::make_ParameterSet_from_string(R"fcl(
    flag: true
    off: false
    count: -42
    u32max: 4294967295
    u32over: 4294967296
    u64max: 18446744073709551615
    i64min: -9223372036854775808
    i64over: 9223372036854775808
    minus_one: -1
    minus_zero: -0
    hex: 0xff
    million: 1e6
    ratio: 2.5
    fraction: 1.5
    huge: 1e999
    name: "quoted text"
    word: bare_word
    numbers: [1, 2, 3]
    words: [a, "b c"]
    grid: [[1, 2], [3]]
    mixed: [1, two]
    signed_list: [1, -2]
    empty: []
    nested: { inner: { depth: 7 } }
    modules: [{ label: m1 }, { label: m2 }]
    nothing: nil
    quoted_int: "32"
    quoted_hex: '0x20'
    quoted_float: "2.5e1"
    quoted_bool: "true"
    quoted_word: "yes"
    quoted_complex: "(1, 2)"
    padded: 007
    z: (1.5, -2)
    wide: 0x10000000000000000
    ident: @id::00ff
  )fcl");
  return p;
}

TEST(ParameterSetGet, ConvertsEveryReadType)
{
  auto const& p = settings();
  EXPECT_TRUE(p.get<bool>("flag"));
  EXPECT_FALSE(p.get<bool>("off"));
  EXPECT_EQ(p.get<int>("count"), -42);
  EXPECT_EQ(p.get<long>("count"), -42L);
  EXPECT_EQ(p.get<std::int8_t>("count"), -42);
  // The largest value of an unsigned type must still be read. u32over is one more than 32 bits
  // hold and needs a 64-bit std::size_t.
  EXPECT_EQ(p.get<std::uint32_t>("u32max"), 4294967295u);
  EXPECT_EQ(p.get<std::uint64_t>("u64max"), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(p.get<std::size_t>("u32over"), std::size_t{4294967296});
  // The smallest int64 has the magnitude 9223372036854775808, one more than the largest positive
  // int64, so the range check has to take the sign into account.
  EXPECT_EQ(p.get<std::int64_t>("i64min"), std::numeric_limits<std::int64_t>::min());
  // The canonical text of -0 is 0, so no sign is left to refuse for an unsigned type.
  EXPECT_EQ(p.get<unsigned>("minus_zero"), 0u);
  EXPECT_EQ(p.get<unsigned short>("hex"), 255);
  EXPECT_EQ(p.get<int>("million"), 1000000);
  EXPECT_DOUBLE_EQ(p.get<double>("ratio"), 2.5);
  EXPECT_DOUBLE_EQ(p.get<double>("count"), -42.0);
  EXPECT_FLOAT_EQ(p.get<float>("ratio"), 2.5f);
  EXPECT_EQ(p.get<std::string>("name"), "quoted text");
  EXPECT_EQ(p.get<std::string>("word"), "bare_word");
  // Numbers come back as strings in their canonical text, not as they were written; padded and hex
  // below show the difference.
  EXPECT_EQ(p.get<std::string>("ratio"), "2.5");
  EXPECT_EQ(p.get<std::vector<int>>("numbers"), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(p.get<std::vector<std::string>>("words"), (std::vector<std::string>{"a", "b c"}));
  EXPECT_EQ(p.get<std::vector<std::vector<unsigned>>>("grid"), (std::vector<std::vector<unsigned>>{{1, 2}, {3}}));
  EXPECT_TRUE(p.get<std::vector<double>>("empty").empty());
  EXPECT_EQ(p.get<int>("nested.inner.depth"), 7);
  // A table read out as its own set takes paths that start inside it.
  EXPECT_EQ(p.get<fhicl::ParameterSet>("nested").get<int>("inner.depth"), 7);
  EXPECT_EQ(p.get<int>("numbers[2]"), 3);

  // Every atom converts by its text.
  EXPECT_EQ(p.get<int>("quoted_int"), 32);
  EXPECT_EQ(p.get<unsigned>("quoted_hex"), 32u);
  EXPECT_DOUBLE_EQ(p.get<double>("quoted_float"), 25.0);
  // 2.5e1 is 25, a whole number, so the integer read accepts it despite the point and the
  // exponent.
  EXPECT_EQ(p.get<int>("quoted_float"), 25);
  EXPECT_TRUE(p.get<bool>("quoted_bool"));
  EXPECT_EQ(p.get<std::string>("flag"), "true");
  EXPECT_EQ(p.get<std::string>("nothing"), "nil");
  EXPECT_EQ(p.get<std::string>("padded"), "7");
  EXPECT_EQ(p.get<std::string>("hex"), "255");
  EXPECT_EQ(p.get<std::string>("z"), "(1.5,-2)");
  // The string holds just the hex digits; the @id:: marker is left out.
  EXPECT_EQ(p.get<std::string>("ident"), "00ff");
  EXPECT_EQ(p.get<std::complex<double>>("z"), (std::complex<double>{1.5, -2}));
  EXPECT_EQ(p.get<std::complex<float>>("quoted_complex"), (std::complex<float>{1, 2}));
  // A real number converts to a complex one with imaginary part zero. The reverse is refused, as
  // the case for z as a double shows.
  EXPECT_EQ(p.get<std::complex<double>>("count"), (std::complex<double>{-42, 0}));
  // wide is 2 to the power 64, which a double holds exactly, so an exact comparison is right here.
  // The same value is refused for uint64 in the next test.
  EXPECT_EQ(p.get<double>("wide"), 18446744073709551616.0);

  auto const modules = p.get<std::vector<fhicl::ParameterSet>>("modules");
  ASSERT_EQ(modules.size(), 2u);
  EXPECT_EQ(modules[1].get<std::string>("label"), "m2");
  EXPECT_EQ(p.get<std::string>("modules[0].label"), "m1");
}

struct Failure {
  std::string call;     // what the case does, for the failure message
  std::function<void(fhicl::ParameterSet const&)> get;
  std::string category; // of the fhicl::exception
  std::string key;      // that the message must name
};

TEST(ParameterSetGet, BadLookupsThrowTheConfigurationErrorNamingTheKey)
{
  using P = fhicl::ParameterSet;
  // For a failing element the key expected is that of the element, such as mixed[1], not the
  // sequence asked for. A default does not rescue a value of the wrong type, as the last case
  // shows.
  std::vector<Failure> const cases = {
    {"missing key", [](P const& p) { p.get<int>("absent"); }, "cant_find", "absent"},
    {"missing nested key", [](P const& p) { p.get<int>("nested.inner.absent"); }, "cant_find", "nested.inner.absent"},
    {"path through a number", [](P const& p) { p.get<int>("count.x"); }, "cant_find", "count.x"},
    {"index past the end", [](P const& p) { p.get<int>("numbers[3]"); }, "cant_find", "numbers[3]"},
    {"string as int", [](P const& p) { p.get<int>("name"); }, "type_mismatch", "name"},
    {"number as bool", [](P const& p) { p.get<bool>("count"); }, "type_mismatch", "count"},
    {"table as string", [](P const& p) { p.get<std::string>("nested"); }, "type_mismatch", "nested"},
    {"sequence as int", [](P const& p) { p.get<int>("numbers"); }, "type_mismatch", "numbers"},
    {"number as sequence", [](P const& p) { p.get<std::vector<int>>("count"); }, "type_mismatch", "count"},
    {"bad element", [](P const& p) { p.get<std::vector<int>>("mixed"); }, "type_mismatch", "mixed[1]"},
    {"number as table", [](P const& p) { p.get<fhicl::ParameterSet>("count"); }, "type_mismatch", "count"},
    {"nil as int", [](P const& p) { p.get<int>("nothing"); }, "type_mismatch", "nothing"},
    {"quoted word as int", [](P const& p) { p.get<int>("quoted_word"); }, "type_mismatch", "quoted_word"},
    {"quoted word as bool", [](P const& p) { p.get<bool>("quoted_word"); }, "type_mismatch", "quoted_word"},
    {"quoted number as bool", [](P const& p) { p.get<bool>("quoted_int"); }, "type_mismatch", "quoted_int"},
    {"complex as double", [](P const& p) { p.get<double>("z"); }, "type_mismatch", "z"},
    {"word as complex", [](P const& p) { p.get<std::complex<double>>("word"); }, "type_mismatch", "word"},
    {"wide hex as uint64", [](P const& p) { p.get<std::uint64_t>("wide"); }, "type_mismatch", "wide"},
    {"fraction as int", [](P const& p) { p.get<int>("fraction"); }, "type_mismatch", "fraction"},
    {"above int8", [](P const& p) { p.get<std::int8_t>("hex"); }, "type_mismatch", "hex"},
    {"above uint32", [](P const& p) { p.get<std::uint32_t>("u32over"); }, "type_mismatch", "u32over"},
    {"above int64", [](P const& p) { p.get<std::int64_t>("i64over"); }, "type_mismatch", "i64over"},
    {"above int", [](P const& p) { p.get<int>("u64max"); }, "type_mismatch", "u64max"},
    {"above double", [](P const& p) { p.get<double>("huge"); }, "type_mismatch", "huge"},
    {"negative unsigned", [](P const& p) { p.get<unsigned>("minus_one"); }, "type_mismatch", "minus_one"},
    {"negative size_t", [](P const& p) { p.get<std::size_t>("count"); }, "type_mismatch", "count"},
    {"negative uint64", [](P const& p) { p.get<std::uint64_t>("minus_one"); }, "type_mismatch", "minus_one"},
    {"negative in a sequence", [](P const& p) { p.get<std::vector<unsigned>>("signed_list"); }, "type_mismatch",
     "signed_list[1]"},
    {"sequence as element", [](P const& p) { p.get<std::vector<unsigned>>("grid"); }, "type_mismatch", "grid[0]"},
    {"wrong type despite default", [](P const& p) { p.get<int>("name", 3); }, "type_mismatch", "name"},
  };
  for (auto const& c : cases) {
    try {
      // An exception of another type is not caught here and fails the test, leaving the cases
      // after it unrun.
      c.get(settings());
      ADD_FAILURE() << c.call << ": no exception";
    }
    catch (fhicl::exception const& e) {
      EXPECT_EQ(e.category(), c.category) << c.call;
      // The key is searched for with its quotes, so a message naming "count.x" does not pass for
      // one naming "count".
      EXPECT_NE(std::string{e.what()}.find("\"" + c.key + "\""), std::string::npos) << c.call << ": " << e.what();
    }
  }
}

TEST(ParameterSetGet, DefaultsAndPresenceOnlyApplyToMissingKeys)
{
  auto const& p = settings();
  EXPECT_EQ(p.get<int>("absent", 5), 5);
  EXPECT_EQ(p.get<int>("count", 5), -42);
  EXPECT_EQ(p.get<std::string>("absent", "fallback"), "fallback");

  int value = 9;
  // The variable starts at 9 so that a write on the missing key would show.
  EXPECT_FALSE(p.get_if_present("absent", value));
  EXPECT_EQ(value, 9);
  EXPECT_TRUE(p.get_if_present("nested.inner.depth", value));
  EXPECT_EQ(value, 7);

  // A nil value counts as present.
  EXPECT_TRUE(p.has_key("nothing"));
  EXPECT_TRUE(p.has_key("modules[1].label"));
  EXPECT_FALSE(p.has_key("modules[2]"));
  // A malformed path is answered with false rather than an exception.
  EXPECT_FALSE(p.has_key("nested..inner"));

  EXPECT_TRUE(p.is_key_to_table("nested.inner"));
  EXPECT_FALSE(p.is_key_to_table("numbers"));
  EXPECT_TRUE(p.is_key_to_sequence("empty"));
  EXPECT_FALSE(p.is_key_to_sequence("absent"));
}

TEST(ParameterSetPut, AddsReplacesAndRoundTrips)
{
  fhicl::ParameterSet inner;
  inner.put("depth", 3);

  fhicl::ParameterSet p;
  p.put("module_label", "first");
  p.put("module_type", std::string{"Producer"});
  p.put("module_label", "second"); // replaces, keeps its place
  p.put("a.b.c", 1);               // creates the tables on the way
  p.put("a.b.d", -2);
  p.put("u64", std::numeric_limits<std::uint64_t>::max());
  p.put("i64", std::numeric_limits<std::int64_t>::min());
  // 0.1 has no exact binary form, so the text written must carry enough digits to read back as the
  // same double.
  p.put("tenth", 0.1);
  p.put("tricky", std::string{"quote \" backslash \\ newline \n tab \t"});
  p.put("flags", std::vector<bool>{true, false});
  p.put("tables", std::vector<fhicl::ParameterSet>{inner, inner});
  p.put("inner", inner);
  p.put("z", std::complex<double>{0.1, -1e300});

  // Names keep the order of their first put: module_label stays in front although it was replaced,
  // and a is listed once although two puts go through it.
  EXPECT_EQ(p.get_names(), (std::vector<std::string>{"module_label", "module_type", "a", "u64", "i64", "tenth",
                                                     "tricky", "flags", "tables", "inner", "z"}));
  EXPECT_EQ(p.get<std::string>("module_label"), "second");
  EXPECT_EQ(p.get<int>("a.b.d"), -2);
  EXPECT_EQ(p.get<fhicl::ParameterSet>("a.b").get_names(), (std::vector<std::string>{"c", "d"}));
  EXPECT_EQ(p.get<std::uint64_t>("u64"), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(p.get<std::int64_t>("i64"), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(p.get<double>("tenth"), 0.1);
  EXPECT_EQ(p.get<int>("tables[1].depth"), 3);

  // The text form reads back into an equal set, values exactly kept.
  fhicl::ParameterSet const reread = fhicl::make_ParameterSet_from_string(p.to_string());
  // Equality also covers the order of the names, so this checks the order in the text as well as
  // the values.
  EXPECT_EQ(reread, p) << p.to_string();
  EXPECT_EQ(reread.get<std::string>("tricky"), p.get<std::string>("tricky"));
  EXPECT_EQ(reread.get<double>("tenth"), 0.1);
  EXPECT_EQ(reread.get<std::complex<double>>("z"), (std::complex<double>{0.1, -1e300}));

  // A path through a value that is not a table is refused, naming the key.
  try {
    p.put("u64.x", 1);
    ADD_FAILURE() << "put through a number";
  }
  catch (fhicl::exception const& e) {
    EXPECT_NE(std::string{e.what()}.find("u64.x"), std::string::npos) << e.what();
  }
}

TEST(ParameterSetPut, RefusedPutsLeaveTheSetAsItWas)
{
  fhicl::ParameterSet p = fhicl::make_ParameterSet_from_string("seq: [1, nil] gap: nil n: 3");
  // The cases work on the same p and are compared with this copy one by one, so a change is first
  // reported with the key that caused it.
  fhicl::ParameterSet const before = p;
  struct Case {
    char const* key;
    char const* category;
  };
  // Several of these keys can fail after earlier parts would have had to be created: fresh.list[0]
  // needs a table fresh before it turns out that list is no sequence, and an empty fresh must not
  // stay behind.
  for (Case const c : {Case{"fresh.list[0]", "cant_find"},   // new table, then no sequence in it
                       Case{"gap.inner[2]", "cant_find"},    // nil made a table, then no sequence
                       Case{"seq[1].x[0]", "cant_find"},     // nil element made a table
                       Case{"seq[5]", "cant_find"},
                       Case{"n.x", "type_mismatch"},
                       Case{"two words", "cant_find"},      // would not read back
                       Case{"a.9lives", "cant_find"},
                       Case{"", "cant_find"}}) {
    try {
      p.put(c.key, 1);
      ADD_FAILURE() << "put of \"" << c.key << "\" was accepted";
    }
    catch (fhicl::exception const& e) {
      EXPECT_EQ(e.category(), c.category) << c.key << ": " << e.what();
      // For the empty key this search succeeds in any message, so its category is what counts.
      EXPECT_NE(std::string{e.what()}.find(c.key), std::string::npos) << e.what();
    }
    EXPECT_EQ(p, before) << c.key << " left " << p.to_string();
  }
}

} // namespace
