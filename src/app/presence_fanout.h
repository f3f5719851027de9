#pragma once

// The one reader of the presence connections: the handler that every presence connection
// (start-up's and each sign-in's) calls once per notification, in arrival order, on its socket
// task. Per notification it reads the signed-in user once, drops what does not come from an
// accepted friend (the ignore logs are written once per reason and interval with their count),
// and hands the rest to the connected games and the bridge, then to the areas' subscribers
// (friends, store, inbox). Its texts come cut to the launcher's bounds: the notification's records
// declare them and the reader cuts them (core/presence/messages.h). Log target
// "halvolauncher::handlers::auth".

#include <vector>

#include "context/handler_context.h"
#include "context/presence_event.h"
#include "core/presence/connection.h"

namespace halvolauncher::main {

struct PresenceSubscribers {
  // The connected games' copy and the bridge's (each keeps its own bounds as well).
  std::vector<PresenceSubscriber> as_received;
  // The launcher's areas, in this order.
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
