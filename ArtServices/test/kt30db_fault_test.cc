// The client against a server that misbehaves for real: stopped, frozen,
// locked by another client, killing its own backends, or configured unlike
// the read server. The server is the program's own, so that stopping it
// disturbs no other test.

#include "ArtServices/kt30db_interface.h"
#include "ArtServices/test/failure.h"
#include "ArtServices/test/pause_recorder.h"
#include "ArtServices/test/pg_test_server.h"
#include "ArtServices/test/private_server.h"

#include "messagefacility/MessageLogger/MessageCapture.h"

#include <gtest/gtest.h>

#include <pqxx/connection>
#include <pqxx/transaction>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

using quarlen::pgtest::failure;
using quarlen::pgtest::pause_recorder;
using quarlen::pgtest::private_server;
using quarlen::pgtest::rows;
using quarlen::pgtest::settings;

std::string const db = "kt30db_faults";
std::string const table = "calib.compression_symtables";

// Short limits, so that each wait ends soon; libpq waits at least 2 s to
// connect.
kt30::db::timeouts const short_limits{2, 1, 0.5};

struct client : kt30::db::interface {
  client(settings const& s, std::string const& write_host = {},
         std::string const& write_port = "5432")
    : interface{s.host,     s.port,     db,    s.user, s.password,
                write_host, write_port, false, short_limits}
  {}
  client(settings const& s, kt30::db::timeouts const& limits)
    : interface{s.host, s.port, db, s.user, s.password, "", "5432", false, limits}
  {}
  using interface::disconnect;
};

bool has(std::string const& text, std::string const& part)
{
  return text.find(part) != std::string::npos;
}

// The program's server, with the fixture's test role and password, so that
// one client can read from the fixture's server and write to this one.
class Faults : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    server_ = std::make_unique<private_server>("kt30db_fault_test");
    auto const& fixture = quarlen::pgtest::server();
    s_ = server_->config();
    s_.user = fixture.user;
    s_.password = fixture.password;
    s_.database = db;
    admin("ALTER ROLE " + s_.user + " PASSWORD '" + fixture.password + "'",
          s_.admin_database);
    admin("CREATE DATABASE " + db + " OWNER " + s_.user, s_.admin_database);
    admin("CREATE SCHEMA calib AUTHORIZATION " + s_.user);
    admin("CREATE TABLE " + table + " (run integer, v1720 text); ALTER TABLE " + table +
          " OWNER TO " + s_.user + "; INSERT INTO " + table + " VALUES (7, 'table of run 7')");
  }
  static void TearDownTestSuite() { server_.reset(); }
  void SetUp() override { pause_recorder::reset(); }
  void TearDown() override
  {
    pause_recorder::reset();
    // A test that failed half-way leaves the server as the next one needs it.
    server_->thaw();
    server_->resume();
  }

  static rows admin(std::string const& sql, std::string const& database = db)
  {
    return server_->admin(sql, database);
  }
  static std::string server_name() { return "host " + s_.host + " port " + s_.port; }

  static std::unique_ptr<private_server> server_;
  static settings s_;
};

std::unique_ptr<private_server> Faults::server_;
settings Faults::s_;

TEST_F(Faults, EachValueIsEscapedForTheServerThatRunsTheStatement)
{
  // The read server reads backslashes in string literals as text, the write
  // server as escapes: a value escaped for the one is SQL for the other.
  std::string const hostile = "v\\'); DELETE FROM calib.runs; --";
  auto const read = quarlen::pgtest::scratch_database(db);
  quarlen::pgtest::test_exec(
    "CREATE TABLE calib.runs (data text, run integer, version text);"
    "INSERT INTO calib.runs VALUES ('new', 5, E'" + std::string{"v\\\\''); DELETE FROM calib.runs; --"} + "')",
    db);
  admin("CREATE TABLE calib.runs (data text, run integer, version text);"
        "ALTER TABLE calib.runs OWNER TO " + s_.user + ";"
        "INSERT INTO calib.runs VALUES ('kept', 1, 'v1');"
        "ALTER DATABASE " + db + " SET standard_conforming_strings = off");

  client c{read, s_.host, s_.port};
  auto const r = c.run(5, "calib.runs", "");
  ASSERT_EQ(r.get<std::string>("version", 0), hostile);
  c.insert(r, hostile);

  EXPECT_EQ(admin("SELECT data, run, version FROM calib.runs ORDER BY run"),
            (rows{{"kept", "1", "v1"}, {"new", "5", hostile}}));
  admin("ALTER DATABASE " + db + " RESET standard_conforming_strings; DROP TABLE calib.runs");
}

TEST_F(Faults, WaitsEndAtTheirLimitsWithTheirNames)
{
  struct wait_case {
    char const* name;
    std::function<void(client&)> set_up; // makes the wait
    std::function<void(client&)> call;
    std::string expected; // the start of the message
  };
  std::unique_ptr<pqxx::connection> locker;
  std::unique_ptr<pqxx::work> lock;
  auto const lookup = [](client& c) { c.latest(100, table, ""); };
  wait_case const cases[] = {
    {"a table locked by another client",
     [&](client&) {
       locker = std::make_unique<pqxx::connection>(quarlen::pgtest::connection_string(
         s_.host, s_.port, s_.admin_user, s_.admin_password, db));
       lock = std::make_unique<pqxx::work>(*locker);
       lock->exec("LOCK TABLE " + table + " IN ACCESS EXCLUSIVE MODE");
     },
     lookup, "lock timeout of 0.5 s on " + server_name() + ": "},
    {"a statement that runs too long", [](client&) {},
     [](client& c) { c.query("SELECT pg_sleep(30)", false); },
     "statement timeout of 1 s on " + server_name() + ": "},
    {"a frozen server, connected",
     [](client& c) {
       c.query("SELECT 1", false);
       server_->freeze();
     },
     lookup, "no answer from " + server_name() + " within the statement timeout of 1 s"},
    {"a frozen server, not connected", [](client&) { server_->freeze(); }, lookup,
     "connect timeout of 2 s passed with no answer from " + server_name() + ": "},
  };
  for (auto const& w : cases) {
    SCOPED_TRACE(w.name);
    pause_recorder::reset();
    client c{s_};
    w.set_up(c);
    auto const [category, message] = failure([&] { w.call(c); });
    EXPECT_EQ(category, "dbi::query");
    EXPECT_EQ(message.rfind(w.expected, 0), 0u) << message;
    EXPECT_TRUE(pause_recorder::pauses.empty()); // a timeout is not retried
    // Once the cause is gone the same client works again.
    server_->thaw();
    lock.reset();
    locker.reset();
    EXPECT_EQ(c.latest(100, table, "").get<std::string>("v1720", 0), "table of run 7");
  }
}

TEST_F(Faults, ServerDownAtTheStartOfARunIsWaitedFor)
{
  // libpq waits at least 2 s to connect, so a limit of 1 s is one of 2 s: a
  // refused connection is no timeout under either.
  for (int const connect : {2, 1}) {
    SCOPED_TRACE("connect timeout " + std::to_string(connect));
    pause_recorder::reset();
    client c{s_, kt30::db::timeouts{connect, short_limits.statement, short_limits.lock}};
    server_->halt();
    pause_recorder::on_pause = [](std::size_t n) {
      if (n == 2)
        server_->resume();
    };
    mf::ScopedCapture capture;
    EXPECT_EQ(c.latest(100, table, "").get<std::string>("v1720", 0), "table of run 7");
    EXPECT_EQ(pause_recorder::pauses, pause_recorder::tenths(2));
    EXPECT_EQ(capture.messages().size(), 2u);
    server_->resume();
  }
}

TEST_F(Faults, FailuresKeepTheServersReason)
{
  admin("CREATE TABLE calib.doomed (x integer); ALTER TABLE calib.doomed OWNER TO " + s_.user +
        ";"
        "CREATE FUNCTION calib.end_own_backend() RETURNS trigger LANGUAGE plpgsql AS "
        "$$ BEGIN PERFORM pg_terminate_backend(pg_backend_pid()); PERFORM pg_sleep(5); "
        "RETURN NULL; END $$;"
        "CREATE CONSTRAINT TRIGGER at_commit AFTER INSERT ON calib.doomed "
        "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION calib.end_own_backend()");
  struct cause_case {
    char const* name;
    std::string sql;
    bool autocommit;
    std::string start;  // of the message
    std::string reason; // within it
    std::size_t retries;
  };
  cause_case const cases[] = {
    {"every attempt meets a terminated backend", "SELECT pg_terminate_backend(pg_backend_pid())",
     false, "broken connection: ", "terminating connection due to administrator command", 6},
    {"the connection is lost during commit", "INSERT INTO calib.doomed VALUES (1)", true,
     "the connection to " + server_name() + " was lost during commit; whether the transaction "
     "was committed is unknown: ",
     "", 0},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.name);
    pause_recorder::reset();
    client c{s_};
    mf::ScopedCapture capture;
    auto const [category, message] = failure([&] { c.query(k.sql, k.autocommit); });
    EXPECT_EQ(category, "dbi::query");
    EXPECT_EQ(message.rfind(k.start, 0), 0u) << message;
    EXPECT_TRUE(has(message, k.reason)) << message;
    EXPECT_EQ(pause_recorder::pauses, pause_recorder::tenths(static_cast<int>(k.retries)));
  }
  EXPECT_EQ(admin("SELECT count(*) FROM calib.doomed"), (rows{{"0"}}));
  admin("DROP TABLE calib.doomed; DROP FUNCTION calib.end_own_backend()");
}

// A server that stops answering while it commits: the client cannot know
// whether the commit happened, and says so.
TEST_F(Faults, AServerFrozenDuringCommitLeavesTheOutcomeUnknown)
{
  admin("CREATE TABLE calib.slow (x integer); ALTER TABLE calib.slow OWNER TO " + s_.user + ";"
        "CREATE FUNCTION calib.slow_commit() RETURNS trigger LANGUAGE plpgsql AS "
        "$$ BEGIN PERFORM pg_sleep(4); RETURN NULL; END $$;"
        "CREATE CONSTRAINT TRIGGER at_commit AFTER INSERT ON calib.slow "
        "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION calib.slow_commit()");
  // A statement timeout longer than the commit's work, so that only the
  // frozen server stops it.
  struct patient_client : kt30::db::interface {
    explicit patient_client(settings const& s)
      : interface{s.host, s.port, db, s.user, s.password, "", "5432", false, {2, 5, 1}}
    {}
  } c{s_};
  std::thread freezer{[] {
    // Once the backend is busy with the commit's work; a commit that never
    // gets there fails the test below instead.
    auto const give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < give_up) {
      if (!admin("SELECT 1 FROM pg_stat_activity WHERE query = 'COMMIT' AND wait_event = "
                 "'PgSleep'")
             .empty()) {
        server_->freeze();
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }};
  auto const [category, message] =
    failure([&] { c.query("INSERT INTO calib.slow VALUES (1)", true); });
  freezer.join();
  EXPECT_EQ(category, "dbi::query");
  EXPECT_EQ(message.rfind("no answer from " + server_name() +
                            " within the statement timeout of 5 s and a second; whether the "
                            "transaction was committed is unknown: ",
                          0),
            0u)
    << message;
  EXPECT_TRUE(pause_recorder::pauses.empty());
  server_->thaw();
  admin("DROP TABLE calib.slow; DROP FUNCTION calib.slow_commit()");
}

} // namespace
