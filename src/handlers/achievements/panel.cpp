#include "handlers/achievements/panel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "base/text.h"
#include "context/backend.h"
#include "core/achievements/calls.h"
#include "core/auth/client.h"
#include "core/logging/logging.h"
#include "handlers/images/images.h"
#include "ui/post.h"
#include "ui/windows/library_area.h"

namespace halvolauncher::handlers::achievements {

namespace {

constexpr core::logging::Logger kLogger{"halvolauncher::handlers::achievements"};

int narrow(std::uint64_t n) {
  return static_cast<int>(std::min<std::uint64_t>(n, std::numeric_limits<int>::max()));
}

}  // namespace

std::string unlocked_text(const std::optional<std::string>& unlocked_at) {
  if (!unlocked_at) return "";
  auto stamp = base::text::parse_rfc3339(*unlocked_at);
  if (!stamp) return "Desbloqueada";
  auto local = base::text::local_civil_from_unix(stamp->unix_seconds);
  if (!local) return "Desbloqueada";
  return fmt::format("Desbloqueada em {:02}/{:02}/{:04}", local->day, local->month, local->year);
}

std::string global_percent_text(double percent) {
  if (!(percent > 0)) return "";
  if (percent < 1) return "<1% dos jogadores";
  return fmt::format("{:.0f}% dos jogadores", std::nearbyint(percent));
}

ui::AchievementItem to_item(const records::AchievementView& entry) {
  ui::AchievementItem item;
  item.name = entry.display_name;
  item.description = entry.description;
  item.percent_text = global_percent_text(entry.global_percent);
  item.unlocked_text = unlocked_text(entry.unlocked_at);
  item.unlocked = entry.unlocked_at.has_value();
  return item;
}

const std::string& icon_url_of(const records::AchievementView& entry) {
  if (!entry.unlocked_at && !entry.icon_locked_url.empty()) return entry.icon_locked_url;
  return entry.icon_url;
}

void sort_for_panel(std::vector<records::AchievementView>& entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    if (a.unlocked_at.has_value() != b.unlocked_at.has_value()) return a.unlocked_at.has_value();
    if (a.unlocked_at) return *a.unlocked_at > *b.unlocked_at;
    return a.global_percent > b.global_percent;
  });
}

PanelRows build_rows(records::GameAchievements answer) {
  auto& entries = answer.achievements;
  sort_for_panel(entries);
  PanelRows out;
  out.rows.reserve(entries.size());
  out.icon_urls.reserve(entries.size());
  std::uint64_t unlocked = 0;
  for (const auto& entry : entries) {
    out.rows.push_back(to_item(entry));
    out.icon_urls.push_back(icon_url_of(entry));
    if (entry.unlocked_at) ++unlocked;
  }
  out.total = narrow(std::max<std::uint64_t>(answer.total, entries.size()));
  out.unlocked = narrow(answer.unlocked.value_or(unlocked));
  return out;
}

void reload_for_selected_game(const HandlerContext& ctx) {
  struct Snapshot {
    std::string api_url;
    std::optional<std::string> token;
    std::string game_id;
  };
  const auto snapshot = ctx.app_state->with([](AppStateData& d) {
    return Snapshot{d.config.api_url, d.config.auth_token, d.selected_game_id.str()};
  });
  const auto weak = ctx.main_window;
  if (!snapshot.token || snapshot.token->empty() || snapshot.game_id.empty() ||
      ctx.runtime == nullptr) {
    ui::post([weak] {
      if (auto w = ui::LibraryArea::of(weak)) clear_window(*w);
    });
    return;
  }
  ctx.start([snapshot, client = backend_client(ctx, snapshot.api_url), state = ctx.app_state,
             pictures = ctx.services->pictures, weak] {
    auto answer =
        core::achievements::fetch_game_achievements(*client, *snapshot.token, snapshot.game_id);
    base::Result<PanelRows> rows = answer
                                       ? base::Result<PanelRows>(build_rows(std::move(*answer)))
                                       : base::Result<PanelRows>(std::unexpected(answer.error()));
    ui::post([weak, rows = std::move(rows), game = core::GameId(snapshot.game_id), state,
              pictures]() mutable {
      if (auto w = ui::LibraryArea::of(weak))
        apply_to_window(std::move(rows), game, state, *w, *pictures);
    });
  });
}

void apply_to_window(base::Result<PanelRows> result, const core::GameId& game_id,
                     const SharedAppState& state, const ui::LibraryArea& library,
                     PicturesService& pictures) {
  const bool current = state->with([&](AppStateData& d) { return d.selected_game_id == game_id; });
  if (!current) return;
  if (!result) {
    kLogger.debug("Achievements not loaded: " + result.error().chain(),
                  {{"game_id", game_id.str()}});
    clear_window(library);
    return;
  }
  auto model = std::make_shared<ui::RowModel<ui::AchievementItem>>();
  model->set_rows(std::move(result->rows));
  library.set_achievements(model);
  library.set_achievements_total(result->total);
  library.set_achievements_unlocked(result->unlocked);
  for (std::size_t i = 0; i < result->icon_urls.size(); ++i)
    images::load_row_image(pictures, result->icon_urls[i], images::kIconWidth, model, i,
                           &ui::AchievementItem::icon);
}

void clear_window(const ui::LibraryArea& library) {
  library.set_achievements(std::make_shared<ui::RowModel<ui::AchievementItem>>());
  library.set_achievements_total(0);
  library.set_achievements_unlocked(0);
}

void end_achievements(const HandlerContext& ctx) {
  if (auto library = ui::LibraryArea::of(ctx.main_window)) clear_window(*library);
}

AchievementsWork::AchievementsWork(const HandlerContext& ctx) : ctx_(ctx) {
  ctx.account_scope->set_ending(AccountPart::achievements, end_achievements);
}

void AchievementsWork::reload_achievements(const SharedAppState&, ui::Weak<ui::MainWindow>) {
  if (auto ctx = ctx_.get()) reload_for_selected_game(*ctx);
}

}  // namespace halvolauncher::handlers::achievements
