// The chat calls against the local backend: history, sending, unread counts, their texts, and
// user ids that must stay one path segment.
#include "core/social/chat.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/devserver.h"

using namespace halvolauncher::core;
using namespace halvolauncher::base;
using namespace halvolauncher::core::social::chat;

namespace {

const std::string kAlice = "3f0c2a8e-1b7d-4c55-9e21-0a6b1d2c3e41";
const std::string kBruno = "7a1d9b40-5e2f-4a8c-b3d6-1c2e3f4a5b62";

class ChatClient : public ::testing::Test {
 protected:
  void fault(const std::string& path, int status, const std::string& body) {
    server.add_fault(
        nlohmann::json{{"path", path}, {"status", status}, {"body", body}, {"times", 1}});
  }
  halvotest::DevServer server;
  auth::AuthClient client{server.base_url()};
  std::string alice = server.login("alice", "alice123");
  std::string bruno = server.login("bruno", "bruno123");
};

}  // namespace

TEST_F(ChatClient, SendsLoadsAndCountsUnread) {
  auto empty = load_history(client, alice, kBruno);
  ASSERT_TRUE(empty) << empty.error().chain();
  EXPECT_TRUE(empty->empty());

  auto sent = send_message(client, bruno, kAlice, "oi, tudo bem? \"ç\"");
  ASSERT_TRUE(sent) << sent.error().chain();
  EXPECT_TRUE(sent->is_me);
  EXPECT_EQ(sent->content, "oi, tudo bem? \"ç\"");
  EXPECT_EQ(server.requests().back()["body"], R"({"content":"oi, tudo bem? \"ç\""})");
  ASSERT_TRUE(send_message(client, bruno, kAlice, "segunda"));

  auto unread = load_unread_counts(client, alice);
  ASSERT_TRUE(unread);
  EXPECT_EQ(*unread, (std::vector<UnreadChatCountDto>{{kBruno, 2}}));

  auto history = load_history(client, alice, kBruno);
  ASSERT_TRUE(history);
  ASSERT_EQ(history->size(), 2u);
  EXPECT_EQ((*history)[0].content, "oi, tudo bem? \"ç\"");
  EXPECT_FALSE((*history)[0].is_me);
  EXPECT_EQ((*history)[1].sender_username, "bruno");
  EXPECT_TRUE(load_unread_counts(client, alice)->empty());
}

TEST_F(ChatClient, FailureTexts) {
  auto refused =
      send_message(client, alice, "e5f7a9b1-3c4d-4f6e-9b8a-2c1d0e9f8a04", "oi");  // not a friend
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            R"(Erro ao enviar mensagem: {"error":"Vocês não são amigos"})");
  fault("/api/chat/*", 404, "not found");
  EXPECT_EQ(load_history(client, alice, kBruno).error().message(),
            "Erro ao carregar mensagens: not found");
  fault("/api/chat/*", 500, "");
  EXPECT_EQ(load_history(client, alice, kBruno).error().message(), "Erro ao carregar mensagens: ");
  EXPECT_EQ(load_history(client, "tok\nen", kBruno).error().message(), kInvalidTokenText);

  const std::string message =
      R"({"id":"m","sender_id":"s","sender_username":"u","sender_display_name":"d","sender_avatar_letter":"D","recipient_id":"r","content":"c","is_me":false,"created_at":"2025-01-01T13:45:10Z","extra":1})";
  fault("/api/chat/*", 200, "[" + message + "] \n");
  EXPECT_TRUE(load_history(client, alice, kBruno));
  fault("/api/chat/*", 200, "[" + message + "] x");
  EXPECT_EQ(load_history(client, alice, kBruno).error().message(), kDecodeText);
  fault(
      "/api/chat/*", 200,
      R"([{"id":"m","sender_id":"s","sender_username":"u","sender_display_name":"d","recipient_id":"r","content":"c","is_me":false,"created_at":"t"}])");
  EXPECT_FALSE(load_history(client, alice, kBruno));
  fault("/api/chat/unread", 200, R"([{"sender_id":"s","unread_count":2.5}])");
  EXPECT_FALSE(load_unread_counts(client, alice));
  fault("/api/chat/unread", 200, R"([{"sender_id":"s","unread_count":-1}])");
  EXPECT_EQ(load_unread_counts(client, alice)->at(0).unread_count, -1);

  auth::AuthClient dead{"http://127.0.0.1:1"};
  auto no_answer = load_history(dead, alice, kBruno);
  EXPECT_EQ(no_answer.error().message(), kLoadConnectText);
  EXPECT_FALSE(no_answer.error().causes().empty());
  EXPECT_EQ(send_message(dead, alice, kBruno, "x").error().message(), kSendConnectText);
}

TEST_F(ChatClient, UserIdsStayOneSegment) {
  auto slash = load_history(client, alice, "a/b?c=1");
  ASSERT_FALSE(slash);
  EXPECT_EQ(server.requests().back()["target"], "/api/chat/a%2Fb%3Fc%3D1");
  const std::size_t before = server.requests().size();
  EXPECT_FALSE(load_history(client, alice, ""));
  EXPECT_FALSE(send_message(client, alice, "", "x"));
  EXPECT_EQ(server.requests().size(), before);
}

// The history message is the live direct message plus "is_me": one key order on the wire, and
// the live form (without "is_me") is not a history message.
TEST(ChatRecords, HistoryMessageIsTheLiveMessageWithIsMe) {
  const std::string history =
      R"({"id":"m","sender_id":"s","sender_username":"u","sender_display_name":"d","sender_avatar_letter":"D","recipient_id":"r","content":"c","is_me":true,"created_at":"t"})";
  auto read = json::read<ChatMessageDto>(history);
  ASSERT_TRUE(read) << read.error().chain();
  EXPECT_TRUE(read->is_me);
  EXPECT_EQ(read->sender_avatar_letter, "D");
  EXPECT_EQ(json::write_compact(*read).value(), history);

  const std::string live =
      R"({"type":"direct_message","id":"m","sender_id":"s","sender_username":"u","sender_display_name":"d","sender_avatar_letter":"D","recipient_id":"r","content":"c","created_at":"t"})";
  auto message = json::read<presence::incoming::DirectMessage>(live);
  ASSERT_TRUE(message) << message.error().chain();
  EXPECT_EQ(static_cast<const presence::incoming::DirectMessage&>(*read), *message);
  auto not_history = json::read<ChatMessageDto>(live);
  ASSERT_FALSE(not_history);
  EXPECT_NE(not_history.error().chain().find("is_me"), std::string::npos);
}
