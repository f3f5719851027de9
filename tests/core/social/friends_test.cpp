// The friends calls against the local backend: the list, requests and answers, removal,
// blocking, the Portuguese texts of every outcome, and ids that must stay one path segment.
#include "core/social/friends.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/encoding.h"
#include "support/devserver.h"

using namespace halvolauncher::core;
using namespace halvolauncher::base;
using namespace halvolauncher::core::social::friends;

namespace {

// Sends the friends calls over HTTP to a devserver and checks the text or error each returns, in
// places also the request the server recorded. The fixture builds a DevServer and signs two users
// in before a test body runs. Within a test the calls share that server's state, so an earlier
// request, removal or block decides what a later call answers. Unusual answers are queued as
// one-time faults just before the call that is to use them. The last test needs no server and
// checks how a friend entry is read and written.
const std::string kAlice = "3f0c2a8e-1b7d-4c55-9e21-0a6b1d2c3e41";
const std::string kBruno = "7a1d9b40-5e2f-4a8c-b3d6-1c2e3f4a5b62";
const std::string kCarla = "c2e4f6a8-0b1d-4e3f-8a5c-7d9e1f2a3b83";

class FriendsClient : public ::testing::Test {
 protected:
  // Replaces the backend's answer for one request: "times" is 1, so after the first match the real
  // answer is back. A path may end in * to stand for any id.
  void fault(const std::string& method, const std::string& path, int status,
             const std::string& body) {
    server.add_fault(nlohmann::json{
        {"path", path}, {"method", method}, {"status", status}, {"body", body}, {"times", 1}});
  }
  // Gives the target as the server received it, still percent-encoded, which the id tests depend
  // on. At least one request must have been recorded, because back() on an empty list is
  // undefined.
  std::string last_target() {
    auto requests = server.requests();
    return requests.back()["target"];
  }

  // Must stay the first member: members are built in declaration order, and the client takes its
  // address from the server, as the logins below need it running.
  halvotest::DevServer server;
  auth::AuthClient client{server.base_url()};
  // These two hold session tokens. The k constants above are the user ids, passed as the target of
  // a call.
  std::string alice = server.login("alice", "alice123");
  std::string bruno = server.login("bruno", "bruno123");
};

}  // namespace

TEST_F(FriendsClient, ListsFriendsAndRequestsBothWays) {
  auto list = fetch_friends(client, bruno);
  ASSERT_TRUE(list) << list.error().chain();
  ASSERT_EQ(list->size(), 3u);
  // Keyed by username so that the order of the answer doesn't matter. A name that is absent yields
  // an empty string from operator[] and fails its comparison.
  std::map<std::string, std::string> relation;
  for (const auto& f : *list) relation[f.username] = f.friendship_status;
  EXPECT_EQ(relation["alice"], "accepted");
  EXPECT_EQ(relation["carla"], "accepted");
  EXPECT_EQ(relation["davi"], "pending_outgoing");
  EXPECT_EQ(last_target(), "/api/friends");
}

TEST_F(FriendsClient, RequestAnswerRemoveAndTheirTexts) {
  // The steps build on one another: this request creates the pending one that the next call
  // collides with, as the first removal further down takes away the friendship the second no
  // longer finds. The "@" is gone from the name in the reply.
  auto request_davi = send_request(client, alice, "@davi");
  ASSERT_TRUE(request_davi) << request_davi.error().chain();
  EXPECT_EQ(*request_davi, "Pedido de amizade enviado para davi");
  auto again = send_request(client, alice, "@davi");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message(), "Já existe um pedido de amizade pendente");
  auto nobody = send_request(client, alice, "@ninguem");
  ASSERT_FALSE(nobody);
  EXPECT_EQ(nobody.error().message(), "Usuário não encontrado");

  // bruno's pending request to davi cannot be answered by alice.
  auto list = fetch_friends(client, bruno);
  ASSERT_TRUE(list);
  // Answering needs the friendship's id, not a user's, and bruno's list is where the test can get
  // it.
  std::string pending;
  for (const auto& f : *list)
    if (f.friendship_status == "pending_outgoing") pending = f.friendship_id;
  auto wrong = respond_request(client, alice, pending, "accept");
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().message(), "Pedido de amizade não encontrado");
  // Compared as raw text, so key order and the lack of spaces are fixed too: for an id p1 the body
  // is {"action":"accept","friendship_id":"p1"}.
  EXPECT_EQ(server.requests().back()["body"],
            R"({"action":"accept","friendship_id":")" + pending + "\"}");

  auto removed = remove_friend(client, alice, kCarla);
  ASSERT_TRUE(removed);
  EXPECT_EQ(*removed, "Amizade removida");
  auto gone = remove_friend(client, alice, kCarla);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().message(), "Amizade não encontrada");
  auto refused = remove_friend(client, "bad-token", kBruno);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "Sessão inválida ou expirada");
}

TEST_F(FriendsClient, BlockAndUnblock) {
  // The last argument is the present state, not the wanted one: false means not blocked yet, so
  // the call blocks; true makes it unblock.
  auto blocked = set_blocked(client, alice, kBruno, false);
  ASSERT_TRUE(blocked);
  EXPECT_EQ(*blocked, "bruno foi bloqueado");
  auto list = fetch_blocked_users(client, alice);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].username, "bruno");
  auto unblocked = set_blocked(client, alice, kBruno, true);  // 204 without a body
  ASSERT_TRUE(unblocked);
  // With no body there is no backend message, so the client's own constant is returned.
  EXPECT_EQ(*unblocked, kUnblockedText);
  // The block is already lifted, so the backend refuses and its own sentence comes through.
  auto not_blocked = set_blocked(client, alice, kBruno, true);
  ASSERT_FALSE(not_blocked);
  EXPECT_EQ(not_blocked.error().message(), "Usuário não está bloqueado");
  EXPECT_TRUE(fetch_blocked_users(client, alice).empty());
  // fetch_blocked_users returns a plain list without an error, so a 404 looks the same to the
  // caller as nobody being blocked.
  fault("GET", "/api/friends/blocked", 404, "{}");
  EXPECT_TRUE(fetch_blocked_users(client, alice).empty());
}

TEST_F(FriendsClient, TextsOfUnusualAnswers) {
  // A message that is present is returned as it is, even when empty. The constant steps in when no
  // message can be read, as with "not json" next or the "{}" further down.
  fault("POST", "/api/friends/request", 200, R"({"message":""})");
  EXPECT_EQ(send_request(client, alice, "x").value(), "");
  fault("POST", "/api/friends/request", 200, "not json");
  EXPECT_EQ(send_request(client, alice, "x").value(), kRequestSentText);
  // A refusal's "message" member is not used as its explanation: the text becomes the call's own
  // sentence with the status and reason phrase.
  fault("POST", "/api/friends/request", 400, R"({"message":"only a message"})");
  EXPECT_EQ(send_request(client, alice, "x").error().message(),
            "Erro ao enviar pedido de amizade (HTTP 400 Bad Request)");
  fault("POST", "/api/friends/block", 204, "");
  EXPECT_EQ(set_blocked(client, alice, kBruno, false).value(), kBlockedText);
  fault("POST", "/api/friends/respond", 200, "{}");
  EXPECT_EQ(respond_request(client, alice, "f1", "decline").value(), kRespondSentText);
  fault("DELETE", "/api/friends/*", 401, "");
  EXPECT_EQ(remove_friend(client, alice, "x").error().message(),
            "Erro ao remover amizade (HTTP 401 Unauthorized)");
  // Unblocking is a DELETE with the id in the path, while blocking is a POST to
  // /api/friends/block; their failure sentences differ as well.
  fault("DELETE", "/api/friends/block/*", 500, "<html></html>");
  EXPECT_EQ(set_blocked(client, alice, "x", true).error().message(),
            "Erro ao desbloquear usuário (HTTP 500 Internal Server Error)");

  fault("GET", "/api/friends", 500, "<html>oops</html>");
  EXPECT_EQ(fetch_friends(client, alice).error().message(),
            "Erro ao obter lista de amigos (HTTP 500 Internal Server Error)");
  // Left without its closing brace so that each case can append members before closing it. It has
  // neither account_id nor current_game_id, the two keys checked as absent below.
  const std::string entry =
      R"({"friendship_id":"f","user_id":"u","username":"n","display_name":"","avatar_url":"","status":"offline","friendship_status":"accepted","since":"s")";
  // White space after the array is accepted; the last case of the loop shows that other text is
  // not.
  fault("GET", "/api/friends", 200, "[" + entry + "}]  \n");
  auto minimal = fetch_friends(client, alice);
  ASSERT_TRUE(minimal) << minimal.error().chain();
  EXPECT_EQ((*minimal)[0].account_id, std::nullopt);
  EXPECT_EQ((*minimal)[0].current_game_id, std::nullopt);
  // One defect per case: a number above the signed 32-bit limit of 2147483647, a null where a
  // string is required, a missing "since", and text after the array. One bad entry fails the whole
  // list.
  for (
      const std::string& bad : std::vector<std::string>{
          "[" + entry + R"(,"account_id":3000000000})" + "]",
          "[" + entry + R"(,"avatar_url":null})" + "]",
          R"([{"friendship_id":"f","user_id":"u","username":"n","display_name":"","avatar_url":"","status":"offline","friendship_status":"accepted"}])",
          "[" + entry + "}] x"}) {
    fault("GET", "/api/friends", 200, bad);
    auto list = fetch_friends(client, alice);
    ASSERT_FALSE(list) << bad;
    EXPECT_EQ(list.error().message(), kListInvalidText);
  }

  // A target that is not UTF-8 still makes a request (the bytes replaced), never an exception.
  fault("POST", "/api/friends/request", 200, "{}");
  EXPECT_EQ(send_request(client, alice, "\xff@davi").value(), kRequestSentText);

  // Nothing is expected to listen on port 1, so the connection itself fails, which has constants
  // apart from the HTTP refusals.
  auth::AuthClient dead{"http://127.0.0.1:1"};
  EXPECT_EQ(fetch_friends(dead, alice).error().message(), kListConnectText);
  EXPECT_EQ(send_request(dead, alice, "x").error().message(), kRequestConnectText);
}

TEST_F(FriendsClient, IdsAreOnePathSegmentAndEmptyIdsAreRefused) {
  // The result includes the leading slash. Letters, digits, "-", "." and "_" stay; other bytes
  // become %XX, even "~", which turns into %7E.
  EXPECT_EQ(*encoding::id_segment("a/b?c=d#e f%"), "/a%2Fb%3Fc%3Dd%23e%20f%25");
  EXPECT_EQ(*encoding::id_segment("Az09-._~"), "/Az09-._%7E");
  EXPECT_FALSE(encoding::id_segment("  ").has_value());
  server.clear_requests();
  // Unencoded, the "../" would lead out of the friends path and "?y=1" would become a query.
  // Encoded, it is just an id that matches no friendship.
  auto removed = remove_friend(client, alice, "../block/x?y=1");
  ASSERT_FALSE(removed);
  EXPECT_EQ(removed.error().message(), "Amizade não encontrada");
  EXPECT_EQ(last_target(), "/api/friends/..%2Fblock%2Fx%3Fy%3D1");
  auto unblock = set_blocked(client, alice, "a/b?c", true);
  ASSERT_FALSE(unblock);
  EXPECT_EQ(last_target(), "/api/friends/block/a%2Fb%3Fc");

  // An equal count at the end proves that the four calls with an empty id sent nothing, which
  // their return values alone couldn't show.
  const std::size_t before = server.requests().size();
  auto empty = remove_friend(client, alice, "");
  ASSERT_FALSE(empty);
  // An empty id is reported with the same text as a failed connection.
  EXPECT_EQ(empty.error().message(), kRemoveConnectText);
  EXPECT_FALSE(set_blocked(client, alice, "", true));
  EXPECT_FALSE(set_blocked(client, alice, "", false));
  EXPECT_FALSE(respond_request(client, alice, "", "accept"));
  EXPECT_EQ(server.requests().size(), before);
}

// A friend-list entry is the profile's friend record inside the friendship's fields: one key
// order on the wire, the array form in that order too.
TEST(FriendRecords, EntryIsTheProfileFriendInsideTheFriendship) {
  // Holds all keys in the order the writer uses, so one string is both the input and the expected
  // output. The null current_game_id must be written back as null, not dropped.
  const std::string entry =
      R"({"friendship_id":"f","user_id":"u","account_id":7,"username":"ana","display_name":"Ana","avatar_url":"","status":"online","current_game_id":null,"rich_presence":"x","friendship_status":"accepted","since":"t"})";
  auto read = json::read<FriendEntry>(entry);
  ASSERT_TRUE(read) << read.error().chain();
  EXPECT_EQ(read->account_id, 7);
  EXPECT_EQ(read->friendship_status, "accepted");
  EXPECT_EQ(json::write_compact(*read).value(), entry);
  // The same eleven values by position; equality with the object form shows that no two fields
  // have changed places.
  auto array =
      json::read<FriendEntry>(R"(["f","u",7,"ana","Ana","","online",null,"x","accepted","t"])");
  ASSERT_TRUE(array) << array.error().chain();
  EXPECT_EQ(*array, *read);
  EXPECT_EQ(static_cast<const community::FullProfileFriend&>(*read).username, "ana");
  // Nine values end just before friendship_status. Required fields at the tail can't be left out
  // of the array form.
  auto short_array = json::read<FriendEntry>(R"(["f","u",7,"ana","Ana","","online",null,"x"])");
  ASSERT_FALSE(short_array);
  EXPECT_NE(short_array.error().chain().find("FriendEntry"), std::string::npos);
}
