// The backend client: path segments, base addresses, the answer rule and its error renderings,
// and the safety rules for the session token, against real loopback servers.
#include "core/auth/client.h"

#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/encoding.h"
#include "core/auth/calls.h"
#include "core/social/chat.h"
#include "support/devserver.h"
#include "support/http_server.h"

using namespace halvolauncher::core;
using namespace halvolauncher::base;
using halvotest::DevServer;
using nlohmann::json;

// The encoder trims white space at both ends, keeps at most 128 bytes of input and percent-encodes
// what remains. ASCII letters, digits, hyphen, underscore and dot pass through unchanged. The
// tilde does not: it comes out as %7E, although URL syntax would allow it plain.
TEST(AuthPathSegment, EncodingTable) {
  const std::string two_byte_100 = [] {
    std::string s;
    // Two UTF-8 bytes a round, so the text is 200 bytes long, well past the limit of 128.
    for (int i = 0; i < 100; ++i) s += "\xC3\xA9";
    return s;
  }();
  // The limit counts input bytes, neither characters nor encoded output. 128 bytes hold 64
  // two-byte characters. With a leading "a", 1 + 63 * 2 = 127 bytes leave room for one more, so
  // the result ends in the lone lead byte %C3.
  std::string encoded_64, encoded_63_and_a_half;
  for (int i = 0; i < 64; ++i) encoded_64 += "%C3%A9";
  for (int i = 0; i < 63; ++i) encoded_63_and_a_half += "%C3%A9";
  encoded_63_and_a_half += "%C3";
  struct Case {
    std::string in, out;
  } cases[] = {
      {"  ab c/\xC3\xA9  ", "ab%20c%2F%C3%A9"},
      {"abc-XYZ_0.9", "abc-XYZ_0.9"},
      {"a%b+c~d?e#f", "a%25b%2Bc%7Ed%3Fe%23f"},
      {"\xE2\x80\x83id\xE3\x80\x80", "id"},  // Unicode white space trimmed
      {"   ", ""},
      {std::string(200, 'a'), std::string(128, 'a')},
      {two_byte_100, encoded_64},                         // 128 bytes: 64 whole characters
      {"a" + two_byte_100, "a" + encoded_63_and_a_half},  // byte 128 is half a character
      {std::string("a\0b", 3), "a%00b"},
  };
  // The input is printed on a mismatch because the rows have no name of their own.
  for (const auto& c : cases) EXPECT_EQ(encoding::encode_path_segment(c.in), c.out) << c.in;
  // The worst case for the output size: 128 of the 300 slashes survive and each becomes the three
  // characters %2F, so 128 * 3 = 384.
  EXPECT_LE(encoding::encode_path_segment(std::string(300, '/')).size(), 384u);
}

TEST(AuthClientBase, TrailingSlashesAreRemoved) {
  EXPECT_EQ(auth::AuthClient("https://api.halvo.test///").base_url(), "https://api.halvo.test");
  EXPECT_EQ(auth::AuthClient("https://api.halvo.test/v2//").base_url(),
            "https://api.halvo.test/v2");
  // An empty address has no slash to remove and stays empty, so stripping must stop at the start
  // of the text.
  EXPECT_EQ(auth::AuthClient("").base_url(), "");
  EXPECT_EQ(auth::kRequestTimeout, std::chrono::seconds(35));
  EXPECT_EQ(auth::AuthClient("x").settings().timeout, std::chrono::seconds(35));

  DevServer server;
  // The same rule seen on the wire. Request paths begin with a slash themselves, so slashes left
  // on the base would show up in front of /api in the target the server recorded.
  auth::AuthClient client(server.base_url() + "///");
  ASSERT_TRUE(auth::login(client, "alice", "alice123"));
  EXPECT_EQ(server.requests().back()["target"], "/api/auth/login");
}

namespace {

// Runs a real login against a server whose next answer the test dictates, so the status, body and
// content type pass through the same code as in a normal call.
class AnswerRule : public ::testing::Test {
 protected:
  // Must stay declared before the client: members are initialised in this order, and the client
  // takes its address from the running server.
  DevServer server;
  auth::AuthClient client{server.base_url()};

  // Queues one answer for the login path. With "times" at 1 it is used up by the next login, so a
  // table can queue a row, call login() and start the following row with nothing left over.
  void canned(int status, std::string body, std::string type = "application/json") {
    server.add_fault({{"path", "/api/auth/login"},
                      {"status", status},
                      {"body", body},
                      {"content_type", type},
                      {"times", 1}});
  }
  Result<auth::AuthResponse> login() { return auth::login(client, "alice", "alice123"); }
};

// Holds just the fields a successful login needs. The last row of the table below leaves out the
// email and is refused for it.
const std::string kAuthAnswer =
    R"({"token":"t0k","user":{"id":"u1","username":"alice","email":"a@x"}})";

}  // namespace

// A status from 200 to 299 means the body must be one complete auth answer, whatever its content
// type; white space may follow it, other text may not. With another status, the message is the
// "error" text of the body if that reads as an error record, as an object or as a one-element
// array. Otherwise it is "Erro HTTP" with the status and its reason phrase. Status 300 fails even
// with a valid auth body.
TEST_F(AnswerRule, StatusAndBodyTable) {
  struct Case {
    int status;
    std::string body;
    std::string type;
    std::string message;  // empty: success
  } cases[] = {
      {299, kAuthAnswer, "application/json", ""},
      {200, kAuthAnswer + " \n", "text/plain", ""},
      {404, R"({"error":"Conta sumiu"})", "application/json", "Conta sumiu"},
      {404, R"({"error":"Conta sumiu","code":7,"more":[{}]})", "application/json", "Conta sumiu"},
      {500, R"(["Manutenção"])", "application/json", "Manutenção"},
      {404, R"({"other":"x"})", "application/json", "Erro HTTP 404 Not Found"},
      {404, "<html><body>404</body></html>", "text/html", "Erro HTTP 404 Not Found"},
      {503, R"({"error":null})", "application/json", "Erro HTTP 503 Service Unavailable"},
      {401, R"({"error":5})", "application/json", "Erro HTTP 401 Unauthorized"},
      {401, R"({"error":"a","error":"b"})", "application/json", "Erro HTTP 401 Unauthorized"},
      {401, R"({"error":""})", "application/json", ""},  // an empty text stays empty
      {300, kAuthAnswer, "application/json", "Erro HTTP 300 Multiple Choices"},
      {799, "", "application/json", "Erro HTTP 799 <unknown status code>"},
      {200, "", "application/json", "Resposta inválida do servidor"},
      {200, "<html></html>", "text/html", "Resposta inválida do servidor"},
      {200, kAuthAnswer + "garbage", "application/json", "Resposta inválida do servidor"},
      {200, kAuthAnswer + kAuthAnswer, "application/json", "Resposta inválida do servidor"},
      {200, R"({"token":"t","user":{"id":"u1","username":"a"}})", "application/json",
       "Resposta inválida do servidor"},
  };
  for (const auto& c : cases) {
    // Queue first, then log in: the order pairs the row with its own answer.
    canned(c.status, c.body, c.type);
    auto r = login();
    std::string where = std::to_string(c.status) + " " + c.body;
    // An empty expected message marks success, except in the 401 row whose "error" is an empty
    // string. That row is a refusal with an empty message, so the status has to be checked too.
    if (c.message.empty() && c.status != 401) {
      ASSERT_TRUE(r) << where << ": " << r.error().chain();
      EXPECT_EQ(r->token, "t0k");
      continue;
    }
    ASSERT_FALSE(r) << where;
    EXPECT_EQ(r.error().message(), c.message) << where;
  }
}

// message() gives the one text meant for display, while chain() appends the causes after ": ". The
// cases show which failures carry a cause: an unreadable answer and a lost connection do, a
// refusal by the backend does not.
TEST_F(AnswerRule, PlainAndChainedRenderings) {
  canned(200, "{\"token\":1}");
  auto invalid = login();
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error().message(), "Resposta inválida do servidor");
  EXPECT_TRUE(invalid.error().chain().starts_with("Resposta inválida do servidor: "))
      << invalid.error().chain();
  // The cause names the field that failed to read, here a token sent as a number.
  EXPECT_NE(invalid.error().chain().find("token"), std::string::npos);

  canned(404, R"({"error":"Conta sumiu"})");
  auto refused = login();
  EXPECT_EQ(refused.error().chain(), "Conta sumiu");  // the backend's text alone, no status

  canned(418, "");
  EXPECT_EQ(login().error().chain(), "Erro HTTP 418 I'm a teapot");

  // Always: the HTTP client retries once on a reused connection that closed.
  server.add_fault({{"path", "/api/auth/login"}, {"drop", true}});
  auto dropped = login();
  // The drop fault has no "times", so it is removed by hand once the call is over.
  server.clear_faults();
  ASSERT_FALSE(dropped);
  EXPECT_EQ(dropped.error().message(), "Não foi possível conectar ao servidor de autenticação");
  // The 2 stands for the ": " between message and cause; a longer chain proves that the cause has
  // text of its own.
  EXPECT_GT(dropped.error().chain().size(), dropped.error().message().size() + 2);
  EXPECT_FALSE(dropped.error().causes().empty());
}

// The same time limit gives different errors depending on how far the answer got. Before a status
// arrives it is a connection failure. After a success status the answer is invalid. After an error
// status the call is still a refusal, described by that status.
TEST_F(AnswerRule, TimeOutWhileWaitingIsAConnectionFailureWhileReadingAnInvalidAnswer) {
  // 400 ms is far below the 3000 ms delays used here, so the limit runs out long before the server
  // goes on.
  auth::AuthClient quick(server.base_url(),
                         {.timeout = std::chrono::milliseconds(400), .ca_file = {}});
  server.add_fault({{"path", "/api/auth/login"}, {"latency_ms", 3000}, {"times", 1}});
  auto waiting = auth::login(quick, "alice", "alice123");
  ASSERT_FALSE(waiting);
  EXPECT_EQ(waiting.error().message(), "Não foi possível conectar ao servidor de autenticação");

  // The answer starts in time and then stops after 10 bytes, so the limit expires while the body
  // is being read.
  server.add_fault(
      {{"path", "/api/auth/login"}, {"stall_after", 10}, {"stall_ms", 3000}, {"times", 1}});
  auto reading = auth::login(quick, "alice", "alice123");
  ASSERT_FALSE(reading);
  EXPECT_EQ(reading.error().message(), "Resposta inválida do servidor");

  // The status 500 is known but its JSON is cut after 3 bytes. The text "lento" therefore cannot
  // be read, and the message falls back to the status.
  server.add_fault({{"path", "/api/auth/login"},
                    {"status", 500},
                    {"body", R"({"error":"lento"})"},
                    {"stall_after", 3},
                    {"stall_ms", 3000},
                    {"times", 1}});
  auto refused = auth::login(quick, "alice", "alice123");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "Erro HTTP 500 Internal Server Error");  // body unreadable

  // A body cut off by a closed connection counts as an invalid answer too. The fixture's own
  // client with its long limit is used, so no time-out plays a part.
  server.add_fault({{"path", "/api/auth/login"}, {"close_after", 10}, {"times", 1}});
  EXPECT_EQ(auth::login(client, "alice", "alice123").error().message(),
            "Resposta inválida do servidor");
}

// A token goes into a header line, where a line break could end the header early. Tokens with
// control characters are therefore refused before a request is made.
TEST(AuthToken, RefusedBeforeSendingWhenUnsafe) {
  DevServer server;
  auth::AuthClient client(server.base_url());
  server.clear_requests();
  // The last token is built with an explicit length, since a plain literal would end at its zero
  // byte and become the harmless "a".
  for (std::string token : {std::string("abc\ndef"), std::string("abc\rdef"), std::string("a\x7f"),
                            std::string("a\0b", 3)}) {
    auto r = auth::fetch_me(client, token);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "Não foi possível validar sessão");
    // Error texts may end up in logs or on screen, so the refused token must not appear in the
    // chain.
    EXPECT_EQ(r.error().chain().find(token), std::string::npos);
  }
  EXPECT_TRUE(server.requests().empty());

  // Plain http is accepted only towards loopback; nothing is sent to another host.
  auth::AuthClient remote("http://backend.example.invalid");
  auto r = auth::fetch_me(remote, "secret-token");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "Não foi possível validar sessão");
  // The reason is checked as well because a host under .invalid never resolves: a failed name
  // lookup would give an error too, and would not show that the scheme was refused.
  EXPECT_NE(r.error().chain().find("plain http"), std::string::npos) << r.error().chain();
  EXPECT_EQ(r.error().chain().find("secret-token"), std::string::npos);
}

// The two servers listen on different ports, which makes them different origins. A 307 asks for
// the same request to be repeated there, so a header copied along would hand the token to the
// second server.
TEST(AuthToken, NeverFollowsARedirectToAnotherOrigin) {
  halvotest::HttpServer other;
  other.route("/api/users/me", halvotest::echo_headers);
  halvotest::HttpServer backend;
  backend.route("/api/users/me", halvotest::redirect(307, other.url("/api/users/me")));
  auth::AuthClient client(backend.base_url());
  (void)auth::fetch_me(client, "secret-token");
  ASSERT_EQ(backend.received().size(), 1u);
  EXPECT_EQ(backend.received()[0].header("authorization"), "Bearer secret-token");
  // Holds both when the second server got no request and when it got one without the header; what
  // matters is that the token stayed with the backend.
  for (const auto& req : other.received()) EXPECT_FALSE(req.has_header("authorization"));
}

TEST(AuthTls, CallsOverHttpsWithTheTestCa) {
  halvotest::DevServerOptions options;
  options.tls = true;
  DevServer server(options);
  // The test CA is passed explicitly; without it the handshake fails, as the second client below
  // shows.
  auth::AuthClient client(server.base_url(), {.ca_file = server.ca_file()});
  auto signed_in = auth::login(client, "bruno", "bruno123");
  ASSERT_TRUE(signed_in) << signed_in.error().chain();
  auto me = auth::fetch_me(client, signed_in->token);
  ASSERT_TRUE(me) << me.error().chain();
  EXPECT_EQ(me->username, "bruno");

  auth::AuthClient untrusted(server.base_url());  // the system CAs do not know the test CA
  auto refused = auth::login(untrusted, "bruno", "bruno123");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "Não foi possível conectar ao servidor de autenticação");
}

TEST_F(AnswerRule, ACallsOwnTimeOutTakesPrecedenceOverTheClients) {
  // The client waits up to 35 s; this call only 300 ms, so the held answer ends it unsent.
  server.add_fault({{"path", "/api/users/me"}, {"latency_ms", 3000}, {"times", 1}});
  auth::Call call{"GET", "/api/users/me", "t0k", std::nullopt, std::nullopt};
  // Set on the call alone, leaving the client's settings untouched, so other calls keep the longer
  // limit.
  call.timeout = std::chrono::milliseconds(300);
  auto sent = client.send(call, "sem resposta");
  ASSERT_FALSE(sent);
  EXPECT_EQ(sent.error().message(), "sem resposta");
  // Without one, the same call waits for the answer.
  server.add_fault({{"path", "/api/users/me"}, {"latency_ms", 500}, {"times", 1}});
  // The answer now takes 500 ms, more than the 300 ms just removed, so success proves that the
  // call went back to the client's limit.
  call.timeout.reset();
  EXPECT_TRUE(client.send(call, "sem resposta"));
}

// The run's one client: it stays while the configured address stays, and moves (keeping its
// settings) when the address changes; every holder then gets the moved one, and concurrent
// callers after a change all get one client.
TEST(AuthSharedClient, FollowsTheConfiguredAddress) {
  DevServer first;
  DevServer second;
  // Seven seconds differs from the default of 35, so finding it on the moved client proves that
  // the settings were carried over and not recreated.
  const auth::ClientSettings settings{.timeout = std::chrono::seconds(7), .ca_file = {}};
  auto own = std::make_shared<const auth::AuthClient>(first.base_url(), settings);
  auth::SharedClient shared(own);
  // These checks compare pointers, not contents: an unchanged address must give back the same
  // client object. A trailing slash does not count as a change.
  EXPECT_EQ(shared.current(), own);
  EXPECT_EQ(shared.on(first.base_url() + "/"), own);
  EXPECT_EQ(shared.on(first.base_url()), own);

  auto moved = shared.on(second.base_url());
  ASSERT_NE(moved, own);
  EXPECT_EQ(moved->base_url(), second.base_url());
  EXPECT_EQ(moved->settings().timeout, std::chrono::seconds(7));
  EXPECT_EQ(shared.current(), moved);
  EXPECT_EQ(shared.on(second.base_url() + "//"), moved);
  // Relative request addresses of its HTTP client resolve against the new address.
  ASSERT_TRUE(moved->http.get("/api/users/me"));
  EXPECT_EQ(second.requests().back()["target"], "/api/users/me");
  // A holder of the old client can still finish its call.
  EXPECT_TRUE(auth::login(*own, "alice", "alice123"));

  // Sized before the threads start, so their references to the slots stay valid and no two threads
  // write the same one. The slots are read after the joins.
  std::vector<std::shared_ptr<const auth::AuthClient>> got(8);
  std::vector<std::thread> threads;
  for (auto& slot : got)
    threads.emplace_back([&shared, &slot, url = first.base_url()] { slot = shared.on(url); });
  for (auto& t : threads) t.join();
  for (const auto& c : got) {
    // The shared client was on the second address, so the threads race to make the change. If two
    // of them each made a client, some slot would differ from the current one.
    EXPECT_EQ(c, shared.current());
    EXPECT_EQ(c->base_url(), first.base_url());
  }
  EXPECT_TRUE(auth::login(*shared.current(), "alice", "alice123"));
}

// A 401 answer to a call's token is reported with that token: an account call, a call that sends
// through the client's HTTP client itself (the chat), and a client the shared one made for a new
// address; the session check, which handles the refusal itself, reports nothing, and neither do a
// call without a token nor another refusal.
TEST(AuthRefusedToken, A401IsReportedWithItsToken) {
  DevServer server;
  const std::string token = server.login("alice", "alice123");
  std::vector<std::string> reported;
  std::mutex mutex;
  auth::ClientSettings settings;
  // The lock guards the list in whichever thread the callback runs.
  settings.on_refused_token = [&](const std::string& t) {
    std::lock_guard lock(mutex);
    reported.push_back(t);
  };
  auth::SharedClient shared(
      std::make_shared<const auth::AuthClient>("http://127.0.0.1:1", settings));
  (void)shared.on("http://127.0.0.1:1");
  // The first client points at another address, so this call makes a new one. The reports seen
  // below prove that the callback moved along with the settings.
  const auto client = shared.on(server.base_url());
  // Returns the reports and empties the list in one step, so a check sees just what came in since
  // the previous one.
  const auto taken = [&] {
    std::lock_guard lock(mutex);
    return std::exchange(reported, {});
  };
  ASSERT_TRUE(auth::fetch_me(*client, token).has_value());
  EXPECT_TRUE(taken().empty());
  // Logs out through the server's own helper. The client is not told, so it goes on to send a
  // token that the backend now refuses.
  ASSERT_EQ(server.call("POST", "/api/auth/logout", "", {"Authorization: Bearer " + token}).status,
            200);
  EXPECT_EQ(auth::check_session(*client, token).verdict, auth::SessionVerdict::refused);
  EXPECT_TRUE(taken().empty());
  EXPECT_FALSE(auth::fetch_me(*client, token).has_value());
  EXPECT_EQ(taken(), std::vector<std::string>{token});
  EXPECT_FALSE(social::chat::load_history(*client, token, "7a1d9b40-5e2f-4a8c-b3d6-1c2e3f4a5b62",
                                          std::nullopt)
                   .has_value());
  EXPECT_EQ(taken(), std::vector<std::string>{token});
  server.add_fault({{"path", "/api/users/me"}, {"status", 403}});
  // Uses a fresh token of another account, so the failure comes from the 403 and not from the
  // token logged out above.
  EXPECT_FALSE(auth::fetch_me(*client, server.login("bruno", "bruno123")).has_value());
  EXPECT_TRUE(taken().empty());
}
