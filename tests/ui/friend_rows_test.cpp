// The friend rows built from the backend's records: letters, hosting, game titles, unread
// counts, the online count and the blocked labels, with their rule tables.
#include "ui/friend_rows.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "core/social/bounds.h"
#include "ui/chat_rows.h"
#include "ui/text_bounds.h"

namespace hl = halvolauncher;
namespace ui = halvolauncher::ui;
using halvolauncher::core::social::friends::FriendEntry;

namespace {

// Sets just the five texts the tests vary; rich presence, game id and account id keep their
// defaults until a test assigns them. The friendship defaults to "accepted" so that a plain entry
// passes the filter of collect_accepted_items.
FriendEntry entry(std::string id, std::string display, std::string user, std::string status,
                  std::string friendship = "accepted") {
  FriendEntry e;
  e.user_id = std::move(id);
  e.display_name = std::move(display);
  e.username = std::move(user);
  e.status = std::move(status);
  e.friendship_status = std::move(friendship);
  return e;
}

// The letter comes from the display name, else from the username in upper case ("maria" gives
// "M"), else it is "U". It is a whole character, not a byte: "élia" gives the two-byte "é".
// Hosting is read from words in the rich presence whatever their case, so "Now HOSTING a world"
// counts and "Jogando" does not.
TEST(FriendRows, LetterHostingAndGameTitle) {
  const struct {
    const char* display;
    const char* user;
    std::optional<std::string> rich;
    std::optional<std::string> game;
    const char* letter;
    bool hosting;
    const char* title;
  } cases[] = {
      {"", "maria", std::nullopt, std::nullopt, "M", false, ""},
      {"", "", std::nullopt, std::nullopt, "U", false, ""},
      {"élia", "e", std::nullopt, std::nullopt, "é", false, ""},
      {"Bruno", "bruno", "Hospedando um mundo", "stonewake", "B", true, "Stonewake Saga"},
      {"Bruno", "bruno", "Now HOSTING a world", "other", "B", true, "other"},
      {"Bruno", "bruno", "Jogando", "stonewake", "B", false, "Stonewake Saga"},
  };
  // Only "stonewake" has a title here, so the case with the game "other" shows the fallback to the
  // id itself.
  const ui::GameTitles titles{{"stonewake", "Stonewake Saga"}};
  for (const auto& c : cases) {
    auto e = entry("u1", c.display, c.user, "online");
    e.rich_presence = c.rich;
    e.current_game_id = c.game;
    e.account_id = 7;
    const auto row = ui::to_friend_item(e, titles);
    EXPECT_EQ(row.avatar_letter, c.letter) << c.display << "/" << c.user;
    EXPECT_EQ(row.is_hosting, c.hosting) << c.rich.value_or("-");
    EXPECT_EQ(row.current_game_title, c.title);
    EXPECT_EQ(row.current_game_id, c.game.value_or(""));
    EXPECT_EQ(row.rich_presence, c.rich.value_or(""));
    EXPECT_EQ(row.account_id, 7);
    // A single record carries no unread count; collect_friend_items is what joins the counts in by
    // user id.
    EXPECT_EQ(row.unread_count, 0);
  }
}

TEST(FriendRows, ListsCountsAndUnread) {
  // Two accepted friends (offline, away) and one incoming request, the sync example.
  const std::vector<FriendEntry> list{entry("a", "Ana", "ana", "offline"),
                                      entry("b", "Bia", "bia", "away"),
                                      entry("c", "Caio", "caio", "online", "pending_incoming")};
  // Sender "b" comes twice and "x" matches no friend: the repeat is ignored and the stranger adds
  // no row.
  const std::vector<hl::core::social::chat::UnreadChatCountDto> unread{
      {"b", 3}, {"b", 9}, {"x", 1}};
  // Pending requests get a row here too, hence three rows; the accepted filter then drops Caio and
  // keeps the order of the others.
  const auto rows = ui::collect_friend_items(list, unread);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].unread_count, 0);
  EXPECT_EQ(rows[1].unread_count, 3);  // the first count of a sender wins
  const auto accepted = ui::collect_accepted_items(rows);
  ASSERT_EQ(accepted.size(), 2u);
  EXPECT_EQ(accepted[0].user_id, "a");
  EXPECT_EQ(accepted[1].user_id, "b");
  // Bia counts although she is away, and Ana is offline. Caio is online but was filtered out as
  // pending; counting over the unfiltered rows would give 2.
  EXPECT_EQ(ui::online_count(accepted), 1);
  // Only the exact keys "offline" and "invisible" count as not online.
  auto mixed = accepted;
  // The capital letter makes this an unknown key, which counts as online, while "invisible" does
  // not, so the total is 1 again.
  mixed[0].status = "Offline";
  mixed[1].status = "invisible";
  EXPECT_EQ(ui::online_count(mixed), 1);
}

TEST(FriendRows, BlockedLabels) {
  using B = hl::core::social::friends::BlockedUser;
  // The label is the bare "@username" when the display name is absent or merely repeats the
  // username; otherwise it shows both.
  const auto rows = ui::collect_blocked_rows(
      {B{"1", "ana", std::nullopt}, B{"2", "bia", "bia"}, B{"3", "caio", "Caio Prado"}});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (ui::BlockedUserItem{"@ana", "1"}));
  EXPECT_EQ(rows[1], (ui::BlockedUserItem{"@bia", "2"}));
  EXPECT_EQ(rows[2], (ui::BlockedUserItem{"Caio Prado (@caio)", "3"}));
}

// Friend and chat rows built from backend records with texts far beyond what a row shows, as
// their readers cut them, keep each text within its place's bound, cut on a character boundary;
// the game's title, which is not the record's, is cut by the row itself.
TEST(FriendRows, LongTextsAreCutToTheirBounds) {
  namespace bounds = ui::text_bounds;
  namespace presence = hl::core::presence;
  std::string huge;
  while (huge.size() < (1u << 20)) huge += "õ";
  // The bounds count characters while substr counts bytes, and "õ" takes two bytes in UTF-8, so a
  // bound of 10 would keep 20 bytes.
  const auto cut = [&](std::size_t chars) { return huge.substr(0, 2 * chars); };
  auto e = entry("u1", huge, huge, "in_game");
  e.rich_presence = huge;
  e.current_game_id = "stonewake";
  // Must run before the row is built, since it shortens the record in place and the row takes its
  // texts from there.
  hl::core::social::friends::bound_texts(e);
  const auto row = ui::to_friend_item(e, {{"stonewake", huge}});
  EXPECT_EQ(row.display_name, cut(bounds::kName));
  EXPECT_EQ(row.username, cut(bounds::kName));
  EXPECT_EQ(row.rich_presence, cut(bounds::kRichPresence));
  EXPECT_EQ(row.current_game_title, cut(bounds::kGameName));
  presence::WsServerNotification pushed =
      presence::incoming::PresenceUpdate{"u1", "ana", "in_game", huge, huge};
  presence::bound_texts(pushed);
  // Refers into the variant, so it sees the texts already cut and is valid only while pushed lives
  // and keeps this alternative.
  const auto& update = std::get<presence::incoming::PresenceUpdate>(pushed);
  // Starts from a row whose game id is "stonewake", so the long id expected below can only come
  // from the update.
  auto moved = row;
  ui::apply_presence_to_row(moved, update.status, update.current_game_id, update.rich_presence, {});
  EXPECT_EQ(moved.rich_presence, cut(bounds::kRichPresence));
  EXPECT_EQ(moved.current_game_id, cut(bounds::kKey));
  EXPECT_EQ(moved.current_game_title, cut(bounds::kGameName));
  hl::core::social::friends::BlockedUser blocked;
  blocked.user_id = "u2";
  blocked.username = huge;
  blocked.display_name = "Outro";
  hl::core::social::friends::bound_texts(blocked);
  // The bound applies to the username, not to the finished label, which is longer by "Outro (@"
  // and the closing bracket.
  EXPECT_EQ(ui::collect_blocked_rows({blocked}).at(0).label, "Outro (@" + cut(bounds::kName) + ")");

  hl::core::social::chat::ChatMessageDto message;
  message.id = "m1";
  message.content = huge;
  message.sender_display_name = huge;
  message.sender_avatar_letter = huge;
  hl::core::social::chat::bound_texts(message);
  const auto chat = ui::history_rows({message}).at(0);
  EXPECT_EQ(chat.content, cut(bounds::kChatMessage));
  EXPECT_EQ(chat.sender_name, cut(bounds::kName));
  EXPECT_EQ(chat.sender_initial, cut(bounds::kLetter));
}

}  // namespace
