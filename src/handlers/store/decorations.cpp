/*
 * Keeps one user's wishlist and review lines in a record behind a mutex and copies them onto the
 * store rows and the window's two game records. Functions that touch the shared record take the
 * lock themselves, so they must not be called with it held. A wishlist toggle changes the record
 * at once and is also logged under a number. A refresh notes the next number, fetches without the
 * lock, replays the later toggles on its new record, swaps it in and posts the redecoration.
 */
#include "handlers/store/decorations.h"

#include <QVariantMap>
#include <cstdint>
#include <mutex>
#include <utility>

#include "core/auth/client.h"
#include "core/store/client.h"
#include "ui/post.h"
#include "ui/row_model.h"
#include "ui/windows/store_area.h"

namespace halvolauncher::handlers::store {
namespace {

using StoreModel = ui::RowModel<ui::StoreGameItem>;

// Inserting a present id or erasing an absent one changes nothing, so a toggle that the fetched
// wishlist already reflects can be replayed.
void apply_change(StoreDecorations& record, const WishlistChange& change) {
  if (change.add)
    record.wishlist.insert(change.game_id);
  else
    record.wishlist.erase(change.game_id);
}

// The decoration of one game id from a record copy.
std::pair<bool, std::string> decoration_of(const StoreDecorations& record, const std::string& id) {
  auto label = record.review_labels.find(id);
  return {record.wishlist.contains(id),
          label == record.review_labels.end() ? std::string() : label->second};
}

// Patches a window record (featured_game, store_game) in place; true when it changed.
bool decorate_record(QVariantMap& record, const std::optional<StoreDecorations>& decorations) {
  if (!decorations || !record.contains("id")) return false;
  const auto [wishlisted, review] =
      decoration_of(*decorations, record.value("id").toString().toStdString());
  const QString review_text = QString::fromStdString(review);
  // The last test serves a record that has an id but no "wishlisted" yet: its missing values read
  // as false and empty, so they would match an undecorated game and the fields would not be added.
  if (record.value("wishlisted").toBool() == wishlisted &&
      record.value("review_summary").toString() == review_text && record.contains("wishlisted"))
    return false;
  record.insert("wishlisted", wishlisted);
  record.insert("review_summary", review_text);
  return true;
}

}  // namespace

std::optional<StoreDecorations> decorations(Decorations& slot) {
  std::lock_guard lock(slot.mutex);
  return slot.record;
}

// The logged changes go with the old record, so a running refresh cannot replay them on the one it
// swaps in.
void set_decorations(Decorations& slot, std::optional<StoreDecorations> record) {
  std::lock_guard lock(slot.mutex);
  slot.record = std::move(record);
  slot.changes.clear();
}

void apply_wishlist_change(Decorations& s, const std::string& user_id, const core::GameId& game_id,
                           bool add) {
  std::lock_guard lock(s.mutex);
  WishlistChange change{s.next_sequence++, user_id, game_id.str(), add};
  // Another user's record gives way to an empty one without review labels or fetch time, which
  // decorations_stale reports as stale.
  if (!s.record || s.record->user_id != user_id) {
    s.record.emplace();
    s.record->user_id = user_id;
  }
  apply_change(*s.record, change);
  s.changes.push_back(std::move(change));
}

bool decorations_stale(Decorations& slot, std::chrono::steady_clock::time_point now) {
  std::lock_guard lock(slot.mutex);
  const auto& record = slot.record;
  if (!record || !record->fetched_at) return true;
  if (*record->fetched_at > now) return false;
  // The cast cuts to whole seconds: 59.9 s gives 59 and is still fresh, 60 s gives 60 and is
  // stale.
  return std::chrono::duration_cast<std::chrono::seconds>(now - *record->fetched_at).count() > 59;
}

std::string current_user_key(const AppStateData& data) {
  if (!data.config.auth_token || !data.config.auth_user) return "";
  return data.config.auth_user->id;
}

void decorate_store_item(Decorations& slot, ui::StoreGameItem& row) {
  std::lock_guard lock(slot.mutex);
  if (!slot.record) return;
  auto [wishlisted, review] = decoration_of(*slot.record, row.id);
  row.wishlisted = wishlisted;
  row.review_summary = std::move(review);
}

void redecorate_store_rows(Decorations& slot, const ui::StoreArea& store) {
  const auto record = decorations(slot);
  int count = 0;
  StoreModel* model = store.get_store_games();
  for (std::size_t i = 0; i < model->size(); ++i) {
    const auto& row = model->at(i);
    bool wishlisted = false;
    std::string review;
    // Without a record the rows keep their marks and are just counted.
    if (record)
      std::tie(wishlisted, review) = decoration_of(*record, row.id);
    else {
      wishlisted = row.wishlisted;
      review = row.review_summary;
    }
    if (wishlisted) ++count;
    if (wishlisted == row.wishlisted && review == row.review_summary) continue;
    auto changed = row;
    changed.wishlisted = wishlisted;
    changed.review_summary = std::move(review);
    model->set_row(i, std::move(changed));
  }
  store.set_wishlist_count(count);
  auto page = store.get_store_game();
  if (decorate_record(page, record)) store.set_store_game(page);
  auto featured = store.get_featured_game();
  if (decorate_record(featured, record)) store.set_featured_game(featured);
}

bool redecorate_record(Decorations& slot, QVariantMap& record) {
  return decorate_record(record, decorations(slot));
}

void sync_decorations_user(Decorations& slot, const ui::StoreArea& store,
                           const std::string& user_key) {
  {
    std::lock_guard lock(slot.mutex);
    auto& record = slot.record;
    if (!record || record->user_id == user_key) return;
    // An empty record, not none: redecorate_store_rows then clears the marks and review lines,
    // which it would leave alone without a record.
    record.emplace();  // no fetch time: the next install refreshes
    record->user_id = user_key;
    slot.changes.clear();
  }
  // Runs after the block has released the mutex, because decorations() locks it again and a
  // std::mutex cannot be locked twice by one thread.
  redecorate_store_rows(slot, store);
}

void refresh_wishlist_and_reviews(const SharedDecorations& slot, const SharedAppState& state,
                                  const core::auth::AuthClient& client,
                                  const std::vector<std::string>& game_ids,
                                  const std::optional<std::string>& token,
                                  const std::string& user_key, ui::Weak<ui::StoreArea> store) {
  std::uint64_t started;
  {
    std::lock_guard lock(slot->mutex);
    // Read before the requests: if it is 5, a toggle made while they run gets 5 or more and is
    // replayed below, while 4 and earlier came before the fetch.
    started = slot->next_sequence;
  }
  std::vector<std::string> wishlist;
  if (token) {
    if (auto ids = core::store::fetch_wishlist(client, *token)) wishlist = std::move(*ids);
  }
  std::map<std::string, std::string> labels;
  for (const auto& id : game_ids) {
    auto answer = core::store::fetch_reviews(client, id);
    if (answer) labels[id] = core::store::review_label(*answer);
  }
  if (state) {
    const auto now_key = state->with([](AppStateData& d) { return current_user_key(d); });
    if (now_key != user_key) return;  // fetched for a user who is no longer signed in
  }
  StoreDecorations record;
  record.wishlist = {wishlist.begin(), wishlist.end()};
  record.review_labels = std::move(labels);
  record.fetched_at = std::chrono::steady_clock::now();
  record.user_id = user_key;
  {
    auto& s = *slot;
    std::lock_guard lock(s.mutex);
    // Replay and swap share one lock, so no toggle can slip in between. Replayed changes stay
    // listed for another refresh that may be running.
    for (const auto& change : s.changes)
      if (change.sequence >= started && change.user_id == user_key) apply_change(record, change);
    std::erase_if(s.changes, [&](const WishlistChange& c) { return c.sequence < started; });
    s.record = std::move(record);
  }
  // The posted work reads the record anew, so it also shows toggles made after the swap.
  ui::post_to(store, [held = std::weak_ptr(slot)](const ui::StoreArea& w) {
    if (auto decorations = held.lock()) redecorate_store_rows(*decorations, w);
  });
}

}  // namespace halvolauncher::handlers::store
