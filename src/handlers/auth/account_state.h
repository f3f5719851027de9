#pragma once

// The signed-in account as the main window shows it: the top bar (names, initial, avatar,
// presence, wallet) and the player's own profile page, written from a configuration copy taken
// under the AppState lock. UI thread only; keeps no state.

#include "core/config/file.h"
#include "ui/windows/main_window.h"

namespace halvolauncher::handlers::auth {

// Signed in when the configuration holds `auth_user`. The presence shown is "offline" when
// signed out, in offline mode or when `online` is false; otherwise the stored persona status.
// Signed out, the previous account's top bar and profile page are emptied.
void apply_account_state(const ui::MainWindow& main, const core::config::LauncherConfig& config,
                         bool online);

// The display-name rule of every account write: a present display name is kept, even when it
// is empty; an absent one falls back to the user name.
std::string display_name_of(const std::optional<std::string>& display_name,
                            const std::string& username);

// Empties the inventory grid and its selection (the sign-out family).
void clear_inventory(const ui::MainWindow& main);

}  // namespace halvolauncher::handlers::auth
