#pragma once

// The signed-in user's store decorations: the wishlist set and the review line of each game,
// kept in one Decorations object of the run (the store state service's `decorations`) behind one
// mutex, applied to the store rows and to the window's featured and game-page records. The record
// belongs to one user: a change of user clears it.

#include <QVariantMap>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "context/handler_context.h"
#include "core/ids.h"
#include "ui/store_game_item.h"
#include "ui/windows/store_area.h"

namespace halvolauncher::handlers::store {

struct StoreDecorations {
  std::set<std::string> wishlist;
  std::map<std::string, std::string> review_labels;
  // When the last refresh ended; none when the record was made by a wishlist change.
  std::optional<std::chrono::steady_clock::time_point> fetched_at;
  // The user the record was fetched or changed for ("" while signed out).
  std::string user_id;
};

// A wishlist change of a successful toggle, numbered.
struct WishlistChange {
  std::uint64_t sequence;
  std::string user_id;
  std::string game_id;
  bool add;
};

// The record with the changes a running refresh still has to apply.
struct Decorations {
  std::mutex mutex;
  std::optional<StoreDecorations> record;
  // Wishlist changes, numbered, so that a refresh that started before one applies it too.
  std::vector<WishlistChange> changes;
  std::uint64_t next_sequence = 0;
};
using SharedDecorations = std::shared_ptr<Decorations>;

// The record, or none before the first refresh or wishlist change. Any thread.
std::optional<StoreDecorations> decorations(Decorations& slot);
// Replaces the record (none removes it). Any thread.
void set_decorations(Decorations& slot, std::optional<StoreDecorations> record);
// The wishlist change of a successful toggle: creates the record (no fetch time) when absent.
// A refresh running meanwhile applies it to the record it swaps in. Any thread.
void apply_wishlist_change(Decorations& slot, const std::string& user_id,
                           const core::GameId& game_id, bool add);
// True when the record is absent, has no fetch time, or was fetched 60 s or more before `now`.
bool decorations_stale(Decorations& slot, std::chrono::steady_clock::time_point now);

// The key of the signed-in user: the user id while a token is held, else "".
std::string current_user_key(const AppStateData& data);

// Sets `wishlisted` and `review_summary` from the record; leaves the row as it is without one.
void decorate_store_item(Decorations& slot, ui::StoreGameItem& row);

// Sets the record's (featured_game, store_game) `wishlisted` and `review_summary` from the
// decorations as they are now; true when it changed. UI thread.
bool redecorate_record(Decorations& slot, QVariantMap& record);

// Re-applies the decorations to every store row that changes, the game-page and featured
// records, and sets wishlist_count (catalog rows only). UI thread.
void redecorate_store_rows(Decorations& slot, const ui::StoreArea& store);

// Clears a record that belongs to another user than the signed-in one and redecorates the rows
// at once. UI thread.
void sync_decorations_user(Decorations& slot, const ui::StoreArea& store,
                           const std::string& user_key);

// Blocking pool: fetches the wishlist (only with a token) and every game's review line, one
// request after another, swaps the record in for `user_key` (dropped when the signed-in user
// changed meanwhile) and posts the redecoration.
void refresh_wishlist_and_reviews(const SharedDecorations& slot, const SharedAppState& state,
                                  const core::auth::AuthClient& client,
                                  const std::vector<std::string>& game_ids,
                                  const std::optional<std::string>& token,
                                  const std::string& user_key, ui::Weak<ui::StoreArea> store);

}  // namespace halvolauncher::handlers::store
