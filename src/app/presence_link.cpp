/*
 * Opens a presence connection for the given session and wraps the returned handle in a
 * CorePresence, so callers hold only the PresenceChannel interface.
 */
#include "app/presence_link.h"

namespace halvolauncher::main {

std::shared_ptr<PresenceChannel> start_presence(core::runtime::Runtime& runtime,
                                                const std::string& api_url,
                                                const std::string& token,
                                                const std::string& persona_status,
                                                core::presence::Settings settings,
                                                core::presence::Handler handler) {
  // Calling an empty std::function throws, so a handler that ignores its argument takes its place.
  if (!handler) handler = [](core::presence::WsServerNotification) {};
  auto handle = core::presence::start(runtime, api_url, token, persona_status, std::move(handler),
                                      std::move(settings));
  return std::make_shared<CorePresence>(std::move(handle));
}

}  // namespace halvolauncher::main
