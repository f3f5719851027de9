#pragma once

// The presence service of a test that needs the presence connection only: the launcher's own
// presence channel (main::start_presence on the runtime, with these settings; its notifications
// dropped).

#include <memory>
#include <string>
#include <utility>

#include "app/presence_link.h"
#include "support/services.h"

namespace halvotest {

class PresenceOnly final : public halvolauncher::PresenceService {
 public:
  explicit PresenceOnly(halvolauncher::core::runtime::Runtime& runtime,
                        halvolauncher::core::presence::Settings settings = {})
      : runtime_(&runtime), settings_(std::move(settings)) {}
  std::shared_ptr<halvolauncher::PresenceChannel> presence_start(
      const std::string& api_url, const std::string& token,
      const std::string& persona_status) override {
    return halvolauncher::main::start_presence(*runtime_, api_url, token, persona_status,
                                               settings_);
  }

 private:
  halvolauncher::core::runtime::Runtime* runtime_;
  halvolauncher::core::presence::Settings settings_;
};

}  // namespace halvotest
