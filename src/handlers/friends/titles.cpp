#include "handlers/friends/titles.h"

namespace halvolauncher::handlers::friends {

ui::GameTitles game_titles(const AppState& state) {
  auto& s = const_cast<AppState&>(state);
  return s.with([](AppStateData& d) {
    ui::GameTitles titles;
    for (const auto& g : d.catalog.games)
      if (!g.name.empty()) titles.emplace(g.id, g.name);
    return titles;
  });
}

}  // namespace halvolauncher::handlers::friends
