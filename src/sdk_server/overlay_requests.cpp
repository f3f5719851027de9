// The requests about the in-game overlay and the launcher's window.

#include <string>

#include "core/logging/logging.h"
#include "sdk_server/requests.h"

namespace halvolauncher::sdk_server {

namespace {

constexpr core::logging::Logger kLogger{kLogTarget};
namespace cm = halvo_sdk::client;
namespace sm = halvo_sdk::server;

}  // namespace

// The reported state is only logged: nothing is stored here and no reply is sent.
bool Dispatcher::operator()(const cm::OverlayState& m) const {
  kLogger.debug(kOverlayStateLog, {{"open", m.open}});
  return true;
}

// A failed spawn is still answered under the request's id, with the host's error text behind
// kOverlayPrefix.
bool Dispatcher::operator()(const cm::OpenOverlayUi& m) const {
  auto host = spawn_overlay_ui_host(server, session.ipc_token, session.game_id);
  if (!host)
    return answer(sm::Error{m.request_id, std::string(kOverlayPrefix) + host.error().message()});
  return answer(sm::OverlayUi{m.request_id, host->endpoint, host->token});
}

// The ShowRequest is left at its defaults, whereas the ShowProfile handler sends one with a target
// through the same callback.
bool Dispatcher::operator()(const cm::ShowLauncher&) const {
  server->shows()(ShowRequest{});
  return true;
}

}  // namespace halvolauncher::sdk_server
