#pragma once

// The one reader of the presence connections: the handler that every presence connection
// (start-up's and each sign-in's) calls once per notification, in arrival order, on its socket
// task. Per notification it reads the signed-in user once, drops what does not come from an
// accepted friend (the ignore logs are written once per reason and interval with their count),
// hands the rest as the server sent it to the connected games and the bridge, cuts its texts to
// the launcher's bounds and hands it to the areas' subscribers (friends, store, inbox). Log
// target "halvolauncher::handlers::auth".

#include <vector>

#include "context/handler_context.h"
#include "context/presence_event.h"
#include "core/presence/connection.h"

namespace halvolauncher::main {

// The notification with every text that the launcher shows or keeps cut to its place's bound
// (ui::text_bounds), so that what the areas post to the UI thread stays small whatever the frame
// held. Any thread.
void bound_texts(core::presence::WsServerNotification& n);

struct PresenceSubscribers {
  // The connected games' copy and the bridge's: the notification as the server sent it (each
  // keeps its own bounds).
  std::vector<PresenceSubscriber> as_received;
  // The launcher's areas, in this order: the notification with its texts bound.
  std::vector<PresenceSubscriber> areas;
};

// The fan-out to `subscribers`. It holds the context without keeping the services alive:
// nothing is handed on once they are gone.
core::presence::Handler make_presence_fanout(const HandlerContext& ctx,
                                             PresenceSubscribers subscribers);

// The launcher's fan-out: `as_received`, then the friends' subscriber, the store's (a finished
// web-shop purchase refreshes the account) and the inbox's.
core::presence::Handler make_presence_handler(const HandlerContext& ctx,
                                              std::vector<PresenceSubscriber> as_received);

}  // namespace halvolauncher::main
