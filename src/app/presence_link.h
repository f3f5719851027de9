/*
 * Adapts a core presence handle to the PresenceChannel interface: the send overrides pass the held
 * handle and their arguments on to the core function of the same name. The handle is the object's
 * only state, set once at construction.
 */
#pragma once

// The start-up's presence channel: presence::start with the stored session, and its commands.
// Live notifications go to the given handler (none: dropped).

#include <memory>
#include <string>

#include "context/handler_context.h"
#include "core/presence/connection.h"
#include "core/runtime.h"

namespace halvolauncher::main {

class CorePresence final : public PresenceChannel {
 public:
  explicit CorePresence(core::presence::PresenceHandle handle) : handle_(std::move(handle)) {}
  void send_disconnect(bool disconnect) override {
    core::presence::send_disconnect(handle_, disconnect);
  }
  void send_set_presence(const core::presence::OwnPresence& p) override {
    // The record is spread into its four fields here, so a field added to OwnPresence goes no
    // further until this call passes it too.
    core::presence::send_set_presence(handle_, p.status, p.game_id, p.app_id, p.rich_presence);
  }
  void send_invite(const std::string& target_username, const std::string& game_id,
                   const std::string& game_name, const std::string& connect_string) override {
    core::presence::send_invite(handle_, target_username, game_id, game_name, connect_string);
  }
  void send_typing(const std::string& target_user_id, bool is_typing) override {
    core::presence::send_typing(handle_, target_user_id, is_typing);
  }
  // Has a value for every CorePresence; the optional comes from the interface. It returns a copy,
  // while handle() returns a reference that is valid only as long as this object lives.
  std::optional<core::presence::PresenceHandle> core_handle() const override { return handle_; }
  const core::presence::PresenceHandle& handle() const { return handle_; }

 private:
  core::presence::PresenceHandle handle_;
};

// Any thread.
std::shared_ptr<PresenceChannel> start_presence(core::runtime::Runtime& runtime,
                                                const std::string& api_url,
                                                const std::string& token,
                                                const std::string& persona_status,
                                                core::presence::Settings settings = {},
                                                core::presence::Handler handler = {});

}  // namespace halvolauncher::main
