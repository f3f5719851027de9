#include "handlers/friends/rows.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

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

// Changes each row of `id` through `change`; the change in friends online it made.
template <class F>
int change_rows(Model& model, const FriendRowIndex& index, std::unordered_set<std::string>& touched,
                const std::string& id, F&& change) {
  const auto it = index.find(id);
  if (it == index.end()) return 0;
  touched.insert(id);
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
int place(Model& model, FriendRowIndex& index, std::unordered_set<std::string>& touched,
          const FriendEntry& entry, const ui::GameTitles& titles, FriendsState* counts) {
  auto row = ui::to_friend_item(entry, titles);
  touched.insert(entry.user_id);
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

// Lands `diff` in `model`: the changes alone when the model holds the diff's base (with the rows
// of `touched` changed since, and rows pushed after the base's), else the whole rows. `read`
// zeroes the unread count of a row whose conversation a view shows (the users of `viewed`).
// Afterwards the model holds the diff's rows (as read), `index` indexes them and `touched` names
// the rows zeroed.
template <class Read, class Release>
void land(Release&& release, Model& model, FriendRowIndex& index,
          std::shared_ptr<const std::vector<ui::FriendItem>>& base,
          std::unordered_set<std::string>& touched, RowsDiff diff,
          const std::vector<std::string>& viewed, Read&& read) {
  const auto& next = *diff.rows;
  std::unordered_set<std::string> zeroed;
  const auto take = [&](std::size_t i) {
    auto row = next[i];
    if (read(row)) zeroed.insert(row.user_id);
    return row;
  };
  if (!diff.base || diff.base != base || model.size() < base->size()) {
    std::vector<ui::FriendItem> rows;
    rows.reserve(next.size());
    for (std::size_t i = 0; i < next.size(); ++i) rows.push_back(take(i));
    model.set_rows(std::move(rows));
  } else {
    // The rows pushed after the base go; the diff brings those the sync knows.
    model.remove_rows(base->size(), model.size());
    for (auto it = diff.removed.rbegin(); it != diff.removed.rend();) {
      const std::size_t last = *it + 1;
      std::size_t first = *it;
      while (++it != diff.removed.rend() && *it + 1 == first) first = *it;
      model.remove_rows(first, last);
    }
    for (auto it = diff.inserted.begin(); it != diff.inserted.end();) {
      const std::size_t first = *it;
      std::vector<ui::FriendItem> rows;
      do rows.push_back(take(*it));
      while (++it != diff.inserted.end() && *it == first + rows.size());
      model.insert_rows(first, std::move(rows));
    }
    for (const std::size_t i : diff.changed) model.set_row(i, take(i));
    for (const auto& id : touched)
      if (const auto it = diff.index.find(id); it != diff.index.end())
        for (const std::size_t i : it->second) model.set_row(i, take(i));
    // Unchanged rows of a conversation a view shows: their counts zeroed.
    for (const auto& id : viewed)
      if (const auto it = diff.index.find(id); it != diff.index.end())
        for (const std::size_t i : it->second) model.set_row(i, take(i));
  }
  // The rows and index let go are freed off the UI thread: their size is the list's. The diff's
  // base is the model's former base: handed over with it, so that the UI thread never drops the
  // last reference to a whole list (the pool may free its part before this returns).
  struct Retired {
    FriendRowIndex index;
    std::shared_ptr<const std::vector<ui::FriendItem>> base;
    std::shared_ptr<const std::vector<ui::FriendItem>> diffed;
  };
  auto retired = std::make_shared<Retired>(std::move(index), std::move(base), std::move(diff.base));
  index = std::move(diff.index);
  base = std::move(diff.rows);
  touched = std::move(zeroed);
  release(std::move(retired));
}
// Frees `retired` on the blocking pool: what a list lets go of costs the list's length.
void release(const HandlerContext& ctx, std::shared_ptr<void> retired) {
  if (ctx.runtime != nullptr && !ctx.runtime->is_shut_down())
    ctx.start_process_work([retired = std::move(retired)]() mutable { retired.reset(); });
}

// Empties `model` and `index`, their rows and entries freed off the UI thread.
void empty_rows(const HandlerContext& ctx, Model* model, FriendRowIndex& index) {
  struct Retired {
    std::vector<ui::FriendItem> rows;
    FriendRowIndex index;
  };
  auto retired = std::make_shared<Retired>();
  if (model) retired->rows = model->take_rows();
  retired->index.swap(index);
  release(ctx, std::move(retired));
}

}  // namespace

RowsDiff diff_rows(std::shared_ptr<const std::vector<ui::FriendItem>> base,
                   std::shared_ptr<const std::vector<ui::FriendItem>> rows) {
  RowsDiff diff;
  const auto& next = *rows;
  // Room for the rows pushed until the next sync: an index filled to its buckets would be
  // rehashed whole (the list's length) by the first pushed relation on the UI thread.
  diff.index.reserve(with_room(next.size()));
  bool twice = false;
  for (std::size_t i = 0; i < next.size(); ++i) {
    auto& at = diff.index[next[i].user_id];
    twice |= !at.empty();
    at.push_back(i);
  }
  diff.online = ui::online_count(next);
  diff.rows = std::move(rows);
  if (!base || twice) return diff;
  const auto& old = *base;
  std::unordered_map<std::string_view, std::size_t> kept;
  kept.reserve(old.size());
  for (std::size_t i = 0; i < old.size(); ++i)
    if (!kept.emplace(old[i].user_id, i).second) return diff;
  for (std::size_t i = 0; i < old.size(); ++i)
    if (!diff.index.contains(old[i].user_id)) diff.removed.push_back(i);
  // The kept rows, in the order of each list, must be the same users.
  std::size_t o = 0;
  for (std::size_t i = 0; i < next.size(); ++i) {
    const auto it = kept.find(next[i].user_id);
    if (it == kept.end()) {
      diff.inserted.push_back(i);
      continue;
    }
    while (o < old.size() && !diff.index.contains(old[o].user_id)) ++o;
    if (o >= old.size() || it->second != o) {
      diff.removed.clear();
      diff.inserted.clear();
      diff.changed.clear();
      return diff;
    }
    if (!Model::same_row(old[o], next[i])) diff.changed.push_back(i);
    ++o;
  }
  diff.base = std::move(base);
  return diff;
}

void apply_synced_rows(const HandlerContext& ctx,
                       const std::optional<ui::Weak<ui::FriendsWindow>>& window, RowsDiff main,
                       RowsDiff accepted, int accepted_count, int incoming_count) {
  auto& s = *ctx.areas->social->friends.get();
  // The messages of a conversation a view shows are read, whatever the backend counted.
  const auto read = [&](ui::FriendItem& row) {
    if (row.unread_count == 0 || !conversation_open(ctx, row.user_id)) return false;
    row.unread_count = 0;
    return true;
  };
  const auto release = [&](std::shared_ptr<void> retired) {
    friends::release(ctx, std::move(retired));
  };
  std::vector<std::string> viewed;
  if (const auto active = s.active_chat())
    if (const auto w = active->upgrade()) viewed.push_back(w->get_friend_id());
  const auto panel = ui::SidePanelArea::of(ctx.main_window);
  if (panel) viewed.push_back(panel->get_chat_friend_id());
  if (panel) {
    ensure_main_models(ctx, *panel);
    land(release, *s.main_rows, s.main_index, s.main_base, s.main_touched, std::move(main), viewed,
         read);
    s.accepted_count = accepted_count;
    s.incoming_count = incoming_count;
    show_panel_counts(ctx, s);
    panel->set_friends_loading(false);
    panel->set_friends_load_failed(false);
    panel->set_friends_loaded(true);
  }
  if (!window) return;
  if (auto w = window->upgrade()) {
    ensure_window_models(ctx, *w);
    s.online_count = accepted.online;
    land(release, *s.window_rows, s.window_index, s.window_base, s.window_touched,
         std::move(accepted), viewed, read);
    show_window_counts(*w, s);
    w->set_loading(false);
  }
}

void apply_snapshot(const HandlerContext& ctx,
                    const std::optional<ui::Weak<ui::FriendsWindow>>& window,
                    std::vector<ui::FriendItem> rows, std::vector<ui::FriendItem> accepted_rows,
                    int accepted, int incoming) {
  auto main =
      diff_rows(nullptr, std::make_shared<const std::vector<ui::FriendItem>>(std::move(rows)));
  auto window_rows = diff_rows(
      nullptr, std::make_shared<const std::vector<ui::FriendItem>>(std::move(accepted_rows)));
  apply_synced_rows(ctx, window, std::move(main), std::move(window_rows), accepted, incoming);
}

void apply_relations(const HandlerContext& ctx,
                     std::vector<std::pair<std::string, FriendEntry>> batch) {
  auto& s = *ctx.areas->social->friends.get();
  const auto titles = friends::game_titles(*ctx.app_state);
  if (s.main_rows) {
    for (const auto& [id, entry] : batch)
      place(*s.main_rows, s.main_index, s.main_touched, entry, titles, &s);
    show_panel_counts(ctx, s);
  }
  if (!s.window_rows) return;
  bool changed = false;
  for (const auto& [id, entry] : batch) {
    if (entry.friendship_status != "accepted") continue;
    s.online_count +=
        place(*s.window_rows, s.window_index, s.window_touched, entry, titles, nullptr);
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
    if (s.main_rows) change_rows(*s.main_rows, s.main_index, s.main_touched, id, apply);
    if (s.window_rows) {
      s.online_count += change_rows(*s.window_rows, s.window_index, s.window_touched, id, apply);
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
  if (s.main_rows) change_rows(*s.main_rows, s.main_index, s.main_touched, user_id, bump);
  if (s.friends_window && s.window_rows)
    change_rows(*s.window_rows, s.window_index, s.window_touched, user_id, bump);
}

void clear_unread_rows(const HandlerContext& ctx, const std::string& user_id) {
  auto& s = *ctx.areas->social->friends.get();
  const auto clear = [](ui::FriendItem& row) { row.unread_count = 0; };
  if (s.main_rows) change_rows(*s.main_rows, s.main_index, s.main_touched, user_id, clear);
  if (s.window_rows) change_rows(*s.window_rows, s.window_index, s.window_touched, user_id, clear);
}

void end_window_rows(const HandlerContext& ctx, const ui::FriendsWindow& window) {
  auto& s = *ctx.areas->social->friends.get();
  empty_rows(ctx, s.window_rows.get(), s.window_index);
  release(ctx, std::make_shared<decltype(s.window_base)>(std::move(s.window_base)));
  s.window_base.reset();
  s.window_touched.clear();
  s.online_count = 0;
  show_window_counts(window, s);
}

void end_account_rows(const HandlerContext& ctx) {
  auto& s = *ctx.areas->social->friends.get();
  empty_rows(ctx, s.main_rows.get(), s.main_index);
  if (s.blocked_rows) s.blocked_rows->clear();
  empty_rows(ctx, s.window_rows.get(), s.window_index);
  release(ctx, std::make_shared<std::pair<decltype(s.main_base), decltype(s.window_base)>>(
                   std::move(s.main_base), std::move(s.window_base)));
  s.main_base.reset();
  s.window_base.reset();
  s.main_touched.clear();
  s.window_touched.clear();
  // The account's rows the syncs posted go too (off the UI thread: a sync may hold them).
  if (ctx.runtime != nullptr && !ctx.runtime->is_shut_down())
    ctx.start_process_work([state = ctx.areas->social->friends.get()] {
      std::shared_ptr<const std::vector<ui::FriendItem>> main, window;
      const std::lock_guard lock(state->posted_rows.mutex);
      main = std::move(state->posted_rows.main);
      window = std::move(state->posted_rows.window);
    });
  s.accepted_count = 0;
  s.incoming_count = 0;
  s.online_count = 0;
  show_panel_counts(ctx, s);
  if (s.friends_window) show_window_counts(*s.friends_window, s);
}

}  // namespace halvolauncher::handlers::friends
