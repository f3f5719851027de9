#pragma once

// Friends, chat, inbox and the presence fan-out as start-up plugs them in: the presence, friends
// and inbox services and the main window callbacks they serve.

#include <vector>

#include "context/handler_context.h"
#include "context/presence_event.h"
#include "core/presence/connection.h"
#include "core/runtime.h"
#include "ui/windows/main_window.h"

namespace halvolauncher::main {

// Sets the services of the social owners: services.presence (the presence connection with the
// presence fan-out: `as_received`, the games' and the bridge's subscribers, then the areas'),
// services.friends and services.inbox (their folders' classes). ctx must already hold its
// services, which these read.
void register_social_services(Services& services, const HandlerContext& ctx,
                              core::runtime::Runtime& runtime,
                              std::vector<PresenceSubscriber> as_received,
                              core::presence::Settings settings = {});

// UI thread: the main window's friend, chat and inbox callbacks.
void register_social_callbacks(const ui::MainWindow& main, const HandlerContext& ctx);

}  // namespace halvolauncher::main
