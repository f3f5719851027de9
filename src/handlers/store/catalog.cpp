/*
 * Loads the store catalog and keeps the window's store area in step with it. load_catalog fetches
 * on the calling thread and posts the result; the posted step drops it if a later-numbered load is
 * already installed, otherwise builds rows for install_catalog, which decorates them, swaps them
 * into the models and restores the filter, the carousel and the open game page. The filtered
 * view's predicate reads a filter record shared through the context, so that record is captured
 * from the window before a refilter. Carousel indexes are positions in the list from
 * carousel_rows, not model rows.
 */
#include "handlers/store/catalog.h"

#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <unordered_map>

#include "context/backend.h"
#include "core/auth/client.h"
#include "core/runtime.h"
#include "core/store/client.h"
#include "handlers/store/decorations.h"
#include "handlers/store/openers.h"
#include "handlers/store/pictures.h"
#include "handlers/store/rows.h"
#include "handlers/store/wishlist.h"
#include "handlers/store/wishlist_view.h"
#include "ui/frame.h"
#include "ui/post.h"
#include "ui/windows/store_area.h"

namespace halvolauncher::handlers::store {
namespace {

// Numbers are handed out process-wide, starting at 1, and atomically, so loads requested from
// different threads still get distinct, increasing numbers.
std::atomic<std::uint64_t> g_load_numbers{0};

// The window's store models when they are this module's (its filtered view reads its rows); else
// new ones, set on the window.
struct Models {
  // Not owning: the shared pointers set on the window keep both models alive, so these are for use
  // within one installation step.
  StoreModel* games;
  StoreFilter* filtered;
};

Models store_models(const ui::StoreArea& store, const HandlerContext& ctx) {
  StoreModel* games = store.get_store_games();
  StoreFilter* filtered = store.get_store_filtered_games();
  // A reload normally ends here and only replaces the rows; the views and their connections stay.
  if (filtered->sourceModel() == games) return {games, filtered};
  auto model = std::make_shared<StoreModel>();
  auto released = std::make_shared<StoreFilter>(
      model.get(), [](const ui::StoreGameItem& r) { return !r.coming_soon; });
  auto upcoming = std::make_shared<StoreFilter>(
      model.get(), [](const ui::StoreGameItem& r) { return r.coming_soon; });
  // The predicate keeps a handle to the shared filter record, not a copy of its values. Capturing
  // new values and calling refilter is therefore enough to change what it accepts.
  auto filter = std::make_shared<StoreFilter>(
      model.get(),
      [current = ctx.areas->store->catalog_filter.get()](const ui::StoreGameItem& row) {
        return catalog_filter_matches(*current, row);
      });
  // The views reference the base model: the window drops them before it (set last, dropped
  // first when replaced).
  store.set_store_games(model);
  store.set_store_releases(released);
  store.set_store_upcoming(upcoming);
  store.set_store_filtered_games(filter);
  install_wishlist_view(store);
  return {model.get(), filter.get()};
}

QVariantMap record_of(const ui::StoreGameItem& row) { return ui::row_map(row); }

// The row shown by the carousel at the window's index, when there is one. It is read through the
// model, as a view reads it, so that pictures the row let go of come back into the record.
void show_featured(const ui::StoreArea& store, int index) {
  const StoreModel* model = store.get_store_games();
  const auto rows = carousel_rows(*model);
  if (index >= 0 && static_cast<std::size_t>(index) < rows.size())
    store.set_featured_game(model->get(static_cast<int>(rows[static_cast<std::size_t>(index)])));
}

// The context with the window a load was started for: the install requests that window's
// pictures.
HandlerContext for_window(HandlerContext ctx, ui::Weak<ui::MainWindow> main) {
  ctx.main_window = std::move(main);
  return ctx;
}

}  // namespace

// An empty category or search accepts every row, and both conditions must hold. The category has
// to equal one of the row's genre labels exactly, while the search may match anywhere in the
// title.
bool catalog_filter_matches(const CatalogFilter& filter, const ui::StoreGameItem& row) {
  if (!filter.category.empty() &&
      std::ranges::find(row.genres, filter.category) == row.genres.end())
    return false;
  if (!filter.search.empty()) {
    // Only the title is lowered here, so filter.search must already be lower-case: "race" finds
    // "Space Race", "Race" would not. QString also lowers accented letters, which a byte-wise
    // conversion would miss.
    const QString title = QString::fromStdString(row.title).toLower();
    if (!title.contains(QString::fromStdString(filter.search))) return false;
  }
  return true;
}

// The released and upcoming views depend only on coming_soon, so a changed search or category does
// not concern them.
void apply_store_filter(const ui::StoreArea& store, const HandlerContext& ctx) {
  capture_catalog_filter(*ctx.areas->store->catalog_filter.get(), store);
  store.get_store_filtered_games()->refilter();
}

// Returns model row numbers in catalog order, with two fallbacks: featured rows, else the rows
// already released, else all rows. If rows 2 and 7 are featured, the result is {2, 7} and carousel
// index 1 means row 7. The result is empty only for an empty model.
std::vector<std::size_t> carousel_rows(const StoreModel& model) {
  std::vector<std::size_t> rows;
  for (std::size_t i = 0; i < model.size(); ++i)
    if (model.at(i).is_featured) rows.push_back(i);
  if (rows.empty())
    for (std::size_t i = 0; i < model.size(); ++i)
      if (!model.at(i).coming_soon) rows.push_back(i);
  if (rows.empty())
    for (std::size_t i = 0; i < model.size(); ++i) rows.push_back(i);
  return rows;
}

void install_catalog(const ui::StoreArea& store, const HandlerContext& ctx,
                     std::vector<ui::StoreGameItem> rows) {
  std::string user_key;
  std::string api_url;
  std::optional<std::string> token;
  if (ctx.app_state) {
    // Copied under one lock, so that the user, the address and the token belong together; the work
    // below runs without the lock.
    ctx.app_state->with([&](AppStateData& d) {
      user_key = current_user_key(d);
      api_url = d.config.api_url;
      token = d.config.auth_token;
    });
  }
  // Has to precede decorate_store_item, which reads the same decorations record for the rows of
  // this user.
  sync_decorations_user(*ctx.areas->store->decorations.get(), store, user_key);
  int wishlisted = 0;
  std::vector<std::string> ids;
  ids.reserve(rows.size());
  for (auto& row : rows) {
    decorate_store_item(*ctx.areas->store->decorations.get(), row);
    if (row.wishlisted) ++wishlisted;
    // Collected now because the rows are moved into the model below, while the background refresh
    // needs the ids later.
    ids.push_back(row.id);
  }
  // The rows are installed at once with the decorations at hand; a stale record only starts a
  // refresh in the background. The steady clock keeps changes of the system time from affecting
  // the age.
  if (decorations_stale(*ctx.areas->store->decorations.get(), std::chrono::steady_clock::now()) &&
      ctx.runtime != nullptr) {
    auto state = ctx.app_state;
    ctx.start([decorations = ctx.areas->store->decorations.get(), state,
               client = backend_client(ctx, api_url), ids, token, user_key,
               weak = store.as_weak()] {
      refresh_wishlist_and_reviews(decorations, state, *client, ids, token, user_key, weak);
    });
  }
  store.set_wishlist_count(wishlisted);

  const Models models = store_models(store, ctx);
  // Categories: the distinct genre labels in byte order.
  std::vector<std::string> labels;
  for (const auto& row : rows) labels.insert(labels.end(), row.genres.begin(), row.genres.end());
  // unique removes only neighbouring duplicates, so the sort must come first: "RPG", "Ação", "RPG"
  // becomes "Ação", "RPG", "RPG" and then "Ação", "RPG".
  std::ranges::sort(labels);
  labels.erase(std::unique(labels.begin(), labels.end()), labels.end());
  // A selected category that the new catalog lacks would hide every row, so it is cleared. This
  // must happen before the labels are moved out below and before the filter is captured.
  if (std::ranges::find(labels, store.get_store_category()) == labels.end())
    store.set_store_category("");
  std::vector<ui::StoreCategory> category_rows;
  category_rows.reserve(labels.size());
  for (auto& label : labels) category_rows.push_back({std::move(label)});
  store.get_store_categories()->set_rows(std::move(category_rows));

  // The filter is captured before the rows change, so that the views judge the new rows by it.
  capture_catalog_filter(*ctx.areas->store->catalog_filter.get(), store);
  {
    // The map points into the model's current rows, so it lives in its own block and is gone
    // before set_rows replaces them. Pictures pass from the old row to the new one with the same
    // id; a game new to the catalog starts without them.
    std::unordered_map<std::string, const ui::StoreGameItem*> before;
    for (const auto& old : models.games->rows()) before.emplace(old.id, &old);
    for (auto& row : rows) {
      if (auto it = before.find(row.id); it != before.end()) keep_store_pictures(*it->second, row);
    }
  }
  models.games->set_rows(std::move(rows));
  models.filtered->refilter();

  // Pictures: after this step returns, for the rows as installed, only those the home shows.
  if (ctx.services) {
    // Rows and carousel are read again when the timer fires, so an installation that happened in
    // between is the one served. Nothing is requested if the window has gone.
    QTimer::singleShot(
        0, [pictures = ctx.services->pictures, weak = store.as_weak(), main = ctx.main_window] {
          auto s = weak.upgrade();
          if (!s) return;
          const StoreModel* model = s->get_store_games();
          std::vector<std::string> carousel_ids;
          for (std::size_t row : carousel_rows(*model)) carousel_ids.push_back(model->at(row).id);
          pictures->load_store_home_media(main, model->rows(), carousel_ids);
        });
  }

  const auto carousel = carousel_rows(*models.games);
  const int count = static_cast<int>(carousel.size());
  store.set_featured_count(count);
  if (count == 0) {
    store.set_featured_index(0);
  } else {
    // Keeps the carousel's position across a reload where possible. With 3 entries an old index of
    // 5 becomes 2. A negative index is raised to 0 first, because % would keep its sign, and a
    // count of 0 has been handled above.
    const int index = std::max(0, store.get_featured_index()) % count;
    store.set_featured_index(index);
    store.set_featured_game(record_of(models.games->at(carousel[static_cast<std::size_t>(index)])));
  }

  if (!models.games->rows().empty()) {
    // The game page never switches to another game than the one it names.
    const std::string page_id = store.get_store_game_id();
    // If the named game is in the new catalog, its record and ownership are refreshed. If it is
    // missing, the page keeps the record it has. Only a page that names no game gets the first
    // row.
    const auto& all = models.games->rows();
    auto it = std::ranges::find(all, page_id, &ui::StoreGameItem::id);
    if (it != all.end()) {
      store.set_store_game(record_of(*it));
      // The page's purchase panel follows the account whose catalog this is.
      store.set_store_game_owned(it->owned);
    } else if (page_id.empty())
      store.set_store_game(record_of(all.front()));
  }
  // From here on a failed load no longer reports an error on the page, because load_catalog tests
  // this flag. Clearing the text removes the message of an earlier failed first load.
  store.set_store_catalog_loaded(true);
  store.set_store_catalog_error("");
}

void featured_next(const ui::StoreArea& store) {
  const int count = store.get_featured_count();
  if (count <= 0) return;
  // Wraps at the end: with 3 entries, index 2 gives (2 + 1) % 3 = 0. A negative index counts as 0
  // and so moves to 1.
  const int index = (std::max(0, store.get_featured_index()) + 1) % count;
  store.set_featured_index(index);
  show_featured(store, index);
}

void featured_previous(const ui::StoreArea& store) {
  const int count = store.get_featured_count();
  if (count <= 0) return;
  const int current = store.get_featured_index();
  // Index 0, or a negative one, wraps to the last entry: 2 when there are 3.
  const int index = current < 1 ? count - 1 : current - 1;
  store.set_featured_index(index);
  show_featured(store, index);
}

void featured_select(const ui::StoreArea& store, int index) {
  // An index outside the current carousel is ignored, for example one chosen just before a reload
  // shortened it.
  if (index < 0 || index >= store.get_featured_count()) return;
  store.set_featured_index(index);
  show_featured(store, index);
}

// Advances only while the carousel can be seen: window shown, store page current, home subpage
// open. A single entry would only be selected again, hence the minimum of two.
void auto_advance_featured(const ui::StoreArea& store, const ui::Weak<ui::MainWindow>& main,
                           bool window_shown) {
  if (!window_shown || !ui::current_page_is(main, ui::Page::Store) ||
      !store.store_subpage_is(ui::StoreSubpage::Home) || store.get_featured_count() < 2)
    return;
  featured_next(store);
}

std::uint64_t next_load_number() { return ++g_load_numbers; }

// Blocks for the fetch, so it belongs off the UI thread. The caller draws `number` when the load
// is requested; the comparison with installed_load happens in the posted steps, on the UI thread.
void load_catalog(const HandlerContext& ctx, const core::auth::AuthClient& client,
                  std::vector<std::string> owned_ids, ui::Weak<ui::MainWindow> main,
                  std::uint64_t number) {
  auto catalog = core::store::fetch_catalog(client);
  if (!catalog) {
    // Dropped without a log; only a first load that failed tells the store page why.
    ui::post_to_area<ui::StoreArea>(
        main, [filter = ctx.areas->store->catalog_filter.get(), number,
               message = catalog.error().message()](const ui::StoreArea& s) {
          // A failure leaves installed_load unchanged. If load 5 fails while load 4 is still
          // running, 4 can therefore still be installed.
          if (number < filter->installed_load || s.get_store_catalog_loaded()) return;
          s.set_store_catalog_error(message);
        });
    return;
  }
  ui::post_to_area<ui::StoreArea>(main,
                                  [ctx = for_window(ctx, main), number, games = std::move(*catalog),
                                   owned = std::move(owned_ids)](const ui::StoreArea& s) {
                                    // Loads may finish out of order. If 5 is installed before 4
                                    // arrives, 4 < 5 and the older result is dropped.
                                    if (number < ctx.areas->store->catalog_filter->installed_load)
                                      return;
                                    ctx.areas->store->catalog_filter->installed_load = number;
                                    std::vector<ui::StoreGameItem> rows;
                                    rows.reserve(games.size());
                                    for (const auto& game : games)
                                      rows.push_back(build_game_page_view(game, owned));
                                    install_catalog(s, ctx, std::move(rows));
                                  });
}

// No state, no signed-in user and a user without a list all give an empty result, so callers need
// not tell them apart.
std::vector<std::string> owned_game_ids(const HandlerContext& ctx) {
  if (!ctx.app_state) return {};
  return ctx.app_state->with([](AppStateData& d) {
    const auto& user = d.config.auth_user;
    if (!user || !user->owned_game_ids) return std::vector<std::string>{};
    return *user->owned_game_ids;
  });
}

void refresh_store_page(const ui::Weak<ui::MainWindow>& main, const HandlerContext& ctx) {
  if (ctx.runtime == nullptr || !ctx.backend) return;
  // Drawn before the job is queued, so that the order of requests counts and not the order in
  // which the pool runs them.
  const std::uint64_t number = next_load_number();
  ctx.start([ctx, number, weak = main] {
    load_catalog(ctx, *backend_client(ctx), owned_game_ids(ctx), weak, number);
  });
}

// Each callback upgrades its weak handle when called and does nothing once the store area is gone.
void register_catalog_callbacks(const ui::StoreArea& store, const HandlerContext& ctx) {
  const auto weak = store.as_weak();
  store.on_store_filter_changed([weak, ctx] {
    if (auto s = weak.upgrade()) apply_store_filter(*s, ctx);
  });
  store.on_featured_next([weak] {
    if (auto s = weak.upgrade()) featured_next(*s);
  });
  store.on_featured_previous([weak] {
    if (auto s = weak.upgrade()) featured_previous(*s);
  });
  store.on_featured_select([weak](int index) {
    if (auto s = weak.upgrade()) featured_select(*s, index);
  });
  store.on_close_store_game([weak] {
    // Only the subpage changes; the page keeps its game id, so a later installation still
    // refreshes that game's record.
    if (auto s = weak.upgrade()) s->set_store_subpage(ui::StoreSubpage::Home);
  });
  store.on_toggle_wishlist([weak, ctx](const std::string& game_id) {
    if (auto s = weak.upgrade()) toggle_wishlist(*s, ctx, core::GameId(game_id));
  });
}

core::runtime::Timer start_refresh_tick(core::runtime::Runtime& runtime,
                                        ui::Weak<ui::MainWindow> main) {
  // Timer ticks do not run on the UI thread, so the step only posts. The window is looked up and
  // its visibility read inside the posted part, and a tick after the window has gone has no
  // effect.
  auto step = [main] {
    ui::post([main] {
      if (auto s = ui::StoreArea::of(main)) auto_advance_featured(*s, main, !ui::is_hidden(main));
    });
  };
  // The first tick at once, then every 6 s.
  step();
  return core::runtime::every(runtime, std::chrono::seconds(6), step);
}

}  // namespace halvolauncher::handlers::store
