/*
 * Turns backend friend and block records into list rows, and ties the friends window's search
 * field to a filter over those rows. A full load goes through collect_friend_items, which builds
 * each row with to_friend_item and then adds the unread count; later presence updates change a row
 * in place through apply_presence_to_row. Both paths derive the hosting flag and the game title
 * the same way, so a change to one belongs in the other as well.
 */
#include "ui/friend_rows.h"

#include <QString>
#include <algorithm>

#include "base/text.h"
#include "ui/text_bounds.h"

namespace halvolauncher::ui {
namespace {

// Compares as QString so that case is ignored for accented letters too: "é" finds "É".
bool contains_ignoring_case(const std::string& text, const QString& needle) {
  return QString::fromStdString(text).contains(needle, Qt::CaseInsensitive);
}

}  // namespace

std::string game_title(const GameTitles& titles, std::string_view game_id) {
  if (auto it = titles.find(std::string(game_id)); it != titles.end()) return it->second;
  return std::string(game_id);
}

bool is_hosting_text(const std::optional<std::string>& rich_presence) {
  if (!rich_presence) return false;
  // A substring match: "Hospedando um mundo" counts, and so does a text with "hosting" anywhere in
  // it.
  const QString lower = QString::fromStdString(*rich_presence).toLower();
  return lower.contains(QStringLiteral("hospedando")) || lower.contains(QStringLiteral("hosting"));
}

// The entry's texts are already within their bounds: its reader cut them (the friend list's,
// the presence link's or the game's link). Only the game's title, which comes from the titles
// given, is cut here.
FriendItem to_friend_item(const core::social::friends::FriendEntry& e, const GameTitles& titles) {
  FriendItem row;
  row.avatar_letter =
      base::text::initial(!e.display_name.empty() ? e.display_name : e.username, "U");
  row.avatar_url = e.avatar_url;
  row.current_game_id = e.current_game_id.value_or("");
  row.display_name = e.display_name;
  row.friendship_id = e.friendship_id;
  row.friendship_status = e.friendship_status;
  row.rich_presence = e.rich_presence.value_or("");
  row.status = e.status;
  row.user_id = e.user_id;
  row.username = e.username;
  row.account_id = e.account_id.value_or(0);
  // Friend entries are not asked for unread messages; collect_friend_items fills this in
  // afterwards.
  row.unread_count = 0;
  row.is_hosting = is_hosting_text(e.rich_presence);
  // Cut after the lookup, so an id standing in for an unknown title is bounded too.
  row.current_game_title =
      text_bounds::cut(game_title(titles, row.current_game_id), text_bounds::kGameName);
  return row;
}

std::vector<FriendItem> collect_friend_items(
    const std::vector<core::social::friends::FriendEntry>& entries,
    const std::vector<core::social::chat::UnreadChatCountDto>& unread, const GameTitles& titles) {
  std::vector<FriendItem> rows;
  rows.reserve(entries.size());
  for (const auto& e : entries) {
    auto row = to_friend_item(e, titles);
    // Repeated counts for one sender are not added up: 2 followed by 3 shows 2. The scan runs once
    // per friend.
    auto it = std::find_if(unread.begin(), unread.end(),
                           [&](const auto& u) { return u.sender_id == e.user_id; });
    // Clamped while still 64 bits wide, as narrowing first could wrap: -1 becomes 0 and 3000000000
    // becomes 2147483647.
    if (it != unread.end())
      row.unread_count = static_cast<int>(
          std::clamp<std::int64_t>(it->unread_count, 0, std::numeric_limits<int>::max()));
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<FriendItem> collect_accepted_items(const std::vector<FriendItem>& rows) {
  std::vector<FriendItem> out;
  for (const auto& r : rows)
    if (r.friendship_status == "accepted") out.push_back(r);
  return out;
}

std::vector<BlockedUserItem> collect_blocked_rows(
    const std::vector<core::social::friends::BlockedUser>& blocked) {
  std::vector<BlockedUserItem> out;
  out.reserve(blocked.size());
  // User "ana" without a display name, or with the same one, becomes "@ana"; with "Ana" it becomes
  // "Ana (@ana)", since the comparison respects case.
  for (const auto& b : blocked) {
    // The names as the block list's reader cut them.
    std::string label = (!b.display_name || *b.display_name == b.username)
                            ? "@" + b.username
                            : *b.display_name + " (@" + b.username + ")";
    out.push_back({std::move(label), b.user_id});
  }
  return out;
}

int online_count(const std::vector<FriendItem>& rows) {
  // Only the two named statuses count as away, so an empty or unknown status on an accepted row
  // counts as online.
  return static_cast<int>(std::count_if(rows.begin(), rows.end(), [](const FriendItem& r) {
    return r.friendship_status == "accepted" && r.status != "offline" && r.status != "invisible";
  }));
}

void apply_presence_to_row(FriendItem& row, const std::string& status,
                           const std::optional<std::string>& game_id,
                           const std::optional<std::string>& rich_presence,
                           const GameTitles& titles) {
  // The presence as the presence link's reader cut it.
  row.status = status;
  // A missing game or rich presence clears the old value instead of keeping it. The id is set
  // before the title below, which is looked up from it.
  row.current_game_id = game_id.value_or("");
  row.rich_presence = rich_presence.value_or("");
  row.is_hosting = is_hosting_text(rich_presence);
  row.current_game_title =
      text_bounds::cut(game_title(titles, row.current_game_id), text_bounds::kGameName);
}

std::shared_ptr<RowFilterModel<FriendItem>> make_search_filter(RowModel<FriendItem>* rows,
                                                               const FriendsWindow& window) {
  // The predicate holds the window weakly and lets every row through once it is gone, as it does
  // for a blank search.
  auto weak = window.as_weak();
  auto filter = std::make_shared<RowFilterModel<FriendItem>>(rows, [weak](const FriendItem& row) {
    auto w = weak.upgrade();
    if (!w) return true;
    const QString needle = w->state().search_text().trimmed();
    if (needle.isEmpty()) return true;
    return contains_ignoring_case(row.display_name, needle) ||
           contains_ignoring_case(row.username, needle);
  });
  // The filter is the connection's context, so the connection ends with it. The lambdas capture a
  // raw pointer because a shared one would keep the filter alive through its own connection; the
  // caller must therefore hold the returned pointer for as long as the search is to work.
  QObject::connect(&window.state(), &FriendsWindowState::search_text_changed, filter.get(),
                   [f = filter.get()] { f->refilter(); });
  // The heading counts the rows the search shows.
  QObject::connect(filter.get(), &FilterModelBase::count_changed, filter.get(),
                   [weak, f = filter.get()] {
                     if (auto w = weak.upgrade()) w->set_shown_friend_count(f->count());
                   });
  // Sets the starting count, since the connection above reports only later changes.
  window.set_shown_friend_count(filter->count());
  return filter;
}

}  // namespace halvolauncher::ui
