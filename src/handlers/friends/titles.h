#pragma once

// The catalog titles of the games that friends play, for the friends rows (ui/friend_rows.h).

#include "context/app_state.h"
#include "ui/friend_rows.h"

namespace halvolauncher::handlers::friends {

// The titles of the games in the launcher's catalog (taken under the AppState lock).
ui::GameTitles game_titles(const AppState& state);

}  // namespace halvolauncher::handlers::friends
