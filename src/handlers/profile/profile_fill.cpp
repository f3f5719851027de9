#include "handlers/profile/profile_fill.h"

#include <QImage>
#include <algorithm>
#include <cctype>
#include <limits>
#include <memory>
#include <string>

#include "base/relative_time.h"
#include "base/text.h"
#include "core/launch/playtime.h"
#include "ui/row_model.h"
#include "ui/store_game_item.h"
#include "ui/windows/store_area.h"

namespace halvolauncher::handlers::profile {

namespace {

namespace community = core::community;
namespace text = base::text;

std::string lower_ascii(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool is_hosting(const std::optional<std::string>& rich_presence) {
  if (!rich_presence) return false;
  const std::string lowered = lower_ascii(*rich_presence);
  return lowered.find("hospedando") != std::string::npos ||
         lowered.find("hosting") != std::string::npos;
}

// The store list's title of the game; the id without a store list (the window is gone).
std::string game_title(const std::optional<ui::StoreArea>& store, const std::string& game_id) {
  if (game_id.empty()) return "";
  if (store)
    for (const auto& row : store->get_store_games()->rows())
      if (row.id == game_id && !row.title.empty()) return row.title;
  return game_id;
}

int clamp_to_int(std::uint64_t n) {
  return static_cast<int>(std::min<std::uint64_t>(n, std::numeric_limits<int>::max()));
}

template <class T>
std::shared_ptr<ui::RowModel<T>> model_of(std::vector<T> rows) {
  auto model = std::make_shared<ui::RowModel<T>>();
  model->set_rows(std::move(rows));
  return model;
}

ui::FriendItem friend_item(const std::optional<ui::StoreArea>& store,
                           const community::FullProfileFriend& friend_) {
  ui::FriendItem row;
  row.avatar_letter = text::initial(friend_.username, "U");
  row.avatar_url = friend_.avatar_url;
  row.current_game_id = friend_.current_game_id.value_or("");
  row.display_name = friend_.display_name.empty() ? friend_.username : friend_.display_name;
  row.friendship_id = "";
  row.friendship_status = "accepted";
  row.rich_presence = friend_.rich_presence.value_or("");
  row.status = friend_.status;
  row.user_id = friend_.user_id;
  row.username = friend_.username;
  row.account_id = friend_.account_id.value_or(0);
  row.unread_count = 0;
  row.is_hosting = is_hosting(friend_.rich_presence);
  row.current_game_title = game_title(store, row.current_game_id);
  return row;
}

std::shared_ptr<ui::RowModel<ui::FriendItem>> friend_rows(
    const std::optional<ui::StoreArea>& store,
    const std::vector<community::FullProfileFriend>& friends) {
  std::vector<ui::FriendItem> rows;
  rows.reserve(friends.size());
  for (const auto& f : friends) rows.push_back(friend_item(store, f));
  return model_of(std::move(rows));
}

}  // namespace

ui::FriendItem to_friend_item(const ui::StoreArea& store,
                              const community::FullProfileFriend& friend_) {
  return friend_item(store, friend_);
}

ui::RecentGameItem to_recent_game_item(const community::RecentGame& game,
                                       std::chrono::system_clock::time_point now) {
  ui::RecentGameItem row;
  row.game_id = game.game_id;
  row.title = game.title;
  // A recent game was played: none of its time recorded means sessions under a minute, which the
  // launcher does not report (the library counts them as "< 1 min jogado").
  row.playtime =
      core::launch::playtime::short_text(std::max<std::int64_t>(game.playtime_seconds, 1));
  if (auto played = text::parse_rfc3339(game.last_played_at))
    row.last_played = base::relative_time::format_relative(*played, now);
  return row;
}

std::vector<ui::ProfileCommentItem> to_comment_items(
    const std::vector<community::FullProfileComment>& comments,
    std::chrono::system_clock::time_point now) {
  std::vector<ui::ProfileCommentItem> rows;
  rows.reserve(comments.size());
  for (const auto& c : comments) {
    ui::ProfileCommentItem row;
    row.author_avatar_letter = text::initial(c.author_username, "U");
    row.author_display_name = c.author_display_name;
    row.author_id = c.author_id;
    row.author_username = c.author_username;
    row.content = c.content;
    row.created_label = base::relative_time::format_comment_time(c.created_at, now);
    row.id = c.id;
    row.can_delete = c.can_delete;
    rows.push_back(std::move(row));
  }
  return rows;
}

void fill_profile_page(const ui::ProfileArea& page, const ui::Weak<ui::MainWindow>& main,
                       const community::FullProfileData& profile, PicturesService& pictures) {
  fill_profile_page(page, main, profile, pictures, std::chrono::system_clock::now());
}

void fill_profile_page(const ui::ProfileArea& page, const ui::Weak<ui::MainWindow>& main,
                       const community::FullProfileData& profile, PicturesService& pictures,
                       std::chrono::system_clock::time_point now) {
  const auto store = ui::StoreArea::of(main);
  page.set_profile_is_own(profile.is_own_profile);
  page.set_profile_user_id(profile.id);
  page.set_profile_user_name(profile.username);
  page.set_profile_display_name(profile.display_name.value_or(profile.username));
  page.set_profile_email(profile.email.value_or(""));
  page.set_profile_initial(text::initial(profile.username, "U"));
  page.set_profile_avatar_url(profile.avatar_url.value_or(""));
  page.set_profile_avatar(QImage());
  pictures.load_profile_avatar(profile.avatar_url.value_or(""), profile.id, main);

  std::vector<ui::RecentGameItem> recent;
  recent.reserve(profile.recent_games.size());
  for (const auto& g : profile.recent_games) recent.push_back(to_recent_game_item(g, now));
  page.set_profile_recent_games(model_of(std::move(recent)));

  page.set_profile_playtime_text(
      profile.total_playtime_seconds > 0
          ? core::launch::playtime::short_text(profile.total_playtime_seconds)
          : "");
  page.set_profile_status(profile.status);
  page.set_profile_bio(profile.bio.value_or(""));
  page.set_profile_country(profile.country.value_or("Brasil"));
  page.set_profile_account_id(profile.account_id.value_or(0));
  page.set_profile_friends_count(clamp_to_int(profile.friends_count));
  page.set_profile_friends(friend_rows(store, profile.friends));
  page.set_profile_mutual_count(clamp_to_int(profile.mutual_friends.size()));
  page.set_profile_mutual_friends(friend_rows(store, profile.mutual_friends));
  page.set_profile_comment_count(clamp_to_int(profile.comments.size()));
  page.set_profile_comments(model_of(to_comment_items(profile.comments, now)));
}

}  // namespace halvolauncher::handlers::profile
