#pragma once

// The presence channel behind the start-up's PresenceHandle: presence::start with the stored
// session, and its disconnect command. Live notifications have no consumer in this build and
// are dropped.

#include <memory>
#include <string>

#include "app/handler_context.h"
#include "core/presence/connection.h"
#include "core/runtime.h"

namespace halvolauncher::main {

class CorePresence final : public PresenceHandle {
 public:
  explicit CorePresence(core::presence::PresenceHandle handle) : handle_(std::move(handle)) {}
  void send_disconnect(bool disconnect) override {
    core::presence::send_disconnect(handle_, disconnect);
  }
  const core::presence::PresenceHandle& handle() const { return handle_; }

 private:
  core::presence::PresenceHandle handle_;
};

// Any thread.
std::shared_ptr<PresenceHandle> start_presence(core::runtime::Runtime& runtime,
                                               const std::string& api_url, const std::string& token,
                                               const std::string& persona_status,
                                               core::presence::Settings settings = {});

// Sets services.presence_start to start_presence on `runtime`.
void wire_presence_service(Services& services, core::runtime::Runtime& runtime,
                           core::presence::Settings settings = {});

}  // namespace halvolauncher::main
