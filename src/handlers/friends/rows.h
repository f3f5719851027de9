#pragma once

// The friends' rows of the side panel and of the FriendsWindow, and their counters (friends,
// pending requests, friends online): a sync's snapshot, a pushed relation, presence rows, unread
// counts and the account's end all change them here, and only here. Each model keeps an index
// from user id to its rows (FriendsState::row_index), so that a batch of pushes costs what the
// batch holds, whatever the length of the list. UI thread.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "context/handler_context.h"
#include "core/social/friends.h"
#include "handlers/friends/state.h"
#include "ui/friend_item.h"
#include "ui/windows/friends_window.h"

namespace halvolauncher::handlers::friends {

// A friend's pushed presence, as its rows show it.
struct PresenceRow {
  std::string status;
  std::optional<std::string> game_id;
  std::optional<std::string> rich_presence;
};

// A sync's rows for one model, with what changed against the rows the sync before posted (its
// base): computed on the sync's thread, so that the UI thread writes only the changes.
struct RowsDiff {
  std::shared_ptr<const std::vector<ui::FriendItem>> rows;
  // None: the rows replace the model's whole.
  std::shared_ptr<const std::vector<ui::FriendItem>> base;
  std::vector<std::size_t> removed;   // rows of the base no longer there, ascending
  std::vector<std::size_t> inserted;  // rows not in the base, ascending
  std::vector<std::size_t> changed;   // kept rows whose fields changed, ascending
  FriendRowIndex index;               // of `rows`
  int online = 0;                     // friends online in `rows`
};
// The diff from `base` to `rows` by user id; a whole replacement when there is no base, a user id
// shows twice, or the kept rows changed order. Any thread.
RowsDiff diff_rows(std::shared_ptr<const std::vector<ui::FriendItem>> base,
                   std::shared_ptr<const std::vector<ui::FriendItem>> rows);

// A sync's rows, as diffed on its thread: lands as apply_snapshot does.
void apply_synced_rows(const HandlerContext& ctx,
                       const std::optional<ui::Weak<ui::FriendsWindow>>& window, RowsDiff main,
                       RowsDiff accepted, int accepted_count, int incoming_count);

// A sync's rows: all of them for the side panel, the accepted ones for `window` (when it still
// stands), with the counters and the panel's loaded state. The unread counts of a conversation a
// view shows are zero.
void apply_snapshot(const HandlerContext& ctx,
                    const std::optional<ui::Weak<ui::FriendsWindow>>& window,
                    std::vector<ui::FriendItem> rows, std::vector<ui::FriendItem> accepted_rows,
                    int accepted, int incoming);
// Pushed relations (the latest per user id): a user's row is replaced (its unread count kept) or
// added, in the side panel and, for an accepted one, in the FriendsWindow; the counters follow.
void apply_relations(const HandlerContext& ctx,
                     std::vector<std::pair<std::string, core::social::friends::FriendEntry>> batch);
// Friends' presence changes (the latest per user id) on the rows that show them, the open
// conversations' headers and the online counter.
void apply_presence_rows(const HandlerContext& ctx,
                         std::vector<std::pair<std::string, PresenceRow>> batch);
// Adds `count` to the unread count of the user's rows.
void add_unread_rows(const HandlerContext& ctx, const std::string& user_id, int count);
// Zeroes the unread count of the user's rows.
void clear_unread_rows(const HandlerContext& ctx, const std::string& user_id);
// The FriendsWindow's rows and counters emptied (the window ends with its account).
void end_window_rows(const HandlerContext& ctx, const ui::FriendsWindow& window);
// The account's end: every friends row, the blocked users and every counter emptied.
void end_account_rows(const HandlerContext& ctx);

}  // namespace halvolauncher::handlers::friends
