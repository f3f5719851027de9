// The overlay host's rows from the SDK's records: friend order, chips, comments and messages.
#include "overlay_host/rows.h"

#include <gtest/gtest.h>

namespace {

namespace oh = halvolauncher::overlay_host;
using halvo_sdk::SdkFriend;

// Fills the record by position. `id` is copied into the first two fields, so the user name is
// always "user_" plus the id, and the game field stays empty. Callers that leave out the
// friendship get an accepted friend.
SdkFriend fr(std::string id, std::string display, std::string status,
             std::string friendship = "accepted", std::optional<std::string> rich = std::nullopt) {
  return SdkFriend{id,           "user_" + id,    std::move(display),   std::move(status),
                   std::nullopt, std::move(rich), std::move(friendship)};
}

TEST(OverlayRows, FriendListIsAcceptedFriendsByPresenceThenName) {
  const std::vector<SdkFriend> friends = {
      fr("1", "Zeca", "online"),    fr("2", "Ana", "offline"),
      fr("3", "Bia", "in_game"),    fr("4", "Caio", "away"),
      fr("5", "Alan", "online"),    fr("6", "Pedido", "online", "pending_incoming"),
      fr("7", "Duda", "invisible"), fr("8", "Aldo", "in_game", "accepted", "Hospedando um mundo"),
      fr("9", "", "online"),  // no display name: placed by its user name, "user_9"
  };
  std::vector<std::string> order;
  for (const auto& r : oh::friend_list_rows(friends)) order.push_back(r.user_id);
  // In-game friends come first (Aldo, Bia), then online, away, and last offline and invisible. Id
  // 6 is missing because its request is still pending. "user_9" follows "Zeca" because a capital Z
  // sorts before a small u in byte order.
  EXPECT_EQ(order, (std::vector<std::string>{"8", "3", "5", "1", "9", "4", "2", "7"}));
  const auto rows = oh::friend_list_rows(friends);
  // Row 0 is Aldo, whose rich text "Hospedando um mundo" marks him as hosting. Bia is also in a
  // game but has no rich text, so the status alone is not enough.
  EXPECT_TRUE(rows[0].is_hosting);
  EXPECT_FALSE(rows[1].is_hosting);
  EXPECT_EQ(rows[0].avatar_letter, "A");
}

TEST(OverlayRows, MutualFriendChipsAndLetters) {
  halvo_sdk::SdkProfile p;
  // The last field, "x" or empty, differs from "accepted" on purpose: the loop below expects
  // "accepted" whatever the record says.
  p.mutual_friends = {SdkFriend{"u1", "bruno", "", "online", "stonewake", "hosting now", "x"},
                      SdkFriend{"u2", "", "", "offline", std::nullopt, std::nullopt, ""},
                      SdkFriend{"u3", "carla", "élan", "away", std::nullopt, std::nullopt, ""}};
  const auto rows = oh::friend_rows(p);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].avatar_letter, "B");
  EXPECT_EQ(rows[0].current_game_id, "stonewake");
  EXPECT_TRUE(rows[0].is_hosting);
  // With both the display name and the user name empty, the letter falls back to "U".
  EXPECT_EQ(rows[1].avatar_letter, "U");
  EXPECT_EQ(rows[2].avatar_letter, "é") << "only ASCII letters are upper-cased";
  for (const auto& r : rows) {
    EXPECT_EQ(r.friendship_status, "accepted");
    EXPECT_EQ(r.account_id, 0);
    EXPECT_EQ(r.unread_count, 0);
    EXPECT_EQ(r.avatar_url, "");
  }
}

TEST(OverlayRows, CommentRowsKeepOrderOfferNoDeletionAndAgeOnce) {
  const std::vector<halvo_sdk::SdkProfileComment> comments = {
      {"c1", "a1", "alice", "Alice", "oi", "não é data", true},
      {"c2", "a2", "", "", "olá", "2001-02-03T04:05:06Z", false},
      {"c3", "a3", "zé", "", "x", "2999-01-01T00:00:00Z", false},
  };
  const auto rows = oh::to_comment_rows(comments);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].id, "c1");
  EXPECT_EQ(rows[0].author_avatar_letter, "A");
  EXPECT_EQ(rows[0].created_at, "não é data") << "a text that is no time stays";
  // The first record's last field is true, so this shows that the record's flag does not reach the
  // row.
  EXPECT_FALSE(rows[0].can_delete);
  EXPECT_EQ(rows[1].author_avatar_letter, "U");
  // The number of days grows with the clock, so only the text around it is fixed.
  EXPECT_TRUE(rows[1].created_at.starts_with("há ") && rows[1].created_at.ends_with(" d"))
      << rows[1].created_at;
  EXPECT_EQ(rows[2].author_avatar_letter, "Z");
  EXPECT_EQ(rows[2].created_at, "agora") << "a future time is now";
}

TEST(OverlayRows, ChatRowsTakeTheTimeAndTheSendersLetter) {
  const std::vector<halvo_sdk::SdkChatMessage> messages = {
      {"m1", "s1", "bruno", "me", "oi", false, "2024-05-01T13:45:10Z"},
      {"m2", "me", "", "s1", "tchau", true, "curto"},
  };
  const auto rows = oh::chat_rows(messages);
  ASSERT_EQ(rows.size(), 2u);
  // Stops the test here on a wrong length, since the index and `substr` below need the characters
  // to exist.
  ASSERT_EQ(rows[0].time.size(), 5u) << "the launcher's HH:MM";
  EXPECT_EQ(rows[0].time[2], ':');
  // Only the minutes are compared, as a whole-hour time zone offset would change the hour but not
  // the 45.
  EXPECT_EQ(rows[0].time.substr(3), "45");
  EXPECT_EQ(rows[0].sender_initial, "B");
  EXPECT_EQ(rows[0].sender_name, "bruno");
  EXPECT_FALSE(rows[0].is_me);
  // "curto" is not a timestamp, and the row shows no time, unlike comment rows, which keep such
  // text.
  EXPECT_EQ(rows[1].time, "");
  EXPECT_EQ(rows[1].sender_initial, "U");
  EXPECT_TRUE(rows[1].is_me);
}

}  // namespace
