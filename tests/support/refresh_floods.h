#pragma once

// The presence floods whose every frame asks the launcher for a refresh, as the tests and the
// benchmarks push them through the local backend's presence socket: 5,000 "purchase"
// notifications (each an account re-read and a store catalog load, through the launcher's store
// service) and 20,000 friend_request_received frames (each a friends list sync). Qt side.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "context/handler_context.h"
#include "handlers/store/service.h"

namespace halvotest {

struct RefreshFlood {
  const char* name;
  nlohmann::json frame;
  int count;
  std::vector<std::string> paths;    // the backend paths one refresh asks for (GET)
  std::function<bool()> refreshing;  // a refresh of this kind runs
};

// The launcher's store service as start-up makes it, put on `services` (those of `ctx`).
std::shared_ptr<halvolauncher::handlers::store::StoreWork> put_launcher_store(
    const halvolauncher::HandlerContext& ctx,
    const std::shared_ptr<halvolauncher::Services>& services);

// The purchases' flood, refreshed by `store`, then the friend requests', refreshed by the
// friends state of `ctx`'s services. `ctx` outlives the floods.
std::vector<RefreshFlood> refresh_floods(
    const halvolauncher::HandlerContext& ctx,
    const std::shared_ptr<halvolauncher::handlers::store::StoreWork>& store);

}  // namespace halvotest
