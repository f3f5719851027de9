#pragma once

// The library's achievements panel: the signed-in user's achievements of the selected game in
// the main window's `achievements`, `achievements_unlocked` and `achievements_total`, with the
// row texts. The backend call runs on the blocking pool; the rows are built there, and only a
// result for the game still selected reaches the window (UI thread).

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "context/handler_context.h"
#include "core/achievements/records.h"
#include "ui/achievement_item.h"
#include "ui/row_model.h"
#include "ui/windows/library_area.h"

namespace halvolauncher::handlers::achievements {

namespace records = core::achievements;

// Row texts. Locked (none): "". Unlocked: "Desbloqueada em dd/mm/yyyy" in the local time zone
// when `unlocked_at` is an RFC 3339 time, else "Desbloqueada".
std::string unlocked_text(const std::optional<std::string>& unlocked_at);
// 0 or less: ""; below 1: "<1% dos jogadores"; else the nearest whole number (ties to even)
// and "% dos jogadores".
std::string global_percent_text(double percent);

// The row of one entry; the icon stays empty until the image loader fills it.
ui::AchievementItem to_item(const records::AchievementView& entry);
// The icon an entry shows: icon_locked_url while locked and given, else icon_url.
const std::string& icon_url_of(const records::AchievementView& entry);

// The panel order (stable): unlocked before locked; unlocked by unlocked_at, later first (byte
// order); locked by global_percent, larger first.
void sort_for_panel(std::vector<records::AchievementView>& entries);

// A loaded answer made ready for the window: ordered rows, their icon URLs and the counts.
struct PanelRows {
  std::vector<ui::AchievementItem> rows;
  std::vector<std::string> icon_urls;
  int unlocked = 0;
  int total = 0;
};
PanelRows build_rows(records::GameAchievements answer);

// Any thread: with a stored token and a selected game, starts the load of that game's
// achievements; otherwise clears the panel (posted to the UI thread).
void reload_for_selected_game(const HandlerContext& ctx);

// UI thread: installs a result for `game_id` unless another game is selected by now. A failure
// is logged at debug level and clears the panel. The icons load through `pictures`.
void apply_to_window(base::Result<PanelRows> result, const core::GameId& game_id,
                     const SharedAppState& state, const ui::LibraryArea& library,
                     PicturesService& pictures);

// UI thread: an empty list and both counts 0.
void clear_window(const ui::LibraryArea& library);
// The end of the signed-in account: the panel of the main window's library cleared. UI thread.
void end_achievements(const HandlerContext& ctx);

// The achievements' service: reload_for_selected_game on the context while its services live.
// Made once a run, it sets the panel's ending of the account. It holds the services weakly.
class AchievementsWork final : public AchievementsService {
 public:
  explicit AchievementsWork(const HandlerContext& ctx);
  void reload_achievements(const SharedAppState& state, ui::Weak<ui::MainWindow> main) override;

 private:
  WindowContext ctx_;
};

}  // namespace halvolauncher::handlers::achievements
