#include "handlers/friends/rows.h"

#include <algorithm>

#include "handlers/friends/chat.h"
#include "handlers/friends/state.h"
#include "handlers/friends/sync.h"
#include "handlers/friends/titles.h"
#include "ui/friend_rows.h"
#include "ui/windows/side_panel_area.h"

namespace halvolauncher::handlers::friends {
namespace {

using Model = ui::RowModel<ui::FriendItem>;

bool is_online(const ui::FriendItem& row) {
  return row.friendship_status == "accepted" && row.status != "offline" &&
         row.status != "invisible";
}

// The index of `rows` about to replace the rows of `model`: the one kept while each row keeps its
// user id (a sync of the same list), else built anew.
void reindex(FriendRowIndex& index, const Model& model, const std::vector<ui::FriendItem>& rows) {
  if (model.size() == rows.size() &&
      std::equal(
          rows.begin(), rows.end(), model.rows().begin(),
          [](const ui::FriendItem& a, const ui::FriendItem& b) { return a.user_id == b.user_id; }))
    return;
  index.clear();
  index.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) index[rows[i].user_id].push_back(i);
}

// Changes each row of `id` through `change`; the change in friends online it made.
template <class F>
int change_rows(Model& model, const FriendRowIndex& index, const std::string& id, F&& change) {
  const auto it = index.find(id);
  if (it == index.end()) return 0;
  int online = 0;
  for (const std::size_t i : it->second) {
    auto row = model.at(i);
    online -= is_online(row);
    change(row);
    online += is_online(row);
    model.set_row(i, std::move(row));
  }
  return online;
}

void show_panel_counts(const HandlerContext& ctx, const FriendsState& s) {
  if (auto panel = ui::SidePanelArea::of(ctx.main_window)) {
    panel->set_friends_count(s.accepted_count);
    panel->set_pending_requests_count(s.incoming_count);
  }
}

void show_window_counts(const ui::FriendsWindow& w, const FriendsState& s) {
  w.set_friend_count(s.window_rows ? static_cast<int>(s.window_rows->size()) : 0);
  w.set_online_friend_count(s.online_count);
}

// The row of `entry` in `model`: the first row of its user replaced (its unread count kept), or
// a row added. The change in friends online.
int place(Model& model, FriendRowIndex& index, const FriendEntry& entry,
          const ui::GameTitles& titles, FriendsState* counts) {
  auto row = ui::to_friend_item(entry, titles);
  const int online = is_online(row);
  if (auto it = index.find(entry.user_id); it != index.end() && !it->second.empty()) {
    const auto& old = model.at(it->second.front());
    row.unread_count = old.unread_count;
    if (counts) {
      counts->accepted_count -= old.friendship_status == "accepted";
      counts->incoming_count -= old.friendship_status == "pending_incoming";
      counts->accepted_count += row.friendship_status == "accepted";
      counts->incoming_count += row.friendship_status == "pending_incoming";
    }
    const int before = is_online(old);
    model.set_row(it->second.front(), std::move(row));
    return online - before;
  }
  if (counts) {
    counts->accepted_count += row.friendship_status == "accepted";
    counts->incoming_count += row.friendship_status == "pending_incoming";
  }
  index[entry.user_id].push_back(model.size());
  model.append(std::move(row));
  return online;
}

}  // namespace

void apply_snapshot(const HandlerContext& ctx,
                    const std::optional<ui::Weak<ui::FriendsWindow>>& window,
                    std::vector<ui::FriendItem> rows, std::vector<ui::FriendItem> accepted_rows,
                    int accepted, int incoming) {
  auto& s = *ctx.areas->social->friends.get();
  // The messages of a conversation a view shows are read, whatever the backend counted.
  for (auto* list : {&rows, &accepted_rows})
    for (auto& row : *list)
      if (row.unread_count != 0 && conversation_open(ctx, row.user_id)) row.unread_count = 0;
  if (auto panel = ui::SidePanelArea::of(ctx.main_window)) {
    ensure_main_models(ctx, *panel);
    reindex(s.main_index, *s.main_rows, rows);
    s.main_rows->set_rows(std::move(rows));
    s.accepted_count = accepted;
    s.incoming_count = incoming;
    show_panel_counts(ctx, s);
    panel->set_friends_loading(false);
    panel->set_friends_load_failed(false);
    panel->set_friends_loaded(true);
  }
  if (!window) return;
  if (auto w = window->upgrade()) {
    ensure_window_models(ctx, *w);
    s.online_count = ui::online_count(accepted_rows);
    reindex(s.window_index, *s.window_rows, accepted_rows);
    s.window_rows->set_rows(std::move(accepted_rows));
    show_window_counts(*w, s);
    w->set_loading(false);
  }
}

void apply_relations(const HandlerContext& ctx,
                     std::vector<std::pair<std::string, FriendEntry>> batch) {
  auto& s = *ctx.areas->social->friends.get();
  const auto titles = friends::game_titles(*ctx.app_state);
  if (s.main_rows) {
    for (const auto& [id, entry] : batch) place(*s.main_rows, s.main_index, entry, titles, &s);
    show_panel_counts(ctx, s);
  }
  if (!s.window_rows) return;
  bool changed = false;
  for (const auto& [id, entry] : batch) {
    if (entry.friendship_status != "accepted") continue;
    s.online_count += place(*s.window_rows, s.window_index, entry, titles, nullptr);
    changed = true;
  }
  if (!changed) return;
  if (auto created = s.created_window())
    if (auto w = created->upgrade()) show_window_counts(*w, s);
}

void apply_presence_rows(const HandlerContext& ctx,
                         std::vector<std::pair<std::string, PresenceRow>> batch) {
  const auto titles = friends::game_titles(*ctx.app_state);
  auto& s = *ctx.areas->social->friends.get();
  const auto active = s.active_chat();
  const auto active_window = active ? active->upgrade() : std::nullopt;
  const auto panel = ui::SidePanelArea::of(ctx.main_window);
  bool window_changed = false;
  for (const auto& [id, u] : batch) {
    const auto apply = [&](ui::FriendItem& row) {
      ui::apply_presence_to_row(row, u.status, u.game_id, u.rich_presence, titles);
    };
    if (s.main_rows) change_rows(*s.main_rows, s.main_index, id, apply);
    if (s.window_rows) {
      s.online_count += change_rows(*s.window_rows, s.window_index, id, apply);
      window_changed |= s.window_index.contains(id);
    }
    if (active_window && active_window->get_friend_id() == id) {
      active_window->set_friend_status(u.status);
      active_window->set_friend_game(ui::game_title(titles, u.game_id.value_or("")));
    }
    if (panel && panel->get_chat_friend_id() == id) panel->set_chat_friend_status(u.status);
  }
  if (!window_changed) return;
  if (auto open = s.open_window())
    if (auto w = open->upgrade()) w->set_online_friend_count(s.online_count);
}

void add_unread_rows(const HandlerContext& ctx, const std::string& user_id, int count) {
  auto& s = *ctx.areas->social->friends.get();
  const auto bump = [&](ui::FriendItem& row) { row.unread_count += count; };
  if (s.main_rows) change_rows(*s.main_rows, s.main_index, user_id, bump);
  if (s.friends_window && s.window_rows) change_rows(*s.window_rows, s.window_index, user_id, bump);
}

void clear_unread_rows(const HandlerContext& ctx, const std::string& user_id) {
  auto& s = *ctx.areas->social->friends.get();
  const auto clear = [](ui::FriendItem& row) { row.unread_count = 0; };
  if (s.main_rows) change_rows(*s.main_rows, s.main_index, user_id, clear);
  if (s.window_rows) change_rows(*s.window_rows, s.window_index, user_id, clear);
}

void end_window_rows(const HandlerContext& ctx, const ui::FriendsWindow& window) {
  auto& s = *ctx.areas->social->friends.get();
  if (s.window_rows) s.window_rows->clear();
  s.window_index.clear();
  s.online_count = 0;
  show_window_counts(window, s);
}

void end_account_rows(const HandlerContext& ctx) {
  auto& s = *ctx.areas->social->friends.get();
  if (s.main_rows) s.main_rows->clear();
  if (s.blocked_rows) s.blocked_rows->clear();
  if (s.window_rows) s.window_rows->clear();
  s.main_index.clear();
  s.window_index.clear();
  s.accepted_count = 0;
  s.incoming_count = 0;
  s.online_count = 0;
  show_panel_counts(ctx, s);
  if (s.friends_window) show_window_counts(*s.friends_window, s);
}

}  // namespace halvolauncher::handlers::friends
