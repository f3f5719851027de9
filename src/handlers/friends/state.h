#pragma once

// The friends handlers' shared state: the friend list snapshot that the presence filter, the
// chats and the joins read; the one FriendsWindow and the one ChatWindow of the launcher with
// their open/active handles; and the persistent row models the windows show.
//
// The snapshot and the window handles are guarded by their own mutexes (any thread, held only
// to copy or swap). The windows and the models are UI-thread only.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/single_flight.h"
#include "core/social/friends.h"
#include "ui/blocked_user_item.h"
#include "ui/chat_message_item.h"
#include "ui/friend_item.h"
#include "ui/row_model.h"
#include "ui/windows/chat_window.h"
#include "ui/windows/friends_window.h"

namespace halvolauncher::handlers::friends {

using core::social::friends::FriendEntry;

// What a presence update did to the first snapshot entry it matched.
struct PreviousPresence {
  std::string status;
  std::optional<std::string> current_game_id;
};

// The friend list refreshes: one runs at a time and one more waits after it, however many are
// asked for meanwhile, and a run starts no sooner than `interval` after the one before it, so
// that a burst of asks costs at most one whole-list fetch per interval. Any thread.
class RefreshPacer {
 public:
  // A run's flight: the account's refreshes it belongs to.
  using Flight = std::uint64_t;
  // base::SingleFlight's: a flight, the caller starts a run (after wait()); none, a run is in
  // flight and will run once more after it ends.
  std::optional<Flight> begin();
  // The run of `flight` ended. True: it runs once more (after wait()); false: it is done, or its
  // flight was abandoned (what runs now is another account's).
  bool end(Flight flight);
  // A run of `flight` that was to start never will (the runtime shut down, or its post was
  // dropped as the event loop ended): nothing is in flight any more. Nothing for an abandoned
  // flight.
  void abandon(Flight flight);
  // The account ended: its run in flight, and the one it owes, are no longer waited for, and
  // the next account's first run waits for no interval. Its run still ending changes nothing.
  void abandon_account();
  // Whether the flight `flight` is still the current one.
  bool current(Flight flight) const;
  bool running() const { return flight_.running(); }
  // How long the next run still waits, from `now`; zero at once.
  std::chrono::milliseconds wait(std::chrono::steady_clock::time_point now) const;
  // A run of `flight` starts at `now`: false (it does not run) once its flight was abandoned.
  bool started(Flight flight, std::chrono::steady_clock::time_point now);

  std::chrono::milliseconds interval{2000};

 private:
  base::SingleFlight flight_;
  mutable std::mutex mutex_;
  Flight current_ = 0;
  std::optional<std::chrono::steady_clock::time_point> last_start_;
};

// Where each user id's rows stand in a friends model (kept with it by handlers/friends/rows).
using FriendRowIndex = std::unordered_map<std::string, std::vector<std::size_t>>;
// The capacity an index of `rows` entries is made with: room for the rows pushed after it, so
// that a push never rehashes a whole list's index.
inline std::size_t with_room(std::size_t rows) { return rows + rows / 4 + 64; }

// The two conversation views: the ChatWindow and the main window's side panel.
enum class ChatView { window, panel };

// The history loads of one conversation view: the latest one, and whether it still runs.
struct ConversationLoads {
  std::uint64_t latest = 0;
  bool running = false;
};

// A message sent while its conversation's history was loading: echoed at once, sent when that
// load ends.
struct PendingSend {
  ChatView view;
  std::uint64_t load;
  std::string friend_id;
  std::string text;
};

struct FriendsState {
  // ---- Snapshot (any thread) ----
  // Replaced by a sync; the presence routing updates entries in place. Every lookup goes through
  // an index by user id, so that a pushed frame costs the same whatever the list's length.
  void replace_snapshot(std::vector<FriendEntry> entries);
  std::vector<FriendEntry> snapshot() const;
  std::optional<FriendEntry> find(const std::string& user_id) const;
  // An entry with exactly this id and friendship "accepted"; false for an empty id.
  bool is_friend(const std::string& user_id) const;
  bool snapshot_loaded() const { return loaded_.load(); }
  // Sign-out: no snapshot, none loaded, until the next account's sync reads one; the account's
  // session number moves on, so that a sync of the signed-out account no longer lands. What the
  // snapshot held is handed back, for the caller to free off the UI thread (it costs the list).
  std::shared_ptr<void> clear_snapshot();
  // The number of the signed-in account's session: a sync takes it when it starts
  // and lands only while it is still the current one.
  std::uint64_t session() const { return session_.load(); }
  // replace_snapshot while `session` is the current one; false (nothing replaced) once a
  // sign-out came after it.
  bool replace_snapshot_for(std::uint64_t session, std::vector<FriendEntry> entries);
  // Writes status, game and rich presence into the entry with exactly this user id (ids only:
  // names are never compared). The previous values, none when no entry matched.
  std::optional<PreviousPresence> apply_presence(const std::string& user_id,
                                                 const std::string& status,
                                                 const std::optional<std::string>& game_id,
                                                 const std::optional<std::string>& rich_presence);

  // The relation that a pushed friend request or acceptance carries, written into a loaded
  // snapshot: the user's entry gets its friendship (its presence kept), or a new entry is added.
  // The entry as it now stands; none for an empty id or while no snapshot is loaded (a sync
  // brings the relation then).
  std::optional<FriendEntry> apply_relation(FriendEntry relation);

  // ---- The own status coming back (any thread) ----
  // The server sends the own status back once per set_presence and once more when a connection
  // opens (for the handshake's status, then for the first message): true for the first time a
  // status of this user comes back, false for a repeat. expect_own_status forgets the last one
  // (a status was sent, or a connection starts), so that the next one counts again.
  bool first_own_status(const std::string& user_id, const std::string& status);
  void expect_own_status();

  // ---- Window handles (any thread) ----
  std::optional<ui::Weak<ui::FriendsWindow>> open_window() const;
  void set_open_window(std::optional<ui::Weak<ui::FriendsWindow>> w);
  std::optional<ui::Weak<ui::ChatWindow>> active_chat() const;
  void set_active_chat(std::optional<ui::Weak<ui::ChatWindow>> w);
  // The created FriendsWindow, shown or not (for unread counters and presence syncs).
  std::optional<ui::Weak<ui::FriendsWindow>> created_window() const;

  // ---- UI thread only ----
  std::optional<ui::FriendsWindow> friends_window;
  std::optional<ui::ChatWindow> chat_window;
  // The main window's models (set on it by register_callbacks) and the FriendsWindow's.
  std::shared_ptr<ui::RowModel<ui::FriendItem>> main_rows;
  std::shared_ptr<ui::RowModel<ui::BlockedUserItem>> blocked_rows;
  std::shared_ptr<ui::RowModel<ui::ChatMessageItem>> panel_messages;
  std::shared_ptr<ui::RowModel<ui::FriendItem>> window_rows;
  std::shared_ptr<ui::RowFilterModel<ui::FriendItem>> window_filter;
  // The rows of each user id in main_rows and window_rows, and the counters they show: accepted
  // and incoming relations of main_rows, friends online in window_rows.
  FriendRowIndex main_index;
  FriendRowIndex window_index;
  // The sync's rows each model last took (before the unread counts of open conversations were
  // zeroed), and the users whose rows may differ from them since (a push, a zeroed count): a
  // sync's rows diffed against the former land as the changes plus a rewrite of the latter.
  std::shared_ptr<const std::vector<ui::FriendItem>> main_base;
  std::shared_ptr<const std::vector<ui::FriendItem>> window_base;
  std::unordered_set<std::string> main_touched;
  std::unordered_set<std::string> window_touched;
  int accepted_count = 0;
  int incoming_count = 0;
  int online_count = 0;
  std::shared_ptr<ui::RowModel<ui::ChatMessageItem>> chat_messages;
  // The history loads of each view.
  ConversationLoads window_loads;
  ConversationLoads panel_loads;
  std::vector<PendingSend> pending_sends;
  // The conversations being read on the backend (friend id: read once more after the running
  // read).
  std::unordered_map<std::string, bool> read_marks;
  // The sender of the latest direct-message notice: its "RESPONDER" opens that conversation.
  std::string reply_friend_id;
  // One typing timer per conversation: a notice bumps the friend's generation; a timer acts only
  // if its generation is still the latest.
  std::unordered_map<std::string, std::uint64_t> typing_generation;

  // The refresh's syncs (any thread): one at a time, a burst asks once more after the running
  // one, each at least the pacer's interval after the one before.
  RefreshPacer refresh_flight;

  // The rows the latest sync posted, for each model (any thread, under `mutex`, held while a
  // sync diffs and posts so that the posts come in the order of their bases).
  struct PostedRows {
    std::mutex mutex;
    std::shared_ptr<const std::vector<ui::FriendItem>> main;
    std::shared_ptr<const std::vector<ui::FriendItem>> window;
  } posted_rows;

  // ---- Settings ----
  std::chrono::milliseconds typing_timeout{4000};
  // The game of a join whose friend names none.
  std::string default_join_game = "stonewake";

 private:
  // Swaps in the snapshot and its index (under snapshot_mutex_): the caller's arguments then hold
  // the former ones, freed once the lock is released.
  void set_snapshot(std::vector<FriendEntry>& entries, FriendRowIndex& index);

  mutable std::mutex snapshot_mutex_;
  std::vector<FriendEntry> snapshot_;
  // The entries of each user id in snapshot_: a lookup costs the same whatever the list's length.
  FriendRowIndex snapshot_index_;
  std::atomic<bool> loaded_{false};
  std::atomic<std::uint64_t> session_{0};
  std::mutex own_status_mutex_;
  std::optional<std::pair<std::string, std::string>> own_status_;  // user id, status
  mutable std::mutex windows_mutex_;
  std::optional<ui::Weak<ui::FriendsWindow>> open_window_;
  std::optional<ui::Weak<ui::FriendsWindow>> created_window_;
  std::optional<ui::Weak<ui::ChatWindow>> active_chat_;

  friend void remember_created_window(FriendsState&, const ui::FriendsWindow&);
};
using SharedFriendsState = std::shared_ptr<FriendsState>;

// Records the launcher's FriendsWindow once it is created.
void remember_created_window(FriendsState& state, const ui::FriendsWindow& window);

}  // namespace halvolauncher::handlers::friends
