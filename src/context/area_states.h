#pragma once

// The state the handler areas keep for the run: the friends, chat and inbox state, the store's
// filter and decorations, and the secondary windows. Each object is a FeatureState that the
// context layer only names and the area's own files make at its first use.
//
// Lifetime: the process. The context holds them (every copy shares them); the services and what
// they hold may keep them. A window of an area, which they hold, keeps them only weakly (a
// WindowContext): holding them would keep the window alive for good.

#include <memory>

#include "context/app_state.h"
#include "context/feature_state.h"

namespace halvolauncher::handlers::friends {
struct FriendsState;
}
namespace halvolauncher::handlers::inbox {
class InboxCache;
}
namespace halvolauncher::handlers::settings {
struct SettingsWindows;
}
namespace halvolauncher::handlers::info_windows {
struct InfoWindows;
}
namespace halvolauncher::handlers::game_settings {
struct PropertiesWindows;
}
namespace halvolauncher::handlers::store {
struct CatalogFilter;
struct Decorations;
}  // namespace halvolauncher::handlers::store

namespace halvolauncher {

// What the friends, chat and inbox handlers keep for the run.
class SocialState {
 public:
  // The friend snapshot with the friends and chat windows (handlers/friends/state.h).
  FeatureState<handlers::friends::FriendsState> friends;
  // The signed-in user's inbox (handlers/inbox/cache.h).
  FeatureState<handlers::inbox::InboxCache> inbox;
  // The game invitation received through presence and not yet answered.
  SharedSlot<PendingInvite> pending_invite = std::make_shared<Slot<PendingInvite>>();
};

// What the store handlers keep for the run.
class StoreState {
 public:
  // The store list's filter (UI thread; handlers/store/openers.h).
  FeatureState<handlers::store::CatalogFilter> catalog_filter;
  // The signed-in user's store decorations (any thread; handlers/store/decorations.h).
  FeatureState<handlers::store::Decorations> decorations;
};

// The launcher's secondary windows, each made at its first opening and kept for the run.
class WindowState {
 public:
  // The settings window and the setup wizard (handlers/settings/settings.h).
  FeatureState<handlers::settings::SettingsWindows> settings;
  // About and system information (handlers/info_windows/info_windows.h).
  FeatureState<handlers::info_windows::InfoWindows> info;
  // The games' properties windows (handlers/game_settings/properties.h).
  FeatureState<handlers::game_settings::PropertiesWindows> properties;
};

// One object per area; start-up never replaces them.
struct AreaStates {
  std::shared_ptr<SocialState> social = std::make_shared<SocialState>();
  std::shared_ptr<StoreState> store = std::make_shared<StoreState>();
  std::shared_ptr<WindowState> windows = std::make_shared<WindowState>();
};

}  // namespace halvolauncher
