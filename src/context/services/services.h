#pragma once

// The services of the neighbouring subsystems, one object each (one header each beside this
// one): interfaces that one class each implements in full, in the folder that owns the work;
// start-up builds those classes. Until it does, a stand-in that logs it is not wired holds each
// place (made by the interface's unwired_...() factory, defined in this folder). Members are called
// on the thread their comment names.
//
// Lifetime: the process. Start-up builds them once, after everything else in the context, and
// the context hands them out; an object that they hold keeps them only weakly (a WindowContext),
// since holding them would keep them alive for good.

#include <memory>
#include <string_view>
#include <vector>

#include "context/services/account.h"
#include "context/services/achievements.h"
#include "context/services/bridge.h"
#include "context/services/friends.h"
#include "context/services/games.h"
#include "context/services/inbox.h"
#include "context/services/inventory.h"
#include "context/services/joins.h"
#include "context/services/library.h"
#include "context/services/library_folders.h"
#include "context/services/pictures.h"
#include "context/services/presence.h"
#include "context/services/store.h"

namespace halvolauncher {

// Each member starts as its stand-in; start-up replaces every one (unwired() tells which it did
// not).
struct Services {
  std::shared_ptr<LibraryService> library = unwired_library();
  std::shared_ptr<AchievementsService> achievements = unwired_achievements();
  std::shared_ptr<LibraryFoldersService> library_folders = unwired_library_folders();
  std::shared_ptr<PicturesService> pictures = unwired_pictures();
  std::shared_ptr<StoreService> store = unwired_store();
  std::shared_ptr<InventoryService> inventory = unwired_inventory();
  std::shared_ptr<AccountService> account = unwired_account();
  std::shared_ptr<PresenceService> presence = unwired_presence();
  std::shared_ptr<FriendsService> friends = unwired_friends();
  std::shared_ptr<InboxService> inbox = unwired_inbox();
  std::shared_ptr<BridgeService> bridge = unwired_bridge();
  std::shared_ptr<JoinService> joins = unwired_joins();
  std::shared_ptr<GameService> games = unwired_games();
};

// The names of the services still at their stand-in ("library", "pictures", ...), or null;
// empty when every one is wired. A class that builds on a stand-in's members is a wiring.
std::vector<std::string_view> unwired(const Services& services);

}  // namespace halvolauncher
