// The local backend as the launcher's tests and the demo use it: a real server process with
// real state and switchable faults.
#include "support/devserver.h"

#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <thread>

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <signal.h>

#include "support/child.h"
#include "support/temp_dir.h"

using halvotest::DevServer;
using halvotest::DevServerOptions;
using nlohmann::json;

namespace {

const std::string kJson = "Content-Type: application/json";

std::string auth(const std::string& token) { return "Authorization: Bearer " + token; }

// Throws on a body that isn't JSON, which GoogleTest reports as a failure of the running test. On
// an object, [] with an absent key gives null, so a check such as is_string() then fails without a
// crash.
json body_of(const DevServer::Reply& r) { return json::parse(r.body); }

// Just the eight signature bytes and 100 filler bytes, 108 in total, with no header chunk. That is
// enough for the avatar upload, but png_size() could not read a real size from it.
std::string png_bytes() { return std::string("\x89PNG\r\n\x1a\n", 8) + std::string(100, '\x01'); }

// GoogleTest builds a new fixture object for each TEST_F, so every such test has its own server
// process with the seed data and may change accounts, faults or the request log freely. Tests that
// need other start options use TEST and build their own server.
class DevServerTest : public ::testing::Test {
 protected:
  DevServer server;
};

}  // namespace

TEST(DevServerProcess, ReportsItsAddressAndExitsCleanlyOnSigterm) {
  DevServer server;
  EXPECT_TRUE(server.base_url().starts_with("http://127.0.0.1:")) << server.base_url();
  // A served request first, so the stop below is that of a server that has really been working.
  EXPECT_EQ(server.call("GET", "/api/store/catalog").status, 200);
  EXPECT_EQ(server.stop(), 0);
}

// A server started for a process ends when that process ends, even when it ends without its
// destructors (a crash, a sanitizer's exit): nothing is left holding the test's output open.
TEST(DevServerProcess, EndsWithTheProcessItWasStartedFor) {
  halvotest::TempDir dir;
  // A sleep plays the owner, because the test can't kill its own process. Its 600 seconds are far
  // longer than the waits below, so it doesn't end by itself.
  const pid_t owner = halvotest::start_program("/bin/sleep", {"600"}, {}, dir / "sleep.out");
  // Started by hand so that --parent names the sleep. The server is still started from this test
  // process, so it must watch the given pid and can't rely on its real parent ending.
  const pid_t server = halvotest::start_program(
      std::filesystem::path(HALVO_BIN_DIR) / "devserver",
      {"--data", halvotest::demo_data_dir().string(), "--parent", std::to_string(owner)}, {},
      dir / "server.out");
  // The output must begin with the "listening on " line before the owner is killed. Killed
  // earlier, the owner could be missed already at start, which is the separate case at the end
  // with exit status 1.
  ASSERT_TRUE(halvotest::wait_until(
      [&] { return halvotest::read_file(dir / "server.out").find("listening on ") == 0; },
      std::chrono::seconds(30)));
  ::kill(owner, SIGKILL);
  // The sleep dies from a signal and has no exit code of its own, for which -1 is expected. The
  // server has to leave by itself, with 0.
  EXPECT_EQ(halvotest::wait_exit(owner, std::chrono::seconds(10)), -1);
  EXPECT_EQ(halvotest::wait_exit(server, std::chrono::seconds(10)), 0);
  // An owner already gone: the server does not start.
  auto gone = halvotest::run_program(
      std::filesystem::path(HALVO_BIN_DIR) / "devserver",
      {"--data", halvotest::demo_data_dir().string(), "--parent", std::to_string(owner)}, {},
      std::chrono::seconds(30));
  EXPECT_EQ(gone.status, 1) << gone.output;
}

TEST(DevServerProcess, MissingDataFolderIsAStartFailure) {
  halvotest::TempDir dir;
  DevServerOptions options;
  // A name inside a new temporary folder, so the path can't exist by chance.
  options.data_dir = dir / "missing";
  EXPECT_THROW(DevServer{options}, std::runtime_error);
}

// The data files go through the launcher's strict record reader: a wrong type, a repeated key or
// a missing required key stops the start with the file and the key named.
TEST(DevServerProcess, DataFilesAreReadStrictly) {
  // The text goes into the named file, and each string in "named" must turn up in the server's
  // output.
  struct Case {
    const char* file;
    std::string text;
    std::vector<std::string> named;
  };
  // The required keys without the surrounding braces, so a case can append one more key. With
  // ,"account_id":2 appended, the record holds account_id twice, first 1 and then 2.
  const std::string user =
      R"("id":"u1","account_id":1,"username":"ana","email":"a@x","password_hash":"h")";
  // The rows cover a repeated key, missing keys, null or a number where a string belongs, a string
  // where a boolean belongs, and a single object where the file must hold an array.
  const Case cases[] = {
      {"users.json", "[{" + user + R"(,"account_id":2}])", {"users.json", "account_id"}},
      {"users.json",
       R"([{"id":"u1","username":"ana","email":"a@x","password_hash":"h"}])",
       {"users.json", "account_id"}},
      {"users.json", "[{" + user + R"(,"status":null}])", {"users.json", "status"}},
      {"friends.json",
       R"([{"requester_id":"a","addressee_id":7}])",
       {"friends.json", "addressee_id"}},
      {"comments.json", R"({"id":"c"})", {"comments.json"}},
      {"announcements.json", R"([{"id":"a","title":"t"}])", {"announcements.json", "created_at"}},
      {"notifications.json",
       R"([{"id":"n","user_id":"u1","kind":"purchase","title":"t","created_at":"x","read":"no"}])",
       {"notifications.json", "read"}},
      {"notifications.json",
       R"([{"id":"n","user_id":"u1","title":"t","created_at":"x"}])",
       {"notifications.json", "kind"}},
      {"blocks.json", R"([{"blocker_id":"u1"}])", {"blocks.json", "blocked_id"}},
  };
  for (const auto& c : cases) {
    // The folder holds only the one bad file. Other data files may be absent, as the well-formed
    // run at the end shows, so the refusal is due to the text under test.
    halvotest::TempDir dir;
    halvotest::write_file(dir / c.file, c.text);
    auto run =
        halvotest::run_program(std::filesystem::path(HALVO_BIN_DIR) / "devserver",
                               {"--data", dir.path().string()}, {}, std::chrono::seconds(30));
    // Exactly 1 is a refusal the server decided on; a crash would give another status.
    EXPECT_EQ(run.status, 1) << c.file << ": " << c.text << "\n" << run.output;
    for (const auto& name : c.named)
      EXPECT_NE(run.output.find(name), std::string::npos) << name << " in " << run.output;
  }
  // The same data, well formed, starts.
  halvotest::TempDir dir;
  // A key the reader doesn't know is skipped together with its nested value, unlike a wrong type
  // in a known key.
  halvotest::write_file(dir / "users.json", "[{" + user + R"(,"unknown":{"x":[1]}}])");
  DevServerOptions options;
  options.data_dir = dir.path();
  DevServer server(options);
  // The stored hash is just "h", so the login isn't expected to succeed. The 401 shows that the
  // server is up and answers for the loaded account in the usual way.
  auto refused =
      server.call("POST", "/api/auth/login", R"({"login":"ana","password":"x"})", {kJson});
  EXPECT_EQ(refused.status, 401) << refused.body;
}

// The demo data's showcase account sees every relation, presence, block, notification kind and
// announcement level from the seed files, as the launcher reads them.
TEST_F(DevServerTest, DemoShowcaseAccountHasEveryState) {
  const std::string marina = server.login("marina", "marina123");
  const std::string alice = server.login("alice", "alice123");
  std::map<std::string, std::string> seen;  // user name -> relation and presence
  // rich_presence is null for friends without one and then adds nothing, while theo's row becomes
  // "accepted in_game Hospedando um mundo".
  for (const auto& f : body_of(server.call("GET", "/api/friends", "", {auth(marina)})))
    seen[f["username"]] =
        f["friendship_status"].get<std::string>() + " " + f["status"].get<std::string>() +
        (f["rich_presence"].is_string() ? " " + f["rich_presence"].get<std::string>() : "");
  const std::map<std::string, std::string> expected = {
      {"rafa", "accepted online"},
      {"lia", "accepted away"},
      {"theo", "accepted in_game Hospedando um mundo"},
      {"nina", "accepted offline"},
      {"joao", "pending_incoming online"},
      {"caio", "pending_outgoing offline"},
  };
  // The whole map is compared, so an extra row fails as well. In particular vitor, whom marina has
  // blocked, must not be among the friends.
  EXPECT_EQ(seen, expected);
  auto blocked = body_of(server.call("GET", "/api/friends/blocked", "", {auth(marina)}));
  ASSERT_EQ(blocked.size(), 1u);
  EXPECT_EQ(blocked[0]["username"], "vitor");
  // A blocked user's request is refused.
  const std::string vitor = server.login("vitor", "vitor123");
  EXPECT_EQ(
      server.call("POST", "/api/friends/request", R"({"target":"@marina"})", {auth(vitor), kJson})
          .status,
      403);

  // Kept in a variable because the loop below runs over notes["items"]. Looping directly over
  // body_of(...)["items"] would leave a reference into a temporary that is already destroyed
  // before C++23.
  auto notes = body_of(server.call("GET", "/api/notifications", "", {auth(marina)}));
  std::vector<std::string> kinds;
  for (const auto& n : notes["items"])
    kinds.push_back(
        n["kind"].get<std::string>() + " " +
        (n["actor_username"].is_string() ? n["actor_username"].get<std::string>() : "-"));
  EXPECT_EQ(kinds, (std::vector<std::string>{"friend_request joao", "profile_comment lia",
                                             "purchase -"}));  // newest first
  // Two unread out of three: one of the seeded notifications is already marked as read.
  EXPECT_EQ(notes["unread"], 2);
  // Other accounts have no seeded notifications.
  EXPECT_TRUE(
      body_of(server.call("GET", "/api/notifications", "", {auth(alice)}))["items"].empty());

  // The levels are collected in the order of the answer, and the game id is added only where the
  // announcement belongs to a game, as in "update nebula-drift".
  auto notices = body_of(server.call("GET", "/api/announcements", "", {auth(marina)}));
  std::vector<std::string> levels;
  for (const auto& a : notices["items"])
    levels.push_back(a["level"].get<std::string>() +
                     (a["game_id"].is_string() ? " " + a["game_id"].get<std::string>() : ""));
  EXPECT_EQ(levels, (std::vector<std::string>{"warning", "update nebula-drift", "info"}));
  EXPECT_EQ(notices["unread"], 3);

  auto me = body_of(server.call("GET", "/api/users/me", "", {auth(marina)}))["user"];
  EXPECT_EQ(me["owned_game_ids"], json({"nebula-drift", "tides-of-iron"}));
}

TEST(DevServerProcess, ServesOverTlsWithTheTestCa) {
  DevServerOptions options;
  options.tls = true;
  DevServer server(options);
  // Checked first and fatal: over plain HTTP the rest of the test would pass without saying
  // anything about TLS.
  ASSERT_TRUE(server.base_url().starts_with("https://127.0.0.1:"));
  std::string token = server.login("alice", "alice123");
  auto me = server.call("GET", "/api/users/me", "", {auth(token)});
  // Prints the transport error and not the body, since a failed TLS connection brings no body to
  // show.
  EXPECT_EQ(me.status, 200) << me.error;
  EXPECT_EQ(body_of(me)["user"]["username"], "alice");
}

TEST_F(DevServerTest, LoginChecksThePassword) {
  struct Case {
    std::string login, password;
    // An unknown name and a wrong password give the same 401. davi's 403 differs from both, so a
    // ban is told apart from bad credentials.
    long status;
  } cases[] = {
      {"alice", "alice123", 200},  {"ALICE@halvo.test", "alice123", 200},  // e-mail, any case
      {"alice", "alice124", 401},  {"alice", "", 401},
      {"nobody", "alice123", 401}, {"davi", "davi1234", 403},  // banned
  };
  for (const auto& c : cases) {
    auto r = server.call("POST", "/api/auth/login",
                         json{{"login", c.login}, {"password", c.password}}.dump(), {kJson});
    EXPECT_EQ(r.status, c.status) << c.login << " / " << c.password;
    if (r.status == 200) {
      auto body = body_of(r);
      // Holds for each accepted row because both of them, by user name and by e-mail, belong to
      // alice.
      EXPECT_EQ(body["user"]["username"], "alice");
      EXPECT_EQ(body["token"].get<std::string>().size(), 64u);
    } else {
      EXPECT_TRUE(body_of(r)["error"].is_string());
    }
  }
  // A body that can't be parsed is a bad request, not a failed sign-in.
  EXPECT_EQ(server.call("POST", "/api/auth/login", "not json", {kJson}).status, 400);
}

TEST_F(DevServerTest, TokensAreRandomAndStopWorkingAfterLogout) {
  // Three sessions of one account with different parts: the first is logged out alone, the second
  // asks for logout-all, and the third does nothing and must still end with the second.
  std::string a = server.login("alice", "alice123");
  std::string b = server.login("alice", "alice123");
  std::string c = server.login("alice", "alice123");
  EXPECT_NE(a, b);
  EXPECT_EQ(server.call("GET", "/api/users/me", "", {auth(a)}).status, 200);

  EXPECT_EQ(server.call("POST", "/api/auth/logout", "", {auth(a)}).status, 200);
  EXPECT_EQ(server.call("GET", "/api/users/me", "", {auth(a)}).status, 401);
  // The token is dead after the first logout, so a second logout is refused like any other call
  // with it. The next line shows that the logout left the other session alone.
  EXPECT_EQ(server.call("POST", "/api/auth/logout", "", {auth(a)}).status, 401);
  EXPECT_EQ(server.call("GET", "/api/users/me", "", {auth(b)}).status, 200);

  EXPECT_EQ(server.call("POST", "/api/auth/logout-all", "", {auth(b)}).status, 200);
  EXPECT_EQ(server.call("GET", "/api/users/me", "", {auth(b)}).status, 401);
  // This token never logged out itself; only logout-all can have ended it.
  EXPECT_EQ(server.call("GET", "/api/users/me", "", {auth(c)}).status, 401);
  EXPECT_EQ(server.call("GET", "/api/users/me").status, 401);
}

TEST_F(DevServerTest, RegistrationCreatesAnAccountThatCanSignIn) {
  auto r = server.call(
      "POST", "/api/auth/register",
      json{{"username", "erica"}, {"email", "erica@halvo.test"}, {"password", "segredo1"}}.dump(),
      {kJson});
  ASSERT_EQ(r.status, 201) << r.body;
  auto user = body_of(r)["user"];
  EXPECT_EQ(user["username"], "erica");
  EXPECT_TRUE(user["display_name"].is_null());
  // The record has exactly 12 keys, null ones included. A field added to the user record changes
  // this number.
  EXPECT_EQ(user.size(), 12u);
  // The token in the registration answer is already a working session; the next line then checks
  // the password by a separate login.
  EXPECT_EQ(server.call("GET", "/api/users/me", "", {auth(body_of(r)["token"])}).status, 200);
  EXPECT_FALSE(server.login("erica", "segredo1").empty());

  struct Case {
    json body;
    long status;
  } cases[] = {
      {{{"username", "Erica"}, {"email", "x@halvo.test"}, {"password", "segredo1"}}, 409},
      {{{"username", "outra"}, {"email", "ERICA@halvo.test"}, {"password", "segredo1"}}, 409},
      {{{"username", "a b"}, {"email", "y@halvo.test"}, {"password", "segredo1"}}, 400},
      {{{"username", "fabio"}, {"email", "sem-arroba"}, {"password", "segredo1"}}, 400},
      {{{"username", "fabio"}, {"email", "f@halvo.test"}, {"password", "12345"}}, 400},
      {{{"username", "fabio"}, {"email", "f@halvo.test"}}, 400},
      {{{"username", "fabio"},
        {"email", "f@halvo.test"},
        {"password", "segredo1"},
        {"invite_code", nullptr}},
       400},
      {{{"username", "fabio"},
        {"email", "f@halvo.test"},
        {"password", "segredo1"},
        {"invite_code", "NAO-EXISTE"}},
       400},
  };
  for (const auto& c : cases) {
    auto rr = server.call("POST", "/api/auth/register", c.body.dump(), {kJson});
    EXPECT_EQ(rr.status, c.status) << c.body.dump();
    EXPECT_TRUE(body_of(rr)["error"].is_string()) << rr.body;
  }  // A seeded invite code is accepted.
  // The same kind of body as the refused rows, but with a code from the seed data, so the 400
  // above was about the code and not about the key being present.
  auto seeded = server.call("POST", "/api/auth/register",
                            json{{"username", "gabi"},
                                 {"email", "gabi@halvo.test"},
                                 {"password", "segredo1"},
                                 {"invite_code", "HALVO-ALPHA-2024"}}
                                .dump(),
                            {kJson});
  EXPECT_EQ(seeded.status, 201) << seeded.body;
}

TEST_F(DevServerTest, ReportsNeedASessionAndTheThreeTexts) {
  const std::string token = server.login("alice", "alice123");
  const json report = {{"target_type", "user"}, {"target_id", "u-2"}, {"reason", "spam"}};
  // The report is complete, so the missing session is the reason for the refusal; the same body
  // with a token is accepted on the next line.
  EXPECT_EQ(server.call("POST", "/api/reports", report.dump(), {kJson}).status, 401);
  EXPECT_EQ(server.call("POST", "/api/reports", report.dump(), {kJson, auth(token)}).status, 201);
  // A missing target_id, an empty target_type, and an array in place of an object. A present but
  // empty text counts as no text.
  for (const json& bad :
       {json{{"target_type", "user"}, {"reason", "spam"}},
        json{{"target_type", ""}, {"target_id", "u"}, {"reason", "r"}}, json::array()})
    EXPECT_EQ(server.call("POST", "/api/reports", bad.dump(), {kJson, auth(token)}).status, 400)
        << bad.dump();
}

TEST_F(DevServerTest, ProfilesDependOnWhoAsks) {
  std::string alice = server.login("alice", "alice123");
  auto me = body_of(server.call("GET", "/api/users/me", "", {auth(alice)}))["user"];
  // Asks by user id, while the requests for bruno below go by user name; the route takes both.
  auto own = body_of(
      server.call("GET", "/api/users/profile/" + me["id"].get<std::string>(), "", {auth(alice)}));
  EXPECT_TRUE(own["is_own_profile"].get<bool>());
  EXPECT_EQ(own["email"], "alice@halvo.test");
  EXPECT_EQ(own["friends_count"], 2);
  EXPECT_EQ(own["mutual_friends"].size(), 0u);
  // The sum over her two seeded games, 45300 for nebula-drift and 7200 for pixel-harvest, so
  // 52500.
  EXPECT_EQ(own["total_playtime_seconds"], 45300 + 7200);

  auto bruno = body_of(server.call("GET", "/api/users/profile/bruno", "", {auth(alice)}));
  EXPECT_FALSE(bruno["is_own_profile"].get<bool>());
  // The e-mail is shown to its owner only; for another user the key holds null.
  EXPECT_TRUE(bruno["email"].is_null());
  ASSERT_EQ(bruno["mutual_friends"].size(), 1u);  // carla is a friend of both
  EXPECT_EQ(bruno["mutual_friends"][0]["username"], "carla");
  EXPECT_EQ(bruno["mutual_friends"][0]["display_name"], "carla");  // falls back to the user name

  // No token at all is an anonymous visitor and gets the profile. A token that isn't valid is
  // refused with 401 below, not treated as anonymous.
  auto anonymous = server.call("GET", "/api/users/profile/bruno");
  EXPECT_EQ(anonymous.status, 200);
  // Needs the seeded comment on bruno's profile; a visitor without a session may delete none.
  EXPECT_FALSE(body_of(anonymous)["comments"][0]["can_delete"].get<bool>());
  EXPECT_EQ(server.call("GET", "/api/users/profile/bruno", "", {auth("expired")}).status, 401);

  // An encoded "/" stays inside the identifier.
  auto odd = server.call("GET", "/api/users/profile/bruno%2Fx");
  EXPECT_EQ(odd.status, 404);
  // The text shows that the profile handler answered with "bruno/x" as one identifier. Decoding
  // before routing would have split it into two path segments.
  EXPECT_EQ(body_of(odd)["error"], "Usuário não encontrado");
}

// A session ticket puts the game first among the recent ones, with the catalog's title, so a
// play under a minute (which reports no playtime) still shows on the profile; a playtime report
// adds its seconds and moves the game first again.
TEST_F(DevServerTest, ATicketAndAPlaytimeReportMakeTheGameTheMostRecent) {
  const std::string marina = server.login("marina", "marina123");
  // Looks up the token's own user id and then reads that profile. The lambda returns the list by
  // value, so it outlives the parsed reply it was taken from.
  const auto recent = [&](const std::string& token) {
    auto me = body_of(server.call("GET", "/api/users/me", "", {auth(token)}))["user"];
    return body_of(server.call("GET", "/api/users/profile/" + me["id"].get<std::string>(), "",
                               {auth(token)}))["recent_games"];
  };
  EXPECT_TRUE(recent(marina).empty());
  const json nebula = {{"game_id", "nebula-drift"}};
  // marina has no recent games before this, so the one found afterwards comes from the ticket.
  ASSERT_EQ(server.call("POST", "/api/tickets", nebula.dump(), {kJson, auth(marina)}).status, 200);
  json games = recent(marina);
  ASSERT_EQ(games.size(), 1u) << games.dump();
  EXPECT_EQ(games[0]["game_id"], "nebula-drift");
  EXPECT_EQ(games[0]["title"], "Nebula Drift");
  // The ticket alone counts no time; seconds come from playtime reports.
  EXPECT_EQ(games[0]["playtime_seconds"], 0);
  EXPECT_FALSE(games[0]["last_played_at"].get<std::string>().empty());

  // Alice played Nebula Drift last; a report for Pixel Harvest puts it first with its sum.
  const std::string alice = server.login("alice", "alice123");
  const json report = {{"game_id", "pixel-harvest"}, {"seconds", 120}};
  ASSERT_EQ(
      server.call("POST", "/api/users/me/playtime", report.dump(), {kJson, auth(alice)}).status,
      204);
  games = recent(alice);
  ASSERT_EQ(games.size(), 2u) << games.dump();
  EXPECT_EQ(games[0]["game_id"], "pixel-harvest");
  // The report is added to the seeded time, 7200 + 120 = 7320, and doesn't replace it. The other
  // game moves to second place with its seconds unchanged.
  EXPECT_EQ(games[0]["playtime_seconds"], 7200 + 120);
  EXPECT_EQ(games[1]["game_id"], "nebula-drift");
  EXPECT_EQ(games[1]["playtime_seconds"], 45300);
}

// The community search and the notification cards ask by "@name" and "#code"; the friend rows by
// user id. Each form finds its user and nothing else.
TEST_F(DevServerTest, ProfileLookupTakesEveryIdentifierForm) {
  struct Case {
    // "#" is written as %23 because a bare "#" starts the URL fragment, which a client doesn't
    // send to the server.
    std::string identifier;  // as it goes on the wire
    const char* username;    // nullptr: 404
  };
  // After "#" the whole rest must be digits: "1002x", " 1002" and "-1002" find no one, nor does a
  // number too large for a signed 64-bit integer, while the leading zero in "#01001" does no harm.
  // "@" takes a user name only, so alice's id behind it fails. A bare "1002" is not taken as an
  // account number.
  const Case cases[] = {
      {"3f0c2a8e-1b7d-4c55-9e21-0a6b1d2c3e41", "alice"},
      {"bruno", "bruno"},
      {"BRUNO", "bruno"},
      {"@carla", "carla"},
      {"@Carla", "carla"},
      {"%40bruno", "bruno"},
      {"%231002", "bruno"},
      {"%231003", "carla"},
      {"%2301001", "alice"},
      {"@", nullptr},
      {"@nobody", nullptr},
      {"@3f0c2a8e-1b7d-4c55-9e21-0a6b1d2c3e41", nullptr},
      {"%23", nullptr},
      {"%239999", nullptr},
      {"%231002x", nullptr},
      {"%23%201002", nullptr},
      {"%23-1002", nullptr},
      {"%2399999999999999999999", nullptr},
      {"%23bruno", nullptr},
      {"1002", nullptr},
  };
  for (const auto& c : cases) {
    auto reply = server.call("GET", "/api/users/profile/" + c.identifier);
    if (!c.username) {
      EXPECT_EQ(reply.status, 404) << c.identifier;
      // The handler's own text, so the 404 is about the user and not about an unknown route.
      EXPECT_EQ(body_of(reply)["error"], "Usuário não encontrado") << c.identifier;
      continue;
    }
    ASSERT_EQ(reply.status, 200) << c.identifier;
    EXPECT_EQ(body_of(reply)["username"], c.username) << c.identifier;
  }
}

TEST_F(DevServerTest, ProfileEditsPersist) {
  std::string alice = server.login("alice", "alice123");
  // Sends the edit with alice's session and gives back the raw reply, so both the accepted and the
  // refused edits below can use it.
  auto put = [&](json body) {
    return server.call("PUT", "/api/users/profile", body.dump(), {kJson, auth(alice)});
  };
  // Three kinds of value in one edit: a text is stored, an empty text clears the field to null,
  // and null leaves the field as it was.
  auto r = put(
      {{"display_name", "Alice R."}, {"bio", ""}, {"country", nullptr}, {"avatar_url", nullptr}});
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(body_of(r)["display_name"], "Alice R.");
  EXPECT_TRUE(body_of(r)["bio"].is_null());    // "" clears
  EXPECT_EQ(body_of(r)["country"], "Brasil");  // null keeps
  // Read through another route, so the change must be stored and not merely echoed in the answer
  // to the PUT.
  auto me = body_of(server.call("GET", "/api/users/me", "", {auth(alice)}))["user"];
  EXPECT_EQ(me["display_name"], "Alice R.");
  EXPECT_TRUE(me["bio"].is_null());

  // A name of 33 characters is refused, not cut to length.
  EXPECT_EQ(put({{"display_name", std::string(33, 'x')}}).status, 400);
  EXPECT_EQ(put({{"bio", 5}}).status, 400);
  EXPECT_EQ(server.call("PUT", "/api/users/profile", "{}", {kJson}).status, 401);
  // The refused edits before this must not have changed the name.
  EXPECT_EQ(body_of(server.call("GET", "/api/users/me", "", {auth(alice)}))["user"]["display_name"],
            "Alice R.");
}

TEST_F(DevServerTest, CommentsArePostedAndRemovedByAuthorOrOwnerOnly) {
  // Three roles: alice writes the comment, bruno owns the profile it is on, and carla is neither.
  std::string alice = server.login("alice", "alice123");
  std::string bruno = server.login("bruno", "bruno123");
  std::string carla = server.login("carla", "carla123");
  auto posted = server.call("POST", "/api/users/bruno/comments",
                            json{{"content", "Oi, Bruno!"}}.dump(), {kJson, auth(alice)});
  ASSERT_EQ(posted.status, 201) << posted.body;
  auto comment = body_of(posted);
  EXPECT_EQ(comment["author_username"], "alice");
  EXPECT_TRUE(comment["can_delete"].get<bool>());
  std::string id = comment["id"];

  auto profile = body_of(server.call("GET", "/api/users/profile/bruno", "", {auth(bruno)}));
  // bruno's profile already has a seeded comment, so the new one being at index 0 does show the
  // order.
  EXPECT_EQ(profile["comments"][0]["id"], id);                    // newest first
  EXPECT_TRUE(profile["comments"][0]["can_delete"].get<bool>());  // the owner may remove it

  // The order of these calls matters. carla's 403 needs the comment to exist still, and once bruno
  // has removed it even its author gets 404.
  EXPECT_EQ(server.call("DELETE", "/api/users/comments/" + id, "", {auth(carla)}).status, 403);
  EXPECT_EQ(server.call("DELETE", "/api/users/comments/" + id, "", {auth(bruno)}).status, 204);
  EXPECT_EQ(server.call("DELETE", "/api/users/comments/" + id, "", {auth(alice)}).status, 404);

  // Content made of blanks alone counts as empty.
  EXPECT_EQ(server
                .call("POST", "/api/users/bruno/comments", json{{"content", "  "}}.dump(),
                      {kJson, auth(alice)})
                .status,
            400);
  EXPECT_EQ(server
                .call("POST", "/api/users/nobody/comments", json{{"content", "x"}}.dump(),
                      {kJson, auth(alice)})
                .status,
            404);
  EXPECT_EQ(server.call("POST", "/api/users/bruno/comments", json{{"content", "x"}}.dump(), {kJson})
                .status,
            401);
}

TEST_F(DevServerTest, AvatarUploadStoresAndServesTheBytes) {
  std::string alice = server.login("alice", "alice123");
  std::string png = png_bytes();
  // Sent as application/octet-stream and served below as image/png, so the image type doesn't come
  // from the request's Content-Type.
  auto r = server.call("PUT", "/api/users/me/avatar", png,
                       {"Content-Type: application/octet-stream", auth(alice)});
  ASSERT_EQ(r.status, 200) << r.body;
  std::string url = body_of(r)["avatar_url"];
  ASSERT_TRUE(url.starts_with(server.base_url() + "/api/avatars/")) << url;
  // The stored address is absolute, but call() takes a path, so the base address is cut off the
  // front: what is left begins with "/api/avatars/".
  auto image = server.call("GET", url.substr(server.base_url().size()));
  EXPECT_EQ(image.status, 200);
  EXPECT_EQ(image.content_type, "image/png");
  EXPECT_EQ(image.body, png);
  EXPECT_EQ(body_of(server.call("GET", "/api/users/me", "", {auth(alice)}))["user"]["avatar_url"],
            url);

  // A GIF signature is an unsupported type here, whatever follows it.
  EXPECT_EQ(server.call("PUT", "/api/users/me/avatar", "GIF89a....", {auth(alice)}).status, 415);
  // Starts with the same PNG signature as the accepted upload and is 108 bytes over 2 MiB, so the
  // size is what gets it refused.
  EXPECT_EQ(server
                .call("PUT", "/api/users/me/avatar", png + std::string(2 * 1024 * 1024, 'x'),
                      {auth(alice)})
                .status,
            413);

  EXPECT_EQ(server.call("DELETE", "/api/users/me/avatar", "", {auth(alice)}).status, 204);
  EXPECT_TRUE(body_of(server.call("GET", "/api/users/me", "", {auth(alice)}))["user"]["avatar_url"]
                  .is_null());
  EXPECT_EQ(server.call("DELETE", "/api/users/me/avatar", "", {auth(alice)}).status,
            404);  // nothing left to remove
  EXPECT_EQ(server.call("GET", url.substr(server.base_url().size())).status,
            404);                                                       // no one uses it any more
  EXPECT_EQ(server.call("GET", "/api/avatars/bruno.png").status, 200);  // seeded images stay
}

namespace {

// A PNG's width and height from its header; (-1, -1) when the bytes are not a PNG.
std::pair<int, int> png_size(const std::string& bytes) {
  // The width is in bytes 16 to 19 and the height in bytes 20 to 23, after the 8-byte signature
  // and the header chunk's 4-byte length and 4-byte name. Shorter input is turned away before
  // those bytes are read.
  if (bytes.size() < 24 || bytes.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0)
    return {-1, -1};
  // Reads a big-endian 32-bit number. The bytes 00 00 01 CC give 1 * 256 + 204 = 460. Without the
  // cast to unsigned char, CC would be negative where char is signed and would set the upper 24
  // bits.
  const auto be32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return static_cast<int>(v);
  };
  return {be32(16), be32(20)};
}

}  // namespace

TEST(DevServerImages, ServesTheImageFolderByExtension) {
  // A copy of the demo data, because the test adds files and the shared folder must stay as it is.
  halvotest::TempDir data;
  std::filesystem::copy(halvotest::demo_data_dir(), data.path(),
                        std::filesystem::copy_options::recursive);
  // The files hold plain words, not images: the content type in the table follows from the
  // extension alone, in either case of letters.
  halvotest::write_file(data / "images/cover.png", "png bytes");
  halvotest::write_file(data / "images/shot.JPEG", "jpeg bytes");
  halvotest::write_file(data / "images/icon.webp", "webp bytes");
  halvotest::write_file(data / "images/notes.txt", "text");
  // A still is kept as images/vi/<id>.jpg and asked for as /vi/<id>/hqdefault.jpg.
  halvotest::write_file(data / "images/vi/abcdefghijk.jpg", "still");
  // A real file next to the image folder, so the 404 for "..%2Fsecret.png" is due to the name and
  // not to a missing file.
  halvotest::write_file(data / "secret.png", "outside");
  DevServerOptions options;
  options.data_dir = data.path();
  halvotest::DevServer server(options);
  const struct {
    const char* path;
    int status;
    // A null type marks the 404 rows, whose type and body are not compared.
    const char* type;
    const char* body;
  } cases[] = {
      {"/images/cover.png", 200, "image/png", "png bytes"},
      {"/images/shot.JPEG", 200, "image/jpeg", "jpeg bytes"},
      {"/images/icon.webp", 200, "image/webp", "webp bytes"},
      {"/vi/abcdefghijk/hqdefault.jpg", 200, "image/jpeg", "still"},
      {"/images/notes.txt", 404, nullptr, nullptr},
      {"/images/missing.png", 404, nullptr, nullptr},
      {"/images/..%2Fsecret.png", 404, nullptr, nullptr},
      {"/images/.hidden.png", 404, nullptr, nullptr},
      {"/vi/nope/hqdefault.jpg", 404, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    auto r = server.call("GET", c.path);
    EXPECT_EQ(r.status, c.status) << c.path;
    if (c.type) {
      EXPECT_EQ(r.content_type, c.type) << c.path;
      EXPECT_EQ(r.body, c.body) << c.path;
    }
  }
}

// The demo catalog names its pictures by path: the server hands them out under its own address
// and makes each one on first request, a PNG of its kind's size, different per game.
TEST(DevServerImages, TheDemoCatalogsPicturesAreServedAtTheirKindsSizes) {
  DevServer server;
  const json games = body_of(server.call("GET", "/api/store/catalog"));
  // The size for each kind of picture. Screenshots are absent because their kinds carry a number;
  // they are handled apart further down.
  const std::map<std::string, std::pair<int, int>> sizes = {
      {"banner", {1280, 720}}, {"thumbnail", {460, 215}}, {"cover", {600, 900}},
      {"hero", {1920, 620}},   {"logo", {900, 300}},      {"icon", {128, 128}}};
  const std::string prefix = server.base_url() + "/generated/";
  std::map<std::string, int> served;  // kind -> pictures
  std::set<std::string> banners;
  for (const auto& game : games) {
    const std::string id = game.at("id");
    SCOPED_TRACE(id);
    std::vector<std::pair<std::string, std::string>> pictures;  // kind, address
    // Cutting the last four characters, "_url", leaves the kind: "banner_url" has 10 characters,
    // and the first 6 are "banner".
    for (const char* field : {"banner_url", "thumbnail_url"})
      if (game.contains(field))
        pictures.emplace_back(std::string(field).substr(0, std::string(field).size() - 4),
                              game.at(field));
    if (game.contains("page"))
      for (const auto& [field, kind] : {std::pair{"library_cover_url", "cover"},
                                        {"library_hero_url", "hero"},
                                        {"logo_url", "logo"},
                                        {"icon_url", "icon"}})
        if (game.at("page").contains(field)) pictures.emplace_back(kind, game.at("page").at(field));
    int shots = 0;
    // A game without the key gives an empty list. An empty address takes no number, so "", A, B
    // become screenshot1 for A and screenshot2 for B.
    for (const auto& shot : game.value("screenshots", json::array()))
      if (!shot.get<std::string>().empty())
        pictures.emplace_back("screenshot" + std::to_string(++shots), shot);
    // Every row shows a picture on the store home: its thumbnail, else its banner.
    EXPECT_TRUE(game.contains("banner_url") || game.contains("thumbnail_url"));
    for (const auto& [kind, url] : pictures) {
      SCOPED_TRACE(url);
      // Fatal, because the substr() calls below count on the address starting with the server's
      // own prefix.
      ASSERT_TRUE(url.starts_with(prefix));
      // The file name is built from the game id and the kind, for example
      // "nebula-drift-banner.png".
      EXPECT_EQ(url.substr(prefix.size()), id + "-" + kind + ".png");
      const auto reply = server.call("GET", url.substr(server.base_url().size()));
      ASSERT_EQ(reply.status, 200);
      EXPECT_EQ(reply.content_type, "image/png");
      // Screenshots have the banner's size. A kind that is neither a screenshot nor in the map
      // makes at() throw and fails the test.
      const auto expected = kind.starts_with("screenshot") ? std::pair{1280, 720} : sizes.at(kind);
      EXPECT_EQ(png_size(reply.body), expected);
      // A second request must give the same bytes, whether the picture is kept or made again.
      EXPECT_EQ(server.call("GET", url.substr(server.base_url().size())).body, reply.body);
      if (kind == "banner") banners.insert(reply.body);
      ++served[kind];
    }
  }
  // The set holds distinct banner bodies, so its size matches the number of games only if every
  // game has a banner and no two are alike.
  EXPECT_EQ(banners.size(), games.size());
  // Guards against a loop that found nothing to check: each of these kinds must have been served
  // at least once.
  for (const char* kind : {"thumbnail", "cover", "logo", "icon", "screenshot1"})
    EXPECT_GT(served[kind], 0) << kind;
  // The game exists in both addresses; first the kind is unknown, then the extension is wrong.
  EXPECT_EQ(server.call("GET", "/generated/nebula-drift-poster.png").status, 404);
  EXPECT_EQ(server.call("GET", "/generated/nebula-drift-banner.jpg").status, 404);
}

// The stills of the demo catalog's trailers come from the server itself, at the video service's
// path: made on first request, 480 x 360, the same bytes every time and different per trailer; an
// id no catalog game uses, and the catalog's invalid id, have none.
TEST(DevServerImages, TheDemoCatalogsTrailerStillsAreServedAtTheVideoServicesPath) {
  DevServer server;
  const struct {
    std::string id;
    int status;
  } cases[] = {
      {"dQw4w9WgXcQ", 200},        // nebula-drift
      {"aB3_x-9ZkLQ", 200},        // ashen-crown
      {"zzzzzzzzzzz", 404},        // no game's trailer
      {"not-a-valid-id%21", 404},  // tides-of-iron's invalid id, "!" encoded
      {"nebula-drift", 404},       // a game id is not a trailer id
  };
  std::set<std::string> stills;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string path = "/vi/" + c.id + "/hqdefault.jpg";
    const auto reply = server.call("GET", path);
    ASSERT_EQ(reply.status, c.status);
    if (c.status != 200) continue;
    // A generated still is a PNG although its path ends in .jpg. A .jpg file from the image
    // folder, as in the earlier test, is served as image/jpeg.
    EXPECT_EQ(reply.content_type, "image/png");
    EXPECT_EQ(png_size(reply.body), std::pair(480, 360));
    EXPECT_EQ(server.call("GET", path).body, reply.body);
    stills.insert(reply.body);
  }
  // Two rows expect 200, so two entries mean that their stills differ.
  EXPECT_EQ(stills.size(), 2u);
}

TEST_F(DevServerTest, SsoCodeNeedsASessionAndAnOrigin) {
  std::string alice = server.login("alice", "alice123");
  auto r =
      server.call("POST", "/api/auth/sso/code",
                  json{{"target_origin", "https://loja.halvo.test"}}.dump(), {kJson, auth(alice)});
  ASSERT_EQ(r.status, 200);
  EXPECT_TRUE(body_of(r)["code"].is_string());
  // A session without target_origin is a bad request. The last call has the key but no session and
  // gives 401.
  EXPECT_EQ(server.call("POST", "/api/auth/sso/code", "{}", {kJson, auth(alice)}).status, 400);
  EXPECT_EQ(server.call("POST", "/api/auth/sso/code", json{{"target_origin", "x"}}.dump(), {kJson})
                .status,
            401);
}

TEST_F(DevServerTest, UnknownRoutesAndMethods) {
  EXPECT_EQ(server.call("GET", "/api/nothing").status, 404);
  // The path exists for POST, so the wrong method gives 405 and not the 404 of an unknown path.
  EXPECT_EQ(server.call("DELETE", "/api/auth/login").status, 405);
}

TEST_F(DevServerTest, FaultRulesChangeAnswers) {
  // With "times" 1 the rule is used up by the first answer. Rules without "times" stay active,
  // which is why the blocks below clear the faults before going on to the next kind.
  server.add_fault({{"path", "/api/store/catalog"}, {"status", 503}, {"times", 1}});
  EXPECT_EQ(server.call("GET", "/api/store/catalog").status, 503);
  EXPECT_EQ(server.call("GET", "/api/store/catalog").status, 200);  // only once

  server.add_fault({{"path", "/api/auth/*"}, {"method", "POST"}, {"html", true}});
  auto html =
      server.call("POST", "/api/auth/login", json{{"login", "alice"}, {"password", "x"}}.dump());
  EXPECT_EQ(html.status, 401);  // the handler's own status, with an HTML page
  EXPECT_TRUE(html.body.starts_with("<!DOCTYPE html>"));
  EXPECT_NE(html.body.find("401 Unauthorized"), std::string::npos);
  server.clear_faults();

  server.add_fault({{"path", "/api/store/catalog"}, {"trailing", "garbage"}});
  auto trailing = server.call("GET", "/api/store/catalog");
  // The catalog is a JSON array, so its last character "]" comes right before the added text.
  EXPECT_TRUE(trailing.body.ends_with("]garbage"));
  server.clear_faults();

  server.add_fault({{"path", "/api/users/me"}, {"body", "{\"id\":\"x\"}"}, {"status", 201}});
  // Without a token this route gives 401; the canned body and status take the place of that
  // answer.
  auto canned = server.call("GET", "/api/users/me");
  EXPECT_EQ(canned.status, 201);
  EXPECT_EQ(canned.body, "{\"id\":\"x\"}");
  server.clear_faults();

  server.add_fault({{"path", "/api/store/catalog"}, {"close_after", 10}});
  auto closed = server.call("GET", "/api/store/catalog");
  // A connection closed in the middle of the body leaves the reply with status 0 and an error
  // text, not with a partial answer. A dropped request, further down, also gives status 0.
  EXPECT_EQ(closed.status, 0);
  EXPECT_FALSE(closed.error.empty());
  server.clear_faults();

  server.add_fault({{"path", "/api/store/catalog"}, {"drop", true}, {"times", 1}});
  EXPECT_EQ(server.call("GET", "/api/store/catalog").status, 0);

  // Only the first call is held up for 200 ms. The comparison call below is a normal one, so equal
  // bodies mean that the pause lost no bytes.
  server.add_fault(
      {{"path", "/api/store/catalog"}, {"stall_after", 5}, {"stall_ms", 200}, {"times", 1}});
  auto start = std::chrono::steady_clock::now();
  auto stalled = server.call("GET", "/api/store/catalog");
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  EXPECT_EQ(stalled.status, 200);
  EXPECT_EQ(stalled.body, server.call("GET", "/api/store/catalog").body);

  // A stall point at or past the end of the body holds nothing back: the answer is whole, and
  // the next request on the same connection is answered.
  server.add_fault({{"path", "/api/store/catalog"}, {"stall_after", 1 << 24}, {"times", 1}});
  // One curl handle is used for both requests, since libcurl keeps the open connection with the
  // handle and can take it again for the second.
  CURL* keep = curl_easy_init();
  ASSERT_NE(keep, nullptr);
  std::string bodies[2];
  // Starts at -1 so that a value never filled in can't pass for the expected 0.
  long reused_connects = -1;
  const std::string url = server.base_url() + "/api/store/catalog";
  for (auto& body : bodies) {
    curl_easy_setopt(keep, CURLOPT_URL, url.c_str());
    // "*" turns off proxies for every host, so a proxy set in the environment can't come between
    // the test and the local server.
    curl_easy_setopt(keep, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(keep, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(keep, CURLOPT_TIMEOUT, 120L);  // a hang guard only
    // The unary plus turns the lambda into a plain function pointer. curl_easy_setopt is variadic
    // and would otherwise be passed the lambda object itself.
    curl_easy_setopt(
        keep, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t n, void* out) -> size_t {
          static_cast<std::string*>(out)->append(data, size * n);
          // libcurl takes any other count than the bytes it handed over as a write error and ends
          // the transfer.
          return size * n;
        });
    curl_easy_setopt(keep, CURLOPT_WRITEDATA, &body);
    EXPECT_EQ(curl_easy_perform(keep), CURLE_OK);
    // Overwritten in each round, so after the loop it holds the second transfer's count of new
    // connections: 0 if the first one's was used again.
    curl_easy_getinfo(keep, CURLINFO_NUM_CONNECTS, &reused_connects);
  }
  curl_easy_cleanup(keep);
  EXPECT_EQ(reused_connects, 0) << "the second request took the first one's connection";
  EXPECT_FALSE(bodies[0].empty());
  EXPECT_TRUE(bodies[1] == bodies[0]);
  server.clear_faults();

  // The braces spell {"rules":[{"path":3}]}: a rule whose path is not a string is refused when it
  // is set. The next call has a good path and an unknown key, which is refused too and not
  // ignored.
  EXPECT_EQ(
      server.call("POST", "/__devserver/faults", json{{"rules", {{{"path", 3}}}}}.dump()).status,
      400);
  EXPECT_EQ(server
                .call("POST", "/__devserver/faults",
                      json{{"rules", {{{"path", "/x"}, {"bogus", 1}}}}}.dump())
                .status,
            400);
}

// A reset and a gateway's status come after the handler ran: its work is done (here a wish
// added to the list), its answer lost.
TEST_F(DevServerTest, AResetOrAGatewayStatusLosesTheAnswerOfWorkDone) {
  const std::string token = server.login("alice", "alice123");
  // A list of headers that hides the auth() function of the same name inside this test.
  const std::vector<std::string> auth{"Authorization: Bearer " + token};
  struct Case {
    const char* game;
    json fault;
    long status;  // 0: no answer
  } cases[] = {
      {"tides-of-iron", {{"reset", true}}, 0},
      {"ashen-crown", {{"gateway_status", 502}}, 502},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.game);
    // The rule's path names this one game, and "times" 1 lets it act once, so the wish list can be
    // read back normally afterwards.
    auto rule = c.fault;
    rule["path"] = std::string("/api/users/me/wishlist/") + c.game;
    rule["times"] = 1;
    server.add_fault(rule);
    auto lost = server.call("PUT", std::string("/api/users/me/wishlist/") + c.game, "", auth);
    // A reset gives the client no status at all, while the gateway case gives 502 with an empty
    // body.
    EXPECT_EQ(lost.status, c.status);
    if (c.status == 0) {
      EXPECT_FALSE(lost.error.empty());
    } else {
      EXPECT_EQ(lost.body, "");
    }
    // The game being in the list shows that the PUT took effect although its answer was lost.
    EXPECT_NE(server.call("GET", "/api/users/me/wishlist", "", auth).body.find(c.game),
              std::string::npos)
        << "the handler ran";
  }
  // 42 is not an HTTP status code, so the rule is refused when it is set.
  EXPECT_EQ(server
                .call("POST", "/__devserver/faults",
                      json{{"rules", {{{"path", "/x"}, {"gateway_status", 42}}}}}.dump())
                .status,
            400);
}

TEST_F(DevServerTest, LatencyDelaysEveryAnswerButTheControls) {
  server.set_latency(150);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(server.call("GET", "/api/store/catalog").status, 200);
  // Only a lower bound is checked; a busy machine may take longer than the 150 ms.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
  server.clear_faults();
}

// A held answer waits until the switches are cleared, however long that takes; the call after
// the clearing is not held.
TEST_F(DevServerTest, AHeldAnswerGoesOnlyOnceTheSwitchesAreCleared) {
  // Empties the log so that the first entry seen below must be the catalog request.
  server.clear_requests();
  server.add_fault({{"path", "/api/store/*"}, {"hold", true}});
  // Written by the calling thread and read by this one while that call is still under way, hence
  // atomic.
  std::atomic<bool> answered{false};
  // The call blocks until its answer comes, so it needs a thread of its own while this one looks
  // at the log and clears the switches.
  std::thread call([&] {
    EXPECT_EQ(server.call("GET", "/api/store/catalog").status, 200);
    answered = true;
  });
  ASSERT_TRUE(
      halvotest::wait_until([&] { return !server.requests().empty(); }, std::chrono::seconds(30)));
  // The controls are never held: the request is in, its answer is not.
  EXPECT_EQ(server.call("GET", "/__devserver/faults").status, 200);
  EXPECT_FALSE(answered);
  // Must come before join(): the thread can't finish while its answer is held, so joining first
  // would wait on a call that nothing releases.
  server.clear_faults();
  call.join();
  EXPECT_TRUE(answered);
  EXPECT_EQ(server.call("GET", "/api/store/catalog").status, 200);
}

TEST_F(DevServerTest, RecordsRequestsForTests) {
  server.clear_requests();
  // The login fails, which doesn't matter: its method, path, headers and body are recorded all the
  // same.
  server.call("POST", "/api/auth/login", "{\"login\":\"a\"}", {kJson, "X-Test: 1"});
  auto log = server.requests();
  // Exactly one entry, so the control calls that clear and read the log are not recorded
  // themselves.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["method"], "POST");
  EXPECT_EQ(log[0]["path"], "/api/auth/login");
  // Sent as "X-Test" and looked up as "x-test": the log keeps header names in lower case.
  EXPECT_EQ(log[0]["headers"]["x-test"], "1");
  EXPECT_EQ(log[0]["body"], "{\"login\":\"a\"}");
}

TEST(DevServerStore, GamesReviewsAndWishlistsPerUser) {
  DevServer server;
  // The rows run in order on one server and build on each other. nebula-drift is wished for twice,
  // pixel-harvest once, and then nebula-drift is removed, which must leave pixel-harvest alone in
  // the list.
  struct Case {
    std::string method, path;
    bool alice;
    long status;
  } cases[] = {
      {"GET", "/api/store/game/nebula-drift", false, 200},
      {"GET", "/api/store/game/nope", false, 404},
      {"GET", "/api/store/game/a%2Fb", false, 404},
      {"GET", "/api/store/game/tides-of-iron/reviews", false, 200},
      {"GET", "/api/users/me/wishlist", false, 401},
      {"PUT", "/api/users/me/wishlist/nebula-drift", false, 401},
      {"PUT", "/api/users/me/wishlist/nope", true, 404},
      {"PUT", "/api/users/me/wishlist/nebula-drift", true, 200},
      {"PUT", "/api/users/me/wishlist/nebula-drift", true, 200},
      {"PUT", "/api/users/me/wishlist/pixel-harvest", true, 200},
      {"DELETE", "/api/users/me/wishlist/nebula-drift", true, 200},
  };
  // The header name is in lower case here, as HTTP header names are not case-sensitive.
  const std::string alice = "authorization: Bearer " + server.login("alice", "alice123");
  for (const auto& c : cases) {
    auto r = server.call(c.method, c.path, "",
                         c.alice ? std::vector<std::string>{alice} : std::vector<std::string>{});
    EXPECT_EQ(r.status, c.status) << c.method << " " << c.path << ": " << r.body;
    if (r.status >= 400) {
      EXPECT_TRUE(body_of(r)["error"].is_string()) << c.path;
    }
  }
  EXPECT_EQ(body_of(server.call("GET", "/api/store/game/nebula-drift"))["title"], "Nebula Drift");
  // A game without reviews still answers 200, with an empty object as its summary.
  EXPECT_EQ(body_of(server.call("GET", "/api/store/game/tides-of-iron/reviews"))["summary"],
            json::object());
  auto reviews = body_of(server.call("GET", "/api/store/game/nebula-drift/reviews"))["summary"];
  EXPECT_EQ(reviews["total"], 12);
  EXPECT_EQ(reviews["percent"], 91);
  auto list = body_of(server.call("GET", "/api/users/me/wishlist", "", {alice}));
  // One entry left means that the repeated PUT added no second nebula-drift that a single DELETE
  // would have missed.
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["game_id"], "pixel-harvest");
  // bruno has wished for nothing, so alice's entry must not show up in his list.
  const std::string bruno = "authorization: Bearer " + server.login("bruno", "bruno123");
  EXPECT_EQ(body_of(server.call("GET", "/api/users/me/wishlist", "", {bruno})), json::array());
}

// The pages the launcher opens when its web shop and public site point here: a plain HTML page
// each, the game id written as text (escaped), other methods refused.
TEST_F(DevServerTest, ServesTheLaunchersWebPages) {
  const struct {
    const char* method;
    const char* target;
    long status;
    // Null for the refused rows, whose body isn't looked at.
    const char* holds;  // in the page
  } cases[] = {
      {"GET", "/", 200, "<h1>Halvo</h1>"},
      {"GET", "/sobre", 200, "<h1>Sobre a Halvo</h1>"},
      {"GET", "/suporte", 200, "<h1>Suporte Halvo</h1>"},
      {"GET", "/support?_sso_code=abc", 200, "<h1>Central de suporte</h1>"},
      {"GET", "/wallet?comprar=nebula-drift&_sso_code=abc", 200, "<h1>Carteira Halvo</h1>"},
      {"GET", "/jogo/nebula-drift", 200, "<h1>Página do jogo nebula-drift</h1>"},
      {"GET", "/jogo/%3Cscript%3E%26", 200, "<h1>Página do jogo &lt;script&gt;&amp;</h1>"},
      {"POST", "/sobre", 405, nullptr},
      {"GET", "/jogo", 404, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    // Called without a token, so the pages need no session. A query string, such as the one on
    // /wallet, doesn't change which page is found.
    const auto r = server.call(c.method, c.target);
    EXPECT_EQ(r.status, c.status) << r.body;
    if (!c.holds) continue;
    EXPECT_EQ(r.content_type, "text/html; charset=utf-8");
    // For the encoded id, %3Cscript%3E%26 is decoded to "<script>&" and must appear as
    // "&lt;script&gt;&amp;".
    EXPECT_NE(r.body.find(c.holds), std::string::npos) << r.body;
    // Checked on every page served, so a page that came to hold a plain <script> tag of its own
    // would fail here too.
    EXPECT_EQ(r.body.find("<script>"), std::string::npos) << r.body;
  }
}
