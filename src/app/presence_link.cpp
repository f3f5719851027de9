#include "app/presence_link.h"

namespace halvolauncher::main {

std::shared_ptr<PresenceHandle> start_presence(core::runtime::Runtime& runtime,
                                               const std::string& api_url, const std::string& token,
                                               const std::string& persona_status,
                                               core::presence::Settings settings) {
  auto handle = core::presence::start(
      runtime, api_url, token, persona_status, [](core::presence::WsServerNotification) {},
      std::move(settings));
  return std::make_shared<CorePresence>(std::move(handle));
}

void wire_presence_service(Services& services, core::runtime::Runtime& runtime,
                           core::presence::Settings settings) {
  core::runtime::Runtime* rt = &runtime;
  services.presence_start = [rt, settings = std::move(settings)](
                                const std::string& api_url, const std::string& token,
                                const std::string& persona_status) {
    return start_presence(*rt, api_url, token, persona_status, settings);
  };
}

}  // namespace halvolauncher::main
