// The client's connections, transactions, retries and quoting against the
// test server.

#include "ArtServices/kt30db_interface.h"
#include "ArtServices/test/pause_recorder.h"
#include "ArtServices/test/failure.h"
#include "ArtServices/test/pg_test_server.h"

#include "messagefacility/MessageLogger/MessageCapture.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using quarlen::pgtest::admin_exec;
using quarlen::pgtest::failure;
using quarlen::pgtest::server;
using quarlen::pgtest::settings;
using quarlen::pgtest::pause_recorder;
auto& pauses = pause_recorder::pauses;
auto& on_pause = pause_recorder::on_pause;
auto const tenths = pause_recorder::tenths;

// The client with the service's view: disconnect is protected.
struct client : kt30::db::interface {
  using interface::interface;
  using interface::disconnect;
};

client make_client(settings const& s, bool verbose = false, std::string const& write_host = {},
                   std::string const& write_port = "5432")
{
  return client{s.host, s.port, s.database, s.user, s.password, write_host, write_port, verbose};
}

bool starts_with(std::string const& text, std::string const& prefix)
{
  return text.compare(0, prefix.size(), prefix) == 0;
}

// A loopback port that nothing listens on.
std::string closed_port()
{
  int const fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return std::to_string(ntohs(addr.sin_port));
}

int backend_pid(kt30::db::interface& c, bool autocommit)
{
  return c.query("SELECT pg_backend_pid() AS pid", autocommit).get<int>("pid", 0);
}

// Ends a backend from the server side and waits until it is gone.
void terminate_backend(int pid)
{
  admin_exec("SELECT pg_terminate_backend(" + std::to_string(pid) + ")");
  for (int i = 0; i < 500; ++i) {
    if (admin_exec("SELECT 1 FROM pg_stat_activity WHERE pid = " + std::to_string(pid)).empty())
      return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  FAIL() << "backend " << pid << " did not end";
}

std::vector<mf::CapturedMessage> messages_of(mf::ScopedCapture const& capture,
                                             mf::Severity severity)
{
  std::vector<mf::CapturedMessage> out;
  for (auto const& m : capture.messages())
    if (m.severity == severity)
      out.push_back(m);
  return out;
}

class Client : public ::testing::Test {
protected:
  void SetUp() override { pause_recorder::reset(); }
  void TearDown() override { pause_recorder::reset(); }
};

TEST_F(Client, ConstructionContactsNoServer)
{
  auto const port = closed_port();
  EXPECT_NO_THROW((client{"127.0.0.1", port, "db", "u", "p", "127.0.0.1", port, true}));
  EXPECT_NO_THROW((client{"no.such.host.invalid", "1", "db", "u", "p", "", "", false}));
}

TEST_F(Client, QueriesAndCurrentRun)
{
  auto c = make_client(server());
  EXPECT_EQ(c.current_run(), -1);
  auto const r = c.query("SELECT current_user AS u, current_database() AS d", false);
  EXPECT_EQ(r.get<std::string>("u", 0), server().user);
  EXPECT_EQ(r.get<std::string>("d", 0), server().database);
  EXPECT_TRUE(r.table_name().empty());
}

TEST_F(Client, VerboseLogsEachStatementAndNothingElse)
{
  auto c = make_client(server(), true);
  mf::ScopedCapture capture;
  c.query("SELECT 1 AS one", false);
  c.query("SELECT 2 AS two", true);
  auto const logged = capture.messages();
  ASSERT_EQ(logged.size(), 2u);
  for (auto const& m : logged) {
    EXPECT_EQ(m.severity, mf::Severity::Info);
    EXPECT_EQ(m.category, "dbi::query");
  }
  EXPECT_EQ(logged[0].text, "SELECT 1 AS one");
  EXPECT_EQ(logged[1].text, "SELECT 2 AS two");

  auto quiet = make_client(server(), false);
  mf::ScopedCapture nothing;
  quiet.query("SELECT 1", false);
  EXPECT_TRUE(nothing.messages().empty());
}

TEST_F(Client, Quote)
{
  auto c = make_client(server());
  EXPECT_EQ(c.quote(42), "'42'");
  EXPECT_EQ(c.quote(-7), "'-7'");
  EXPECT_EQ(c.quote(std::string{}), "''");
  EXPECT_EQ(c.quote(std::string{"it's"}), "'it''s'");
  // The quoted text arrives as the value itself.
  std::string const tricky = "a'b\\c \"d\" ;--";
  EXPECT_EQ(c.query("SELECT " + c.quote(tricky) + "::text AS v", false).get<std::string>("v", 0),
            tricky);
  // The library's escaping would stop at a NUL and cut the value short.
  EXPECT_EQ(failure([&] { c.quote(std::string{"a\0b", 3}); }),
            std::make_pair(std::string{"dbi::quote"},
                           std::string{"a value contains a NUL character"}));
}

TEST_F(Client, QuoteNeedsTheReadServer)
{
  auto const port = closed_port();
  auto const& s = server();
  // A reachable write server does not help: quoting uses the read connection.
  client c{"127.0.0.1", port, s.database, s.user, s.password, s.host, s.port, false};
  auto const [category, message] = failure([&] { c.quote(1); });
  EXPECT_EQ(category, "dbi::quote");
  EXPECT_NE(message.find(port), std::string::npos) << message;
  EXPECT_TRUE(pauses.empty()); // no retry
}

TEST_F(Client, ErrorPrefixes)
{
  admin_exec("DROP TABLE IF EXISTS public.admin_only; CREATE TABLE public.admin_only (x int)");
  auto c = make_client(server());
  struct error_case {
    char const* sql;
    char const* prefix;
  };
  error_case const cases[] = {
    {"SELEC 1", "syntax error: "},
    {"SELECT * FROM no_such_table", "undefined table: "},
    {"SELECT * FROM public.admin_only", "insufficient privilege: "},
    {"SELECT 1/0", "sql error: "},
    {"SELECT no_such_column FROM (SELECT 1 AS x) AS t", "syntax error: "},
    // A text that the result table cannot split fails while it is built,
    // and says why.
    {"SELECT $q${a\\}$q$::text AS v", "unknown exception: "},
  };
  for (auto const& e : cases) {
    SCOPED_TRACE(e.sql);
    auto const [category, message] = failure([&] { c.query(e.sql, false); });
    EXPECT_EQ(category, "dbi::query");
    EXPECT_TRUE(starts_with(message, e.prefix)) << message;
    EXPECT_GT(message.size(), std::string{e.prefix}.size()); // the cause's text follows
  }
  // The client goes on working after each of them.
  EXPECT_EQ(c.query("SELECT 3 AS x", false).get<int>("x", 0), 3);
  EXPECT_TRUE(pauses.empty());
}

TEST_F(Client, AutocommitDecidesWhetherChangesStay)
{
  auto const s = quarlen::pgtest::scratch_database("kt30db_autocommit");
  auto c = make_client(s);
  c.query("CREATE TABLE calib.counted (x int)", true);
  c.query("INSERT INTO calib.counted VALUES (1), (2)", false);
  EXPECT_EQ(c.query("SELECT count(*) AS n FROM calib.counted", false).get<int>("n", 0), 0);
  c.query("INSERT INTO calib.counted VALUES (3)", true);
  EXPECT_EQ(c.query("SELECT count(*) AS n FROM calib.counted", false).get<int>("n", 0), 1);
}

TEST_F(Client, UnreachableServerRetriesSixTimesThenFailsAtOnce)
{
  auto const port = closed_port();
  client c{"127.0.0.1", port, "db", "user", "secret-password-value", "", "", true};
  mf::ScopedCapture capture;

  auto const [category, message] = failure([&] { c.query("SELECT 1", false); });
  EXPECT_EQ(category, "dbi::query");
  EXPECT_TRUE(starts_with(message, "broken connection: ")) << message;
  EXPECT_NE(message.find(port), std::string::npos) << message; // the library's text follows

  auto const logged = capture.messages();
  ASSERT_EQ(logged.size(), 6u); // every attempt fails while beginning: no SQL logged
  for (auto const& m : logged) {
    EXPECT_EQ(m.severity, mf::Severity::Error);
    EXPECT_EQ(m.category, "dbi::query");
    EXPECT_TRUE(starts_with(m.text, "trying to fix broken connection: ")) << m.text;
    EXPECT_EQ(m.text.find("secret-password-value"), std::string::npos);
  }
  EXPECT_EQ(pauses, tenths(6));
  EXPECT_EQ(message.find("secret-password-value"), std::string::npos);

  // The counter stays at its limit: the next broken connection fails at once.
  auto const again = failure([&] { c.query("SELECT 2", true); });
  EXPECT_EQ(again.first, "dbi::query");
  EXPECT_TRUE(starts_with(again.second, "broken connection: ")) << again.second;
  EXPECT_EQ(capture.messages().size(), 6u);
  EXPECT_EQ(pauses.size(), 6u);
}

TEST_F(Client, SuccessResetsTheRetryCounter)
{
  // A role that may not connect until the test lets it, from inside a pause.
  auto const s = quarlen::pgtest::scratch_role("kt30db_limited", 0);
  auto const allow = [&](bool yes) {
    admin_exec("ALTER ROLE " + s.user + " CONNECTION LIMIT " + (yes ? "-1" : "0"));
  };
  auto c = make_client(s, true);
  mf::ScopedCapture capture;

  on_pause = [&](std::size_t n) {
    if (n == 2)
      allow(true);
  };
  auto const r = c.query("SELECT current_user AS u", false);
  EXPECT_EQ(r.get<std::string>("u", 0), s.user); // the third attempt's result
  EXPECT_EQ(pauses, tenths(2));
  EXPECT_EQ(messages_of(capture, mf::Severity::Error).size(), 2u);
  auto const info = messages_of(capture, mf::Severity::Info);
  ASSERT_EQ(info.size(), 1u); // only the attempt that could begin logs its SQL
  EXPECT_EQ(info[0].text, "SELECT current_user AS u");

  // With the counter back at 0 five retries are available again, more than
  // the four that a counter left at 2 would allow.
  allow(false);
  c.disconnect();
  pauses.clear();
  on_pause = [&](std::size_t n) {
    if (n == 5)
      allow(true);
  };
  EXPECT_EQ(c.query("SELECT current_user AS u", false).get<std::string>("u", 0), s.user);
  EXPECT_EQ(pauses, tenths(5));
  EXPECT_EQ(messages_of(capture, mf::Severity::Error).size(), 7u);
}

TEST_F(Client, FailedQueryKeepsTheRetryCounter)
{
  auto const s = quarlen::pgtest::scratch_role("kt30db_counter", 0);
  auto const allow = [&](bool yes) {
    admin_exec("ALTER ROLE " + s.user + " CONNECTION LIMIT " + (yes ? "-1" : "0"));
  };
  auto c = make_client(s);
  mf::ScopedCapture capture;
  on_pause = [&](std::size_t) { allow(true); };

  // One retry, then the second attempt meets a syntax error.
  auto const [category, message] = failure([&] { c.query("SELEC 1", false); });
  EXPECT_EQ(category, "dbi::query");
  EXPECT_EQ(message.rfind("syntax error: ", 0), 0u) << message;
  EXPECT_EQ(pauses, tenths(1));

  // The counter stayed at 1, so the next retry pauses 0.2 s.
  allow(false);
  c.disconnect();
  EXPECT_EQ(c.query("SELECT 1 AS x", false).get<int>("x", 0), 1);
  EXPECT_EQ(pauses, (std::vector<useconds_t>{100000, 200000}));
}

TEST_F(Client, PasswordIsQuotedAndNeverShown)
{
  // Blanks, quotes and backslashes, and an attempt to add a setting.
  std::string const password = "s p\\a'ce' dbname='postgres";
  auto s = quarlen::pgtest::scratch_role("kt30db_quoted");
  s.password = password;
  auto c = make_client(s);
  mf::ScopedCapture capture;
  on_pause = [&](std::size_t n) {
    // Until now the role had the fixture's password, so the first attempt
    // failed to authenticate; from now on it has the tricky one.
    if (n == 1) {
      std::string sql_literal;
      for (char ch : password)
        sql_literal += ch == '\'' ? std::string{"''"} : std::string{ch};
      admin_exec("ALTER ROLE " + s.user + " PASSWORD '" + sql_literal + "'");
    }
  };
  auto const r = c.query("SELECT current_user AS u, current_database() AS d", false);
  EXPECT_EQ(r.get<std::string>("u", 0), s.user);
  EXPECT_EQ(r.get<std::string>("d", 0), s.database); // no setting was added
  auto const logged = capture.messages();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].text.find("password authentication failed"), std::string::npos)
    << logged[0].text;
  for (auto const* piece : {"s p", "a'ce", "dbname='postgres"})
    EXPECT_EQ(logged[0].text.find(piece), std::string::npos) << logged[0].text;
}

TEST_F(Client, EmptyPasswordLeavesItToLibpq)
{
  auto s = server();
  s.password.clear();
  ::setenv("PGPASSWORD", server().password.c_str(), 1);
  auto c = make_client(s);
  auto const r = c.query("SELECT current_user AS u", false);
  ::unsetenv("PGPASSWORD");
  EXPECT_EQ(r.get<std::string>("u", 0), server().user);
}

TEST_F(Client, NulInASettingIsRefusedWithoutShowingIt)
{
  auto const& s = server();
  std::string const password{"hidden\0tail", 11};
  auto const [category, message] = failure([&] {
    client c{s.host, s.port, s.database, s.user, password, "", "", false};
  });
  EXPECT_EQ(category, "dbi::dbi");
  EXPECT_TRUE(starts_with(message, "can not connect: ")) << message;
  EXPECT_EQ(message.find("hidden"), std::string::npos);
}

TEST_F(Client, EndedBackendIsRecoveredByTheRetry)
{
  auto c = make_client(server());
  int const first = backend_pid(c, false);
  terminate_backend(first);
  mf::ScopedCapture capture;
  int const second = backend_pid(c, false);
  EXPECT_NE(second, first);
  auto const logged = capture.messages();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_TRUE(starts_with(logged[0].text, "trying to fix broken connection: ")) << logged[0].text;
  EXPECT_EQ(pauses, tenths(1));
}

TEST_F(Client, WriteServerTakesOnlyCommittingQueries)
{
  auto const s = quarlen::pgtest::scratch_role("kt30db_writer");
  auto c = make_client(s, false, s.host, s.port);
  int const reader = backend_pid(c, false);
  int const writer = backend_pid(c, true);
  EXPECT_NE(reader, writer);
  EXPECT_EQ(backend_pid(c, false), reader);
  EXPECT_EQ(quarlen::pgtest::connections_of(s.user, 2), 2);

  // A committing query that meets the ended write backend retries on the
  // write connection alone; the read connection stays as it was.
  terminate_backend(writer);
  int const new_writer = backend_pid(c, true);
  EXPECT_NE(new_writer, writer);
  EXPECT_NE(new_writer, reader);
  EXPECT_EQ(pauses, tenths(1));
  EXPECT_EQ(backend_pid(c, false), reader);

  c.disconnect();
  EXPECT_EQ(quarlen::pgtest::connections_of(s.user, 0), 0);
}

TEST_F(Client, WithoutWriteServerCommitsOnTheReadConnection)
{
  auto const s = quarlen::pgtest::scratch_role("kt30db_single");
  auto c = make_client(s);
  EXPECT_EQ(backend_pid(c, true), backend_pid(c, false));
  EXPECT_EQ(quarlen::pgtest::connections_of(s.user, 1), 1);
  c.disconnect();
  EXPECT_EQ(quarlen::pgtest::connections_of(s.user, 0), 0);
  // Disconnecting is not final: the next query opens the connection again.
  EXPECT_NO_THROW(backend_pid(c, false));
}

TEST_F(Client, TransactionsAreSerialisedAcrossClients)
{
  auto holder = make_client(server());
  auto const waiter = quarlen::pgtest::scratch_role("kt30db_waiter");
  auto other = make_client(waiter);
  auto quoter = make_client(server());
  other.query("SELECT 1", false); // opened outside the held lock
  quoter.query("SELECT 1", false);
  auto const waiter_state = [&](std::string const& wanted) {
    for (int i = 0; i < 500; ++i) {
      auto const rows =
        admin_exec("SELECT state FROM pg_stat_activity WHERE usename = '" + waiter.user + "'");
      if (rows.size() == 1 && rows[0][0] == wanted)
        return wanted;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    auto const rows =
      admin_exec("SELECT state FROM pg_stat_activity WHERE usename = '" + waiter.user + "'");
    return rows.empty() ? std::string{"no connection"} : rows[0][0];
  };

  std::atomic<bool> done{false};
  std::future<int> answer;
  {
    auto const held = holder.transaction();
    answer = std::async(std::launch::async, [&] {
      int const x = other.query("SELECT 7 AS x", false).get<int>("x", 0);
      done = true;
      return x;
    });
    // Quoting does not take the lock.
    EXPECT_EQ(quoter.quote(5), "'5'");
    // The waiting query has begun its transaction before it asks for the
    // lock, and its statement waits.
    EXPECT_EQ(waiter_state("idle in transaction"), "idle in transaction");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(done) << "a query ran while another transaction held the lock";
  }
  EXPECT_EQ(answer.get(), 7);
  // Its transaction has ended.
  EXPECT_EQ(waiter_state("idle"), "idle");
}

} // namespace
