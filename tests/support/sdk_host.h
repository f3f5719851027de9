#pragma once

// The SDK server's host for tests: no presence handle (and presence_handle()'s for every
// session), the effective presence published through presence_handle()
// (sdk_server::publish_own_presence), no restore, no hosting, and a join that fails as without a
// bridge. A test overrides what it records.

#include <optional>
#include <string>

#include "sdk_server/sdk_server.h"

namespace halvotest {

class PlainSdkHost : public halvolauncher::sdk_server::SdkServerHost {
 public:
  std::optional<halvolauncher::core::presence::PresenceHandle> presence_handle() const override {
    return std::nullopt;
  }
  // The handle above, whatever the session.
  std::optional<halvolauncher::core::presence::PresenceHandle> presence_for_session(
      const std::string&) const override {
    return presence_handle();
  }
  void sync_presence(const halvolauncher::sdk_server::SdkServerContext& ctx) const override {
    halvolauncher::sdk_server::publish_own_presence(ctx);
  }
  void restore() const override {}
  void on_game_hosting(const std::string&, const std::string&) const override {}
  halvolauncher::base::Result<std::string> join_friend(const std::string&,
                                                       const halvolauncher::core::GameId&,
                                                       const std::string&) const override {
    return std::unexpected(halvolauncher::base::Error("rede P2P não inicializada"));
  }
};

}  // namespace halvotest
