// The DBInterface service: its plug-in entry functions, its keys and their
// defaults, and its run watches, against the test server.

#include "ArtServices/DBInterface.h"
#include "ArtServices/test/pause_recorder.h"
#include "ArtServices/test/failure.h"
#include "ArtServices/test/pg_test_server.h"

#include "art/Framework/Principal/Run.h"
#include "art/Framework/Services/Registry/ActivityRegistry.h"
#include "art/Framework/Services/Registry/ServiceHelper.h"
#include "art/Utilities/PluginLoader.h"
#include "fhiclcpp/ParameterSet.h"
#include "fhiclcpp/exception.h"
#include "fhiclcpp/make_ParameterSet.h"
#include "fhiclcpp/types/ConfigurationTable.h"
#include "messagefacility/MessageLogger/MessageCapture.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <map>
#include <memory>
#include <string>

namespace {

using quarlen::pgtest::connections_of;
using quarlen::pgtest::pause_recorder;
using quarlen::pgtest::failure;
using quarlen::pgtest::server;
using quarlen::pgtest::settings;

using keys = std::map<std::string, std::string>; // key to its FHiCL value text

// Each value is FHiCL source text, not plain data, so the quotes are part of it and the port too
// is given as a string. Overrides passed to with() must bring their own quotes: "\"1\"" is a
// string, "{}" a table.
keys keys_for(settings const& s)
{
  return {{"hostname", '"' + s.host + '"'},
          {"port", '"' + s.port + '"'},
          {"database", '"' + s.database + '"'},
          {"user", '"' + s.user + '"'},
          {"password", '"' + s.password + '"'}};
}

// Turns each entry into one "key: value" line and parses the whole. The map sorts the lines by
// key, so the order in which the service reads its keys cannot come from this text.
fhicl::ParameterSet pset(keys const& k)
{
  std::string text;
  for (auto const& [key, value] : k)
    text += key + ": " + value + "\n";
  return fhicl::make_ParameterSet_from_string(text);
}

// Works on its own copy, so the caller's keys stay whole; a name that is not there is passed over.
keys without(keys k, std::initializer_list<char const*> names)
{
  for (auto const* name : names)
    k.erase(name);
  return k;
}

keys with(keys k, keys const& more)
{
  // Assignment replaces a value already there, which lets a test put a wrong value over a good
  // one; map::insert would keep the old value.
  for (auto const& [key, value] : more)
    k[key] = value;
  return k;
}

// The process id of the server backend tells sessions apart: equal ids mean the same connection.
// The query also opens the connection if there is none, and some tests call this only for that.
int backend_pid(kt30::DBInterface& db, bool autocommit)
{
  return db.query("SELECT pg_backend_pid() AS pid", autocommit).get<int>("pid", 0);
}

// The pause recorder is static state shared by all tests, so it is reset on both sides: a hook
// left by one test would otherwise run in the next. The registry is new for each test and outlives
// the services made in the test body.
class Service : public ::testing::Test {
protected:
  void SetUp() override { pause_recorder::reset(); }
  void TearDown() override { pause_recorder::reset(); }
  art::ActivityRegistry registry_;
};

TEST_F(Service, EntryFunctions)
{
  art::PluginLibrary const library{"DBInterface", art::PluginKind::service};
  using create_fn = std::unique_ptr<art::detail::ServiceHelperBase>();
  using allowed_fn = std::unique_ptr<fhicl::ConfigurationTable>(std::string const&);
  using source_fn = std::string();

  auto const helper = library.function<create_fn>("create_service_helper")();
  ASSERT_TRUE(helper);
  EXPECT_EQ(helper->scope(), art::ServiceScope::LEGACY);
  EXPECT_FALSE(helper->is_interface_impl());
  // The static_cast further down checks nothing at run time; this comparison is what backs it.
  EXPECT_TRUE(helper->get_typeid() == typeid(kt30::DBInterface));

  auto const allowed = library.function<allowed_fn>("allowed_configuration");
  // The answer is null whatever name is passed, known or not.
  EXPECT_EQ(allowed("DBInterface"), nullptr);
  EXPECT_EQ(allowed(""), nullptr);
  EXPECT_EQ(allowed("anything else"), nullptr);

  boost::filesystem::path const source = library.function<source_fn>("get_source_location")();
  EXPECT_TRUE(source.is_absolute()) << source;
  EXPECT_EQ(source.filename(), "DBInterface_service.cc");
  EXPECT_TRUE(boost::filesystem::exists(source)) << source;

  // The helper makes a working service whose run is not set yet.
  auto const wrapper = helper->make(pset(keys_for(server())), registry_);
  auto* const db = static_cast<kt30::DBInterface*>(wrapper->getService());
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(db->current_run(), -1);
  EXPECT_EQ(db->query("SELECT 1 AS one", false).get<int>("one", 0), 1);
}

TEST_F(Service, FirstBadKeyInReadingOrderIsReported)
{
  // The keys are read as verbose, write_port, write_hostname, password, user,
  // database, port, hostname: of several bad keys the earliest is reported.
  std::initializer_list<char const*> const required{"password", "user", "database", "hostname"};
  struct bad_keys {
    std::initializer_list<char const*> absent;
    keys wrong; // values of the wrong type
    char const* category;
    char const* reported;
  };
  // The last two rows place port between its neighbours: with hostname absent the bad port is met
  // first and reported, with database absent the search ends before port is read. The rows with
  // all of `required` absent show that the first three keys are read before any required one.
  bad_keys const cases[] = {
    {{"password"}, {}, "cant_find", "password"},
    {{"user"}, {}, "cant_find", "user"},
    {{"database"}, {}, "cant_find", "database"},
    {{"hostname"}, {}, "cant_find", "hostname"},
    {{"password", "hostname"}, {}, "cant_find", "password"},
    {{"user", "database"}, {}, "cant_find", "user"},
    {{"database", "hostname"}, {}, "cant_find", "database"},
    {required, {}, "cant_find", "password"},
    {required, {{"verbose", "\"often\""}, {"write_port", "{}"}}, "type_mismatch", "verbose"},
    {required, {{"write_port", "{}"}, {"write_hostname", "{}"}}, "type_mismatch", "write_port"},
    {required, {{"write_hostname", "{}"}}, "type_mismatch", "write_hostname"},
    {{"hostname"}, {{"port", "{}"}}, "type_mismatch", "port"},
    {{"database"}, {{"port", "{}"}}, "cant_find", "database"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.reported);
    // Keys are removed first and the wrong values laid over the rest, so a key named in both lists
    // would be present with its wrong value.
    auto const ps = pset(with(without(keys_for(server()), c.absent), c.wrong));
    try {
      kt30::DBInterface db{ps, registry_};
      ADD_FAILURE() << "made a service without a good " << c.reported;
    }
    catch (fhicl::exception const& e) {
      EXPECT_EQ(e.category(), c.category);
      // The quotes belong to the search: "port" in quotes is not found inside "write_port", so a
      // message about the other key does not pass.
      EXPECT_NE(e.explain_self().find('"' + std::string{c.reported} + '"'), std::string::npos)
        << e.explain_self();
    }
  }
  // All the cases share this registry, so one watch left behind by any failed constructor would
  // show here.
  EXPECT_TRUE(registry_.sPreBeginRun.empty()); // no service, no watches
}

TEST_F(Service, DefaultPortIs5432)
{
  // The call must fail for the port to show in a message. If a server at that host accepted the
  // login on 5432, failure() would return "no exception" and an empty message.
  kt30::DBInterface db{pset(without(keys_for(server()), {"port"})), registry_};
  // Quoting opens the read connection: the error names the server it tried.
  auto const [category, message] = failure([&] { db.quote(1); });
  EXPECT_EQ(category, "dbi::quote");
  EXPECT_NE(message.find("port 5432"), std::string::npos) << message;
}

TEST_F(Service, DefaultsGiveOneQuietConnection)
{
  // A role of its own makes the connection count below that of this test alone, whatever other
  // clients the server has.
  auto const s = quarlen::pgtest::scratch_role("dbinterface_defaults");
  // A write port alone makes no write server.
  kt30::DBInterface db{pset(with(keys_for(s), {{"write_port", "\"1\""}})), registry_};
  mf::ScopedCapture capture;
  // Equal ids show that, without a write server, statements with and without autocommit share one
  // session.
  EXPECT_EQ(backend_pid(db, true), backend_pid(db, false));
  EXPECT_EQ(connections_of(s.user, 1), 1);
  EXPECT_TRUE(capture.messages().empty()); // verbose is off
}

TEST_F(Service, VerboseAndWriteServer)
{
  auto const s = quarlen::pgtest::scratch_role("dbinterface_writer");
  // The write server is given the address of the read server, so the two sessions counted below
  // come from a write host being set, not from the addresses differing.
  kt30::DBInterface db{pset(with(keys_for(s), {{"verbose", "true"},
                                               {"write_hostname", '"' + s.host + '"'},
                                               {"write_port", '"' + s.port + '"'}})),
                       registry_};
  mf::ScopedCapture capture;
  EXPECT_NE(backend_pid(db, true), backend_pid(db, false));
  EXPECT_EQ(connections_of(s.user, 2), 2);
  // One message for each of the two queries. It is an ASSERT because the next line indexes the
  // list.
  ASSERT_EQ(capture.messages().size(), 2u);
  EXPECT_EQ(capture.messages()[0].text, "SELECT pg_backend_pid() AS pid");
}

TEST_F(Service, WritePortDefaultsTo5432)
{
  kt30::DBInterface db{pset(with(keys_for(server()), {{"write_hostname", "\"127.0.0.1\""}})),
                       registry_};
  mf::ScopedCapture capture;
  struct stop_retrying {};
  // Throwing from the hook leaves the retry loop at its first pause, so just one failed attempt is
  // logged. The local type cannot be mistaken for an error of the client.
  pause_recorder::on_pause = [](std::size_t) { throw stop_retrying{}; };
  EXPECT_THROW(db.query("SELECT 1", true), stop_retrying);
  ASSERT_EQ(capture.messages().size(), 1u);
  EXPECT_NE(capture.messages()[0].text.find("port 5432"), std::string::npos)
    << capture.messages()[0].text;
  // Reading still goes to the configured read server.
  pause_recorder::reset();
  EXPECT_EQ(db.query("SELECT 2 AS two", false).get<int>("two", 0), 2);
}

TEST_F(Service, RunWatchesSetTheRunAndDropConnections)
{
  auto const s = quarlen::pgtest::scratch_role("dbinterface_runs");
  kt30::DBInterface db{pset(with(keys_for(s), {{"write_hostname", '"' + s.host + '"'},
                                               {"write_port", '"' + s.port + '"'}})),
                       registry_};
  art::ModuleDescription const md;
  // Plays one run start in the framework's order: the pre-begin watch, a module's query, the
  // post-begin watch. The run is read between the two watches, so the value returned is what a
  // module would see in its beginRun.
  auto const begin_run = [&](art::RunNumber_t number) {
    art::RunPrincipal principal{art::RunID{number}};
    art::Run const run{principal, md, nullptr};
    registry_.sPreBeginRun.invoke(run);
    int const seen = db.current_run();
    backend_pid(db, false); // what a module's beginRun does
    // Only the read connection just opened may be there. Before run 7 two were open, so a
    // pre-begin watch that kept them would give 2 here.
    EXPECT_EQ(connections_of(s.user, 1), 1);
    registry_.sPostBeginRun.invoke(run);
    return seen;
  };
  auto const end_run = [&](art::RunNumber_t number) {
    registry_.sPreEndRun.invoke(art::RunID{number}, art::Timestamp{});
  };

  EXPECT_EQ(db.current_run(), -1);
  backend_pid(db, false);
  backend_pid(db, true);
  EXPECT_EQ(connections_of(s.user, 2), 2); // opened before the first run

  EXPECT_EQ(begin_run(7), 7);
  // The post-begin watch has dropped the connection that the module's query opened.
  EXPECT_EQ(connections_of(s.user, 0), 0);
  backend_pid(db, false); // during the run's events
  backend_pid(db, true);
  EXPECT_EQ(connections_of(s.user, 2), 2);
  end_run(7);
  // The pre-end watch drops both connections, the read and the write one.
  EXPECT_EQ(connections_of(s.user, 0), 0);
  EXPECT_EQ(db.current_run(), 7); // kept until the next run begins

  EXPECT_EQ(begin_run(8), 8);
  EXPECT_EQ(connections_of(s.user, 0), 0);
  end_run(8);
  EXPECT_EQ(db.current_run(), 8);
  // The watches leave the client usable.
  EXPECT_EQ(db.query("SELECT 3 AS x", false).get<int>("x", 0), 3);
}

// The limits on waiting reach every session of the client as its server's
// settings; values that would lift them are refused.
TEST_F(Service, TimeoutKeys)
{
  struct limits_case {
    keys extra;
    char const* statement_timeout; // as the server shows it
    char const* lock_timeout;
  };
  // The keys are in seconds, while PostgreSQL shows a setting in the largest unit that gives a
  // whole number: 0.5 comes back as "500ms", 30 as "30s". The empty first case checks the
  // defaults.
  limits_case const cases[] = {
    {{}, "30s", "10s"},
    {{{"statement_timeout", "0.5"}, {"lock_timeout", "0.25"}, {"connect_timeout", "3"}},
     "500ms", "250ms"},
  };
  for (auto const& l : cases) {
    kt30::DBInterface db{pset(with(keys_for(server()), l.extra)), registry_};
    EXPECT_EQ(db.query("SHOW statement_timeout", false).get<std::string>("statement_timeout", 0),
              l.statement_timeout);
    EXPECT_EQ(db.query("SHOW lock_timeout", false).get<std::string>("lock_timeout", 0),
              l.lock_timeout);
  }
  // In PostgreSQL a timeout of 0 means no limit, and libpq waits indefinitely for a
  // connect_timeout of 0, so neither may be passed on as a limit.
  for (keys const& refused : {keys{{"connect_timeout", "0"}}, keys{{"statement_timeout", "0"}},
                              keys{{"lock_timeout", "-1"}}}) {
    SCOPED_TRACE(refused.begin()->first);
    EXPECT_EQ(failure([&] { kt30::DBInterface{pset(with(keys_for(server()), refused)), registry_}; })
                .first,
              "dbi::dbi");
  }
}

// A run number past the largest int is not wrapped around into another
// run's lookup.
TEST_F(Service, RunBeyondAnIntIsRefusedByTheLookups)
{
  auto const s = quarlen::pgtest::scratch_database("dbinterface_big_run");
  // The two rows make a wrong lookup visible: a run number clamped to the largest int would find
  // "of run 5", and one replaced by 0 "of run 0", instead of failing.
  quarlen::pgtest::test_exec(
    "CREATE TABLE calib.compression_symtables (run integer, v1720 text);"
    "INSERT INTO calib.compression_symtables VALUES (0, 'of run 0'), (5, 'of run 5')",
    s.database);
  kt30::DBInterface db{pset(keys_for(s)), registry_};
  art::ModuleDescription const md;
  auto const begin_run = [&](art::RunNumber_t number) {
    art::RunPrincipal principal{art::RunID{number}};
    registry_.sPreBeginRun.invoke(art::Run{principal, md, nullptr});
  };

  begin_run(3000000000u);
  // current_run() returns an int and gives -1 here, as before the first run. The message below
  // still names 3000000000, so the lookups can tell this state from a run that was never set.
  EXPECT_EQ(db.current_run(), -1);
  EXPECT_EQ(failure([&] { db.latest("calib.compression_symtables", ""); }),
            std::make_pair(std::string{"dbi::query"},
                           std::string{"run 3000000000 is beyond the largest run number the "
                                       "lookups hold, 2147483647"}));
  // The same client goes on to a run that fits, which shows that the refusal does not outlast its
  // run. The lookup finds run 5, the highest in the table not above 2147483647.
  begin_run(2147483647u); // the largest that is held
  EXPECT_EQ(db.latest("calib.compression_symtables", "").get<std::string>("v1720", 0), "of run 5");
}

} // namespace
