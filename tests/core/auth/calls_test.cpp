// Every account call against the running local backend: success, the special statuses, error
// bodies, invalid answers and transport failures.
#include "core/auth/calls.h"

#include <functional>

#include <gtest/gtest.h>

#include "core/media/avatar.h"
#include "support/devserver.h"

using namespace halvolauncher::core;
using namespace halvolauncher::base;
using halvotest::DevServer;
using Json = nlohmann::json;

namespace {

// Each test gets its own devserver, a client for it and a live session for alice. The order of the
// members matters: the client needs the server's address and the login needs the server running,
// and members are initialised in the order they are declared.
class AccountCalls : public ::testing::Test {
 protected:
  DevServer server;
  auth::AuthClient client{server.base_url()};
  std::string alice = server.login("alice", "alice123");

  // The next answer on `path`: this status and body, without the server's own handling.
  void canned(const std::string& path, int status, const std::string& body,
              const std::string& type = "application/json") {
    // The body travels as hex because the rule is JSON, which cannot carry arbitrary bytes such as
    // a lone 0xE9.
    static const char* digits = "0123456789abcdef";
    std::string hex;
    // Each byte becomes two digits, high half first: 0xE9 gives 14 and 9, so "e9". The loop
    // variable has to be unsigned, since a negative char would index outside the digits.
    for (unsigned char c : body) hex += {digits[c >> 4], digits[c & 15]};
    // With "times" at 1 the rule is used up by one request, and the next one on that path gets the
    // server's real handling again.
    server.add_fault({{"path", path},
                      {"status", status},
                      {"body_hex", hex},
                      {"content_type", type},
                      {"times", 1}});
  }
  // The newest entry in the log. Read it straight after the call under test, because any request
  // in between, alice_id included, takes its place. The log is not empty here, as the fixture has
  // already logged in.
  Json last_request() { return server.requests().back(); }
  // Sends a request of its own and dereferences the result unchecked, so alice's session must
  // still be valid.
  std::string alice_id() { return auth::fetch_me(client, alice)->id; }
};

// Gives the outermost message only, not the chain. A success turns into "<success>", so an
// expected failure that did not happen shows up as a plain text mismatch.
std::string message_of(const auto& result) {
  return result ? std::string("<success>") : result.error().message();
}

// A user without the "user" wrapper, holding just an id, a name and an email. That is enough for
// fetch_me to accept it.
const std::string kUser = R"({"id":"u9","username":"zeca","email":"z@x"})";

}  // namespace

TEST_F(AccountCalls, Login) {
  auto ok = auth::login(client, "alice@halvo.test", "alice123");
  ASSERT_TRUE(ok) << ok.error().chain();
  EXPECT_EQ(ok->user.username, "alice");
  EXPECT_EQ(ok->user.account_id, 1001);
  // Compared as text, so this fixes the key order and spacing too. The login field takes an email
  // address as well as a username.
  EXPECT_EQ(last_request()["body"], R"({"login":"alice@halvo.test","password":"alice123"})");
  EXPECT_EQ(last_request()["headers"]["content-type"], "application/json");
  // No session exists yet at login, so no authorization header may be sent.
  EXPECT_FALSE(last_request()["headers"].contains("authorization"));
  EXPECT_EQ(message_of(auth::login(client, "alice", "errada")), "Usuário ou senha incorretos");
  EXPECT_EQ(message_of(auth::login(client, "davi", "davi1234")), "Esta conta está suspensa");
}

TEST_F(AccountCalls, RegisterSendsTheInviteCodeOnlyWhenNotBlank) {
  // The invite code is trimmed and the password is not: "  HALVO-ALPHA-2024 " goes out without its
  // blanks, while " segredo " keeps them. Trimming a password would change what the user chose.
  auto created = auth::register_account(client, "erica", "erica@halvo.test", " segredo ",
                                        "  HALVO-ALPHA-2024 ");
  ASSERT_TRUE(created) << created.error().chain();
  EXPECT_EQ(created->user.username, "erica");
  EXPECT_EQ(
      last_request()["body"],
      R"({"email":"erica@halvo.test","invite_code":"HALVO-ALPHA-2024","password":" segredo ","username":"erica"})");
  // The token in the registration answer is a working session, so no separate login is needed.
  EXPECT_TRUE(auth::fetch_me(client, created->token));

  // A blank code and a missing one must give the same request, with no invite_code key at all. The
  // result is discarded because only the body that was sent matters here.
  for (std::optional<std::string_view> code :
       {std::optional<std::string_view>("   "), std::optional<std::string_view>()}) {
    (void)auth::register_account(client, "fabio", "f@halvo.test", "segredo1", code);
    EXPECT_FALSE(Json::parse(last_request()["body"].get<std::string>()).contains("invite_code"));
  }
  // The name differs from "erica" only in case and the email is new, so the clash comes from the
  // name, compared without regard to case.
  EXPECT_EQ(message_of(auth::register_account(client, "ERICA", "e2@halvo.test", "segredo1", {})),
            "Nome de usuário já está em uso");
  canned("/api/auth/register", 502, "<html>Bad Gateway</html>", "text/html");
  EXPECT_EQ(message_of(auth::register_account(client, "gil", "g@halvo.test", "segredo1", {})),
            "Erro HTTP 502 Bad Gateway");
  // A success status is not enough: an answer with a token but no user is invalid.
  canned("/api/auth/register", 201, R"({"token":"t"})");
  EXPECT_EQ(message_of(auth::register_account(client, "gil", "g@halvo.test", "segredo1", {})),
            "Resposta inválida do servidor");
}

TEST_F(AccountCalls, FetchMeTakesTheWrappedOrTheBareUser) {
  auto me = auth::fetch_me(client, alice);
  ASSERT_TRUE(me) << me.error().chain();
  EXPECT_EQ(me->username, "alice");
  EXPECT_EQ(last_request()["headers"]["authorization"], "Bearer " + alice);

  // The canned body is the bare user. The name "zeca" proves that the answer was read from it and
  // not from alice's real record.
  canned("/api/users/me", 200, kUser);
  EXPECT_EQ(auth::fetch_me(client, alice)->username, "zeca");

  // An unreadable 200 always gives the one profile sentence, trailing text after a valid user
  // included. On other statuses a JSON "error" text is used as it stands. Failing that, the
  // fallback names the status, as with the key "erro", which is not recognised.
  struct Case {
    int status;
    std::string body;
    std::string message;
  } cases[] = {
      {200, "null", "Perfil retornado em formato inválido ou corrompido"},
      {200, R"({"user":null})", "Perfil retornado em formato inválido ou corrompido"},
      {200, "<html></html>", "Perfil retornado em formato inválido ou corrompido"},
      {200, kUser + "x", "Perfil retornado em formato inválido ou corrompido"},
      {401, "", "Sessão expirada (401 Unauthorized)"},
      {401, R"({"error":"Token revogado"})", "Token revogado"},
      {500, R"({"erro":"x"})", "Sessão expirada (500 Internal Server Error)"},
  };
  for (const auto& c : cases) {
    canned("/api/users/me", c.status, c.body);
    auto r = auth::fetch_me(client, alice);
    EXPECT_EQ(message_of(r), c.message) << c.status << " " << c.body;
    // The invalid-profile error stands alone, with no parsing cause beneath it.
    if (!r && c.status == 200) {
      EXPECT_TRUE(r.error().causes().empty());
    }
  }
  // The devserver's own wording is passed through here, in place of the fallback with the status.
  EXPECT_EQ(message_of(auth::fetch_me(client, "not-a-session")), "Sessão inválida ou expirada");
}

TEST_F(AccountCalls, FetchMeDecodesTheBodyInItsCharset) {
  // In ISO-8859-1 the single byte E9 is "é", which the client must hand on as the UTF-8 pair C3
  // A9.
  canned("/api/users/me", 200, "{\"user\":{\"id\":\"u\",\"username\":\"jos\xE9\",\"email\":\"e\"}}",
         "application/json; charset=ISO-8859-1");
  EXPECT_EQ(auth::fetch_me(client, alice)->username, "jos\xC3\xA9");
  // The same byte with no charset named is read as UTF-8, where a lone E9 is malformed. It becomes
  // the replacement character and the reading still succeeds.
  canned("/api/users/me", 200, "{\"id\":\"u\",\"username\":\"jos\xE9\",\"email\":\"e\"}");
  EXPECT_EQ(auth::fetch_me(client, alice)->username, "jos\xEF\xBF\xBD");  // U+FFFD
}

TEST_F(AccountCalls, FetchProfileEncodesTheIdAndSendsTheTokenOnlyWhenGiven) {
  // With no token the profile is still served, and it is not marked as the viewer's own.
  auto anonymous = auth::fetch_profile(client, std::nullopt, "bruno");
  ASSERT_TRUE(anonymous) << anonymous.error().chain();
  EXPECT_FALSE(last_request()["headers"].contains("authorization"));
  EXPECT_FALSE(anonymous->is_own_profile);

  // The id comes from fetch_me with the same token, so the viewer and the profile are the same
  // account.
  auto own = auth::fetch_profile(client, alice, alice_id());
  ASSERT_TRUE(own) << own.error().chain();
  EXPECT_TRUE(own->is_own_profile);
  EXPECT_EQ(own->email, "alice@halvo.test");
  EXPECT_EQ(own->friends_count, 2u);
  EXPECT_EQ(own->recent_games.size(), 2u);

  // The id is trimmed at both ends and then encoded as one segment: the inner space gives %20, the
  // slash %2F and the two bytes of "é" %C3%A9.
  EXPECT_EQ(message_of(auth::fetch_profile(client, alice, "  ab c/\xC3\xA9  ")),
            "Usuário não encontrado");
  EXPECT_EQ(last_request()["target"], "/api/users/profile/ab%20c%2F%C3%A9");
  // With an empty body there is no server text to show, so the fallback adds the status.
  canned("/api/users/profile/x", 404, "");
  EXPECT_EQ(message_of(auth::fetch_profile(client, alice, "x")),
            "Usuário não encontrado (404 Not Found)");
  // One friend entry lacking its required fields fails the whole profile; it is not dropped from
  // the list.
  canned("/api/users/profile/bruno", 200,
         R"({"id":"b","username":"bruno","friends":[{"user_id":"f"}]})");
  EXPECT_EQ(message_of(auth::fetch_profile(client, alice, "bruno")), "Resposta de perfil inválida");
}

TEST_F(AccountCalls, CommentsArePostedAndRemoved) {
  auto posted = auth::post_profile_comment(client, alice, "bruno", "Boa partida!");
  ASSERT_TRUE(posted) << posted.error().chain();
  EXPECT_EQ(posted->content, "Boa partida!");
  EXPECT_TRUE(posted->can_delete);
  EXPECT_EQ(last_request()["body"], R"({"content":"Boa partida!"})");

  // The comment is alice's, on bruno's profile. Carla is neither its author nor the profile's
  // owner and is refused, while bruno may remove it as the owner.
  std::string bruno = server.login("bruno", "bruno123");
  auto carla = server.login("carla", "carla123");
  EXPECT_EQ(message_of(auth::delete_profile_comment(client, carla, posted->id)),
            "Você não pode remover este comentário");
  EXPECT_TRUE(auth::delete_profile_comment(client, bruno, posted->id));  // 204, no body
  // The comment is already gone, so a second removal gives the not-found sentence, not a success.
  EXPECT_EQ(message_of(auth::delete_profile_comment(client, bruno, posted->id)),
            "Comentário não encontrado");
  // The slash in the id is encoded, so it cannot add a path segment.
  EXPECT_EQ(message_of(auth::delete_profile_comment(client, bruno, "a/b")),
            "Comentário não encontrado");
  EXPECT_EQ(last_request()["target"], "/api/users/comments/a%2Fb");
  canned("/api/users/comments/c1", 500, "not json");
  EXPECT_EQ(message_of(auth::delete_profile_comment(client, bruno, "c1")),
            "Erro ao remover comentário (500 Internal Server Error)");
  // Any body on a successful removal is ignored, even one that is not JSON. The 204 above had
  // none.
  canned("/api/users/comments/c1", 200, "whatever");
  EXPECT_TRUE(auth::delete_profile_comment(client, bruno, "c1"));

  EXPECT_EQ(message_of(auth::post_profile_comment(client, alice, "bruno", " ")),
            "O comentário está vazio");
  // The answer has an id but lacks the rest of the comment, so it is refused in spite of the 201.
  canned("/api/users/bruno/comments", 201, R"({"id":"c"})");
  EXPECT_EQ(message_of(auth::post_profile_comment(client, alice, "bruno", "x")),
            "Resposta de comentário inválida");
  canned("/api/users/bruno/comments", 429, "");
  EXPECT_EQ(message_of(auth::post_profile_comment(client, alice, "bruno", "x")),
            "Erro ao postar comentário (429 Too Many Requests)");
}

TEST_F(AccountCalls, SaveProfileSendsAllFourKeys) {
  // An empty string and an absent value are sent differently: the bio goes out as "" and the unset
  // fields as null. All four keys are present either way.
  auto saved = auth::save_profile(client, alice, "Alice R.", "", std::nullopt, std::nullopt);
  ASSERT_TRUE(saved) << saved.error().chain();
  EXPECT_EQ(last_request()["body"],
            R"({"avatar_url":null,"bio":"","country":null,"display_name":"Alice R."})");
  EXPECT_EQ(saved->display_name, "Alice R.");
  // Reads the profile back in a separate request, since the save's own answer does not prove that
  // the change was stored.
  EXPECT_EQ(auth::fetch_me(client, alice)->display_name, "Alice R.");  // persisted
  EXPECT_EQ(message_of(auth::save_profile(client, alice, std::string(40, 'x'), {}, {}, {})),
            "Nome de exibição muito longo");
  canned("/api/users/profile", 503, "");
  EXPECT_EQ(message_of(auth::save_profile(client, alice, {}, {}, {}, {})),
            "Erro ao atualizar perfil (503 Service Unavailable)");
  // Valid JSON of the wrong shape, an array where an object is expected, gives the invalid-profile
  // sentence.
  canned("/api/users/profile", 200, "[]");
  EXPECT_EQ(message_of(auth::save_profile(client, alice, {}, {}, {}, {})),
            "Resposta de perfil inválida");
}

TEST_F(AccountCalls, LogoutCountsUnauthorizedAsSuccess) {
  using Fn = std::function<Status(const auth::AuthClient&, std::string_view)>;
  // Both calls share one signature and one set of rules, and only the fallback sentence differs.
  struct Case {
    Fn call;
    std::string fallback_500;
  } cases[] = {
      {auth::logout_remote, "Servidor recusou o logout (500 Internal Server Error)"},
      {auth::logout_all_remote, "Servidor recusou encerrar as sessões (500 Internal Server Error)"},
  };
  for (const auto& c : cases) {
    // Every round needs a session of its own, because the call under test ends it.
    std::string token = server.login("alice", "alice123");
    ASSERT_TRUE(c.call(client, token));
    EXPECT_FALSE(auth::fetch_me(client, token));
    EXPECT_EQ(last_request()["body"], "");
    // The token is already dead, and the 401 that follows means the session is over, which is what
    // logging out is for. It must not reach the user as a failure.
    EXPECT_TRUE(c.call(client, token));  // 401 now
    // The path is taken from the log, so the canned answer hits the right endpoint for either
    // call.
    std::string path = last_request()["path"];
    canned(path, 500, R"({"error":"ignorado"})");
    // Unlike most calls, logout ignores the server's error text and always shows its own sentence
    // with the status.
    EXPECT_EQ(message_of(c.call(client, token)), c.fallback_500);
  }
  // Two sessions of one account. Ending them all through the first must also kill the second.
  std::string a = server.login("alice", "alice123"), b = server.login("alice", "alice123");
  ASSERT_TRUE(auth::logout_all_remote(client, a));
  EXPECT_FALSE(auth::fetch_me(client, b));
}

TEST_F(AccountCalls, AvatarUploadAndRemoval) {
  // The 8-byte PNG signature followed by 64 filler bytes. The devserver accepts this as an image
  // although no real picture follows.
  std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, '\x02');
  auto up = media::avatar::upload_avatar(client, alice, png);
  ASSERT_TRUE(up) << up.error().chain();
  EXPECT_TRUE(up->avatar_url.starts_with(server.base_url() + "/api/avatars/"));
  EXPECT_EQ(last_request()["headers"]["content-type"], "application/octet-stream");
  // Removing the base address leaves the path that server.call expects. The bytes served must
  // equal those uploaded.
  EXPECT_EQ(server.call("GET", up->avatar_url.substr(server.base_url().size())).body, png);
  EXPECT_EQ(auth::fetch_me(client, alice)->avatar_url, up->avatar_url);

  // The format is judged by the server: in EveryCallHasItsConnectionSentence the body "x" gets the
  // connection sentence, so the client does not check the image before sending.
  EXPECT_EQ(message_of(media::avatar::upload_avatar(client, alice, "not an image")),
            "Formato de imagem não suportado");
  // The key must be avatar_url; another name makes the answer invalid.
  canned("/api/users/me/avatar", 200, R"({"url":"x"})");
  EXPECT_EQ(message_of(media::avatar::upload_avatar(client, alice, png)), "Resposta inválida");
  canned("/api/users/me/avatar", 500, "");
  EXPECT_EQ(message_of(media::avatar::upload_avatar(client, alice, png)),
            "Erro ao enviar avatar (500 Internal Server Error)");

  ASSERT_TRUE(media::avatar::remove_avatar(client, alice));
  EXPECT_FALSE(auth::fetch_me(client, alice)->avatar_url);
  // Added directly and not through canned because it needs a method: upload and removal share this
  // path, and only the DELETE is meant to fail. The server's "nao" is not shown.
  server.add_fault({{"path", "/api/users/me/avatar"},
                    {"method", "DELETE"},
                    {"status", 403},
                    {"body", R"({"error":"nao"})"},
                    {"times", 1}});
  EXPECT_EQ(message_of(media::avatar::remove_avatar(client, alice)),
            "Erro ao remover avatar (403 Forbidden)");
}

TEST_F(AccountCalls, SsoCode) {
  auto code = auth::request_sso_code(client, alice, "https://loja.halvo.test");
  ASSERT_TRUE(code) << code.error().chain();
  EXPECT_EQ(code->size(), 32u);
  EXPECT_EQ(last_request()["body"], R"({"target_origin":"https://loja.halvo.test"})");

  struct Case {
    int status;
    std::string body;
    // The prefix tells an expected code from an expected sentence: "=abc" means success with
    // "abc", and anything else is the error message.
    std::string expected;  // "=" prefix: the code
  } cases[] = {
      {200, R"({"code":"abc","expires_in":60})", "=abc"},
      {200, R"({"code":5})", "Resposta de SSO inválida"},
      {200, R"(["abc"])", "Resposta de SSO inválida"},
      {200, R"({"other":"abc"})", "Resposta de SSO inválida"},
      {503, R"({"error":"ignorado"})", "SSO indisponível (HTTP 503 Service Unavailable)"},
  };
  for (const auto& c : cases) {
    canned("/api/auth/sso/code", c.status, c.body);
    auto r = auth::request_sso_code(client, alice, "https://loja.halvo.test");
    // On an unexpected failure value_or gives "<failed>", so the mismatch is reported without
    // touching a missing value.
    if (c.expected.starts_with("="))
      EXPECT_EQ(r.value_or("<failed>"), c.expected.substr(1));
    else
      EXPECT_EQ(message_of(r), c.expected) << c.body;
  }
  // Text that is not JSON at all keeps the reader's own message, while the SSO sentence is kept
  // for JSON of the wrong shape, such as a numeric code or an array.
  canned("/api/auth/sso/code", 200, "<html>");
  auto not_json = auth::request_sso_code(client, alice, "https://loja.halvo.test");
  ASSERT_FALSE(not_json);
  EXPECT_FALSE(not_json.error().message().empty());  // the reading failure itself
  EXPECT_NE(not_json.error().message(), "Resposta de SSO inválida");
}

TEST_F(AccountCalls, EveryCallHasItsConnectionSentence) {
  using Fn = std::function<bool(const auth::AuthClient&, std::string&)>;
  // Reduces results of different types to a bool and a message, so every call fits one table. On
  // success the message stays untouched.
  auto run = [](auto&& result, std::string& message) {
    if (result) return true;
    message = result.error().message();
    return false;
  };
  // Each row runs three times, against a dropped connection, a late answer and a closed port, and
  // must give the same sentence each time. Arguments need only be good enough for the request to
  // be attempted.
  struct Case {
    std::string sentence;
    Fn call;
  } cases[] = {
      {"Não foi possível conectar ao servidor de autenticação",
       [&](auto& c, auto& m) { return run(auth::login(c, "a", "b"), m); }},
      {"Não foi possível conectar ao servidor de cadastro",
       [&](auto& c, auto& m) { return run(auth::register_account(c, "a", "b", "c", {}), m); }},
      {"Não foi possível validar sessão",
       [&](auto& c, auto& m) { return run(auth::fetch_me(c, alice), m); }},
      {"Não foi possível consultar perfil",
       [&](auto& c, auto& m) { return run(auth::fetch_profile(c, {}, "bruno"), m); }},
      {"Não foi possível postar comentário",
       [&](auto& c, auto& m) {
         return run(auth::post_profile_comment(c, alice, "bruno", "x"), m);
       }},
      {"Não foi possível remover comentário",
       [&](auto& c, auto& m) { return run(auth::delete_profile_comment(c, alice, "x"), m); }},
      {"Não foi possível conectar ao servidor para atualizar perfil",
       [&](auto& c, auto& m) { return run(auth::save_profile(c, alice, {}, {}, {}, {}), m); }},
      {"Não foi possível encerrar a sessão no servidor",
       [&](auto& c, auto& m) { return run(auth::logout_remote(c, alice), m); }},
      {"Não foi possível encerrar as sessões no servidor",
       [&](auto& c, auto& m) { return run(auth::logout_all_remote(c, alice), m); }},
      {"Não foi possível enviar o avatar",
       [&](auto& c, auto& m) { return run(media::avatar::upload_avatar(c, alice, "x"), m); }},
      {"Não foi possível remover o avatar",
       [&](auto& c, auto& m) { return run(media::avatar::remove_avatar(c, alice), m); }},
      {"Sem conexão com a API",
       [&](auto& c, auto& m) { return run(auth::request_sso_code(c, alice, "https://x"), m); }},
  };
  // A server that drops every connection, one whose answers come too late, and a closed port.
  server.add_fault({{"path", "/*"}, {"drop", true}});
  // The 300 ms limit is well below the 2000 ms delay set later, so every call made through this
  // client times out.
  auth::AuthClient slow(server.base_url(),
                        {.timeout = std::chrono::milliseconds(300), .ca_file = {}});
  for (const auto& c : cases) {
    std::string message;
    EXPECT_FALSE(c.call(client, message));
    EXPECT_EQ(message, c.sentence);
  }
  // The drop rule has to go first, or the calls would fail by the dropped connection again and
  // never reach the time-out.
  server.clear_faults();
  server.set_latency(2000);
  for (const auto& c : cases) {
    std::string message;
    EXPECT_FALSE(c.call(slow, message));
    EXPECT_EQ(message, c.sentence) << "time-out";
  }
  server.clear_faults();
  // The address is copied while the server is still up, then the server stops, so the new client
  // aims at a port where nothing listens any more.
  std::string base = server.base_url();
  server.stop();
  auth::AuthClient closed(base);
  for (const auto& c : cases) {
    std::string message;
    EXPECT_FALSE(c.call(closed, message));
    EXPECT_EQ(message, c.sentence) << "closed port";
  }
}
